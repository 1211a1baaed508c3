// Transposition table: 2^19 buckets of three 12-byte slots, indexed by the key's low 18 bits
// and the side to move. Written by the search, the book loader and setup (clearing); the main
// thread touches it only while the engine thread is idle.
#pragma once
#include <cstdint>
#include <string>
#include "base/position.h"

struct TTSlot {
  uint32_t Word[3];  // move | key bits 16-31; key high half; depth, bound, generation, score
};
// Word[0]: the move in the low half, the key's bits 16-31 in the high half.
constexpr uint32_t TTMoveBits = 0xffff;
constexpr uint32_t TTKeyBits = ~TTMoveBits;
// Word[2]: depth in bits 0-6, bound in bits 7-8, generation in bits 9-17 and the score plus
// ScoreOffset from bit 18 up.
constexpr uint32_t TTDepthBits = 0x7f;
constexpr int TTBoundShift = 7;
constexpr uint32_t TTBoundBits = 3u << TTBoundShift;
constexpr int TTGenerationShift = 9;
constexpr uint32_t TTGenerationBits = 0x1ff;  // the generation as stored: it wraps round
constexpr int TTScoreShift = 18;
static_assert(MateScore + ScoreOffset < (1 << (32 - TTScoreShift)),
              "mate scores fit in the bits above the generation");

struct TTBucket {
  TTSlot Slot[3];
};

// The key's low TTIndexBits bits and the side to move choose the bucket; a slot keeps the key's
// other bits of the low half (TTKeyCheckMask) and the whole high half as its check.
constexpr int TTIndexBits = 18;
constexpr uint32_t TTIndexMask = (1u << TTIndexBits) - 1;
constexpr uint32_t TTKeyCheckMask = ~TTIndexMask;
constexpr int TTBucketCount = 2 << TTIndexBits;  // one half of the table for each side to move
inline TTBucket TranspositionTable[TTBucketCount];
inline uint16_t SearchGeneration = 1;

// Bounds as stored in Word[2]; the replacement compares them, Exact lowest.
enum : uint32_t { BoundExact = 0, BoundLower = 1u << TTBoundShift, BoundUpper = 2u << TTBoundShift };

inline Move SlotMove(const TTSlot& s) { return Move(s.Word[0] & TTMoveBits); }
inline int SlotDepth(const TTSlot& s) { return s.Word[2] & TTDepthBits; }
inline uint32_t SlotBound(const TTSlot& s) { return s.Word[2] & TTBoundBits; }
inline int SlotGeneration(const TTSlot& s) { return (s.Word[2] >> TTGenerationShift) & TTGenerationBits; }
inline int SlotScore(const TTSlot& s) { return int(s.Word[2] >> TTScoreShift) - ScoreOffset; }

inline TTBucket& BucketOfPosition(const Position& pos) {
  return TranspositionTable[(uint32_t(pos.HashKey) & TTIndexMask) + (pos.SideToMove << TTIndexBits)];
}

// Starts loading the position's bucket so that the probe which follows soon after finds it
// in the cache. Only the line holding slot 0 is asked for: measured, a second request for a
// bucket that straddles two lines costs more than it saves.
inline void PrefetchTT(const Position& pos) { __builtin_prefetch(&BucketOfPosition(pos)); }

// The first slot of the position's bucket whose key matches, or nullptr.
inline TTSlot* ProbeTT(const Position& pos) {
  TTBucket& b = BucketOfPosition(pos);
  const uint32_t low = uint32_t(pos.HashKey), high = uint32_t(pos.HashKey >> 32);
  for (TTSlot& s : b.Slot)
    if (((s.Word[0] ^ low) & TTKeyCheckMask) == 0 && s.Word[1] == high) return &s;
  return nullptr;
}

void StoreTT(const Position& pos, Move move, int score, int depth, uint32_t bound);
void ClearTT();
// (placeholder until the resizable table lands)
constexpr uint64_t MinHashMB = 1, DefaultHashMB = 18;
inline uint64_t MaxHashMB() { return 18; }
inline uint64_t TTSizeMB() { return 18; }
bool ResizeTT(uint64_t megabytes, std::string& error);

// Book entry: slot 0 of the position's bucket gets the key and move, generation 0.
inline void StoreBookMove(const Position& pos, Move move) {
  TTSlot& s = BucketOfPosition(pos).Slot[0];
  s.Word[0] = (uint32_t(pos.HashKey) & TTKeyBits) | move;
  s.Word[1] = uint32_t(pos.HashKey >> 32);
  s.Word[2] &= ~(TTGenerationBits << TTGenerationShift);
}
