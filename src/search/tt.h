// Transposition table: a power of two of buckets of three 12-byte slots, indexed by the key's
// low bits and the side to move; its size is set in MB (2^20 bytes) by Resize, 18 MB (2^19
// buckets) unless told otherwise. The engine owns one; its workers share it.
//
// Shared by the search threads. Every slot word is an atomic read and written relaxed, so
// threads probing and storing at once never race; but an entry read while another thread
// rewrites it may mix the words of the two entries: a wrong depth, bound or score, or the move
// of another position. No move from the table is made unchecked: the searches play only moves
// they generated themselves (the hash move merely raises its match in the list), and the book
// move, the expected reply, the search's answer and the principal variation are each tested
// for legality before they are played or shown.
//
// Resizing and clearing run only while no search runs (the workers are idle); the book loader
// and setup write the table while they are idle too.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "base/platform.h"
#include "base/position.h"

struct TTSlot {
  std::atomic<uint32_t> Word[3];  // move | key bits 16-31; key high half; depth, bound, generation, score
};
static_assert(sizeof(TTSlot) == 12 && std::atomic<uint32_t>::is_always_lock_free,
              "a slot is three plain words in memory");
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

// Sizes in MB. The table takes the largest power of two of buckets that fits in the size; the
// largest size is what the machine's memory allows (MaxHashMB).
constexpr uint64_t MinHashMB = 1;
constexpr uint64_t DefaultHashMB = 18;
// However much memory the machine has: a table of 2^31 buckets (72 GiB) at most.
constexpr uint64_t HashCapMB = 131072;

// The largest size offered: the machine's physical memory less an eighth for everything else,
// at most HashCapMB (DefaultHashMB when the memory cannot be read).
uint64_t MaxHashMB();

// Bounds as stored in Word[2]; the replacement compares them, Exact lowest.
enum : uint32_t { BoundExact = 0, BoundLower = 1u << TTBoundShift, BoundUpper = 2u << TTBoundShift };

inline uint32_t LoadWord(const std::atomic<uint32_t>& w) { return w.load(std::memory_order_relaxed); }

// Word[2] read once, and its fields: one read gives one entry's depth, bound and score.
inline uint32_t SlotInfo(const TTSlot& s) { return LoadWord(s.Word[2]); }
inline int InfoDepth(uint32_t info) { return info & TTDepthBits; }
inline uint32_t InfoBound(uint32_t info) { return info & TTBoundBits; }
inline int InfoGeneration(uint32_t info) { return (info >> TTGenerationShift) & TTGenerationBits; }
inline int InfoScore(uint32_t info) { return int(info >> TTScoreShift) - ScoreOffset; }

inline Move SlotMove(const TTSlot& s) { return Move(LoadWord(s.Word[0]) & TTMoveBits); }
inline int SlotDepth(const TTSlot& s) { return InfoDepth(SlotInfo(s)); }
inline uint32_t SlotBound(const TTSlot& s) { return InfoBound(SlotInfo(s)); }
inline int SlotGeneration(const TTSlot& s) { return InfoGeneration(SlotInfo(s)); }
inline int SlotScore(const TTSlot& s) { return InfoScore(SlotInfo(s)); }

// Whether a slot's first two words, as read, hold the position of key: its key bits 16-31 and
// its high half match.
inline bool WordsHold(uint32_t w0, uint32_t w1, uint64_t key) {
  return ((w0 ^ uint32_t(key)) & TTKeyBits) == 0 && w1 == uint32_t(key >> 32);
}
inline bool SlotHolds(const TTSlot& s, uint64_t key) {
  return WordsHold(LoadWord(s.Word[0]), LoadWord(s.Word[1]), key);
}
// Book entries have generation 0: a move and no search result.
inline bool IsBookSlot(const TTSlot& s) { return SlotGeneration(s) == 0; }

// Moves of the table are checked before they are made (above); a book slot carries no result.
class TranspositionTable {
 public:
  // A table of DefaultHashMB; the program ends with a message when the memory cannot be had.
  TranspositionTable();
  ~TranspositionTable();
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;

  // Makes the table megabytes MB large and empty (the book's entries too: they come back with
  // the next setup of the game). False, with the reason in error and the table as it was, when
  // the size is below MinHashMB or above MaxHashMB() or the memory cannot be had. A size that
  // gives the present number of buckets keeps the table and its entries.
  bool Resize(uint64_t megabytes, std::string& error);
  // The size last set (DefaultHashMB until Resize succeeds), and the buckets of both halves.
  uint64_t SizeMB() const { return SizeMB_; }
  uint64_t BucketCount() const { return Memory.Bytes / sizeof(TTBucket); }
  // Empties the table, and the generation starts again. Quick when nothing was stored since
  // it was last empty.
  void Clear();

  // The table as two halves: the side to move chooses the half, and the key's low bits the
  // bucket in it. A slot keeps the key's bits 16-31 and its whole high half as its check; bits
  // that are index bits too compare equal for every entry of a bucket, so the probe compares
  // all of 16-31 whatever the size. Below 2^17 buckets (4.5 MB) the index takes fewer than 16
  // bits, and the bits between it and bit 16 are neither index nor check: such a table mistakes
  // more positions for each other, which costs a wrong score at worst, since no table move is
  // played unchecked.
  TTBucket& BucketOf(const Position& pos) const {
    return Half[pos.SideToMove][uint32_t(pos.HashKey) & IndexMask];
  }
  // Starts loading the position's bucket so that the probe which follows soon after finds it
  // in the cache. Only the line holding slot 0 is asked for: measured, a second request for a
  // bucket that straddles two lines costs more than it saves.
  void Prefetch(const Position& pos) const { __builtin_prefetch(&BucketOf(pos)); }
  // The first slot of the position's bucket whose key matches, or nullptr. The slot stays the
  // table's: another thread may rewrite it while the caller reads it.
  TTSlot* Probe(const Position& pos) const {
    TTBucket& b = BucketOf(pos);
    // Unrolled as the plain words were: the compiler leaves a loop of atomic loads rolled.
#pragma GCC unroll 3
    for (TTSlot& s : b.Slot)
      if (SlotHolds(s, pos.HashKey)) return &s;
    return nullptr;
  }

  // The classic searches' store: slot 0 holds the entry most worth keeping by generation and
  // depth, the entry it displaces moves to slot 1, and slot 2 takes what neither wants.
  void Store(const Position& pos, Move move, int score, int depth, uint32_t bound);
  // The strong search's store: the position's own slot is refreshed (a deeper result of this
  // search is kept against a bound, and a store without a move keeps the slot's move);
  // otherwise the slot least worth keeping goes, by depth less AgePenaltyPerGeneration per
  // generation of age, an empty slot first. A book entry of another position is never replaced.
  void StoreAgeing(const Position& pos, Move move, int score, int depth, uint32_t bound);
  // Book entry: the key and move with generation 0, in the slot that holds the position
  // already, else in the first that holds no book move of another position (slot 0 after a
  // clear).
  void StoreBookMove(const Position& pos, Move move);

  // The generation of the stores: the strong search starts a new one for every search (0 marks
  // book entries, so it is skipped); other threads read it meanwhile, hence atomic.
  uint16_t Generation() const { return Generation_.load(std::memory_order_relaxed); }
  void NewGeneration();

 private:
  bool Install(uint64_t megabytes);
  void MarkDirty() {
    if (!Dirty.load(std::memory_order_relaxed)) Dirty.store(true, std::memory_order_relaxed);
  }
  int16_t Age(uint32_t info, int depth) const;
  void WriteSlot(const Position& pos, TTSlot& s, Move move, int score, int depth, uint32_t bound) const;

  TTBucket* Half[2] = {};
  uint32_t IndexMask = 0;
  ZeroedMemory Memory;
  uint64_t SizeMB_ = 0;
  // Set by the first store after the table was last cleared: until then a clear has nothing to
  // do. Checked before it is written, so the line holding it stays shared between the threads.
  // A new table counts as written: its first clear (at the game's setup, while the engine is
  // idle) brings its pages in, where the first search would otherwise fault them in one by one
  // on its own clock.
  std::atomic<bool> Dirty{false};
  std::atomic<uint16_t> Generation_{1};
};

constexpr int AgeingKeepDepthMargin = 2;
constexpr int AgePenaltyPerGeneration = 8;
constexpr int EmptySlotWorth = -1000;
