// Transposition table: 2^19 buckets of three 12-byte slots, indexed by the key's low 18 bits
// and the side to move. Written by the search, the book loader and setup (clearing); the main
// thread touches it only while the engine thread is idle.
#pragma once
#include <cstdint>
#include "base/position.h"

struct TTSlot {
  uint32_t Word[3];  // move | key bits 16-31; key high half; depth, bound, generation, score
};
struct TTBucket {
  TTSlot Slot[3];
};

// The key's low TTIndexBits bits and the side to move choose the bucket; a slot keeps the key's
// other bits of the low half (TTKeyCheckMask) and the whole high half as its check.
constexpr int TTIndexBits = 18;
constexpr uint32_t TTIndexMask = (1u << TTIndexBits) - 1;
constexpr uint32_t TTKeyCheckMask = ~TTIndexMask;
constexpr int TTBucketCount = 2 << TTIndexBits;
inline TTBucket TranspositionTable[TTBucketCount];
inline uint16_t SearchGeneration = 1;

enum : uint32_t { BoundExact = 0, BoundLower = 0x80, BoundUpper = 0x100 };

inline Move SlotMove(const TTSlot& s) { return Move(s.Word[0] & 0xffff); }
inline int SlotDepth(const TTSlot& s) { return s.Word[2] & 0x7f; }
inline uint32_t SlotBound(const TTSlot& s) { return s.Word[2] & 0x180; }
inline int SlotGeneration(const TTSlot& s) { return (s.Word[2] >> 9) & 0x1ff; }
inline int SlotScore(const TTSlot& s) { return int(s.Word[2] >> 18) - ScoreOffset; }

inline TTBucket& BucketOfPosition() {
  return TranspositionTable[(uint32_t(HashKey) & TTIndexMask) + (SideToMove << TTIndexBits)];
}

// Starts loading the position's bucket so that the probe which follows soon after finds it
// in the cache. Only the line holding slot 0 is asked for: measured, a second request for a
// bucket that straddles two lines costs more than it saves.
inline void PrefetchTT() { __builtin_prefetch(&BucketOfPosition()); }

// The first slot of the position's bucket whose key matches, or nullptr.
inline TTSlot* ProbeTT() {
  TTBucket& b = BucketOfPosition();
  const uint32_t low = uint32_t(HashKey), high = uint32_t(HashKey >> 32);
  for (TTSlot& s : b.Slot)
    if (((s.Word[0] ^ low) & TTKeyCheckMask) == 0 && s.Word[1] == high) return &s;
  return nullptr;
}

void StoreTT(Move move, int score, int depth, uint32_t bound);
void ClearTT();

// Book entry: slot 0 of the position's bucket gets the key and move, generation 0.
inline void StoreBookMove(Move move) {
  TTSlot& s = BucketOfPosition().Slot[0];
  s.Word[0] = (uint32_t(HashKey) & 0xffff0000u) | move;
  s.Word[1] = uint32_t(HashKey >> 32);
  s.Word[2] &= ~(0x1ffu << 9);
}
