#include "search/tt.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/platform.h"

TTBucket* TranspositionTable[2] = {};
uint32_t TTIndexMask = 0;

namespace {

constexpr uint64_t BytesPerMB = uint64_t(1) << 20;

// From this size on, a table is emptied by handing its pages back to the system rather than
// by writing zeros over them. Measured (2 MB pages): zeros over a table in memory take about a
// third of the time that the system takes to give the pages back zeroed when they are touched
// again, and the book alone touches nearly every page of a table up to a few GB; above that,
// writing zeros brings in pages nothing would touch, and a new game waits for it.
constexpr size_t DropPagesBytes = size_t(4) << 30;

ZeroedMemory Memory;
uint64_t SizeMB = 0;

// Set by the first store after the table was last cleared: until then a clear has nothing to
// do. Checked before it is written, so the line holding it stays shared between the threads.
// A new table counts as written: its first clear (at the game's setup, while the engine is
// idle) brings its pages in, where the first search would otherwise fault them in one by one
// on its own clock.
std::atomic<bool> Dirty{false};

void MarkDirty() {
  if (!Dirty.load(std::memory_order_relaxed)) Dirty.store(true, std::memory_order_relaxed);
}

// The largest power of two of buckets that fits in megabytes MB.
uint64_t BucketsFor(uint64_t megabytes) {
  const uint64_t fit = megabytes * BytesPerMB / sizeof(TTBucket);
  uint64_t buckets = 2;
  while (buckets * 2 <= fit) buckets *= 2;
  return buckets;
}

bool Install(uint64_t megabytes) {
  const uint64_t buckets = BucketsFor(megabytes);
  if (Memory.Address && buckets == TTBucketCount()) {
    SizeMB = megabytes;
    return true;
  }
  ZeroedMemory fresh = AllocateZeroed(size_t(buckets * sizeof(TTBucket)));
  if (!fresh.Address) return false;
  ReleaseZeroed(Memory);
  Memory = fresh;
  TTBucket* const table = static_cast<TTBucket*>(Memory.Address);
  TranspositionTable[0] = table;
  TranspositionTable[1] = table + buckets / 2;
  TTIndexMask = uint32_t(buckets / 2 - 1);
  SizeMB = megabytes;
  Dirty.store(true, std::memory_order_relaxed);
  return true;
}

// The default table is there before main runs: nothing may probe an absent table.
const bool DefaultTableInstalled = [] {
  if (Install(DefaultHashMB)) return true;
  std::fprintf(stderr, "horvel: no memory for the %u MB hash table\n", unsigned(DefaultHashMB));
  std::abort();
}();

// How much older (or shallower) a slot is than the entry about to be stored.
int16_t Age(uint32_t info, int depth) {
  return int16_t(SearchGeneration + depth - InfoGeneration(info) - InfoDepth(info));
}

void WriteSlot(const Position& pos, TTSlot& s, Move move, int score, int depth, uint32_t bound) {
  s.Word[0].store((uint32_t(pos.HashKey) & TTKeyBits) | move, std::memory_order_relaxed);
  s.Word[1].store(uint32_t(pos.HashKey >> 32), std::memory_order_relaxed);
  s.Word[2].store((uint32_t(score + ScoreOffset) << TTScoreShift) |
                      (uint32_t(SearchGeneration & TTGenerationBits) << TTGenerationShift) | bound |
                      uint32_t(depth & TTDepthBits),
                  std::memory_order_relaxed);
}

}  // namespace

uint64_t TTSizeMB() { return SizeMB; }

uint64_t TTBucketCount() { return Memory.Bytes / sizeof(TTBucket); }

uint64_t MaxHashMB() {
  const uint64_t physicalMB = PhysicalMemoryBytes() / BytesPerMB;
  if (physicalMB == 0) return DefaultHashMB;
  const uint64_t offered = physicalMB - physicalMB / 8;
  return offered < MinHashMB ? MinHashMB : offered > HashCapMB ? HashCapMB : offered;
}

bool ResizeTT(uint64_t megabytes, std::string& error) {
  if (megabytes < MinHashMB) {
    error = "hash size " + std::to_string(megabytes) + " MB is less than the smallest, " +
            std::to_string(MinHashMB) + " MB";
    return false;
  }
  if (megabytes > MaxHashMB()) {
    error = "hash size " + std::to_string(megabytes) + " MB is more than this machine can give (at most " +
            std::to_string(MaxHashMB()) + " MB)";
    return false;
  }
  if (!Install(megabytes)) {
    error = "no memory for a hash table of " + std::to_string(megabytes) + " MB; the table stays " +
            std::to_string(SizeMB) + " MB";
    return false;
  }
  return true;
}

void ClearTT() {
  if (!Dirty.load(std::memory_order_relaxed)) return;
  ZeroAgain(Memory, Memory.Bytes >= DropPagesBytes);
  Dirty.store(false, std::memory_order_relaxed);
}

void StoreTT(const Position& pos, Move move, int score, int depth, uint32_t bound) {
  MarkDirty();
  TTBucket& b = BucketOfPosition(pos);
  TTSlot& s0 = b.Slot[0];
  const uint32_t w0 = LoadWord(s0.Word[0]), w1 = LoadWord(s0.Word[1]), info0 = LoadWord(s0.Word[2]);
  if (WordsHold(w0, w1, pos.HashKey)) {
    if (InfoDepth(info0) > depth) return;
    if (InfoDepth(info0) == depth && InfoBound(info0) <= bound) return;
    WriteSlot(pos, s0, move, score, depth, bound);
    return;
  }
  const int16_t age0 = Age(info0, depth);
  if (age0 > 0 || (age0 == 0 && InfoBound(info0) > bound)) {
    TTSlot& s1 = b.Slot[1];
    s1.Word[0].store(w0, std::memory_order_relaxed);
    s1.Word[1].store(w1, std::memory_order_relaxed);
    s1.Word[2].store(info0, std::memory_order_relaxed);
    WriteSlot(pos, s0, move, score, depth, bound);
    return;
  }
  TTSlot& s1 = b.Slot[1];
  const uint32_t info1 = SlotInfo(s1);
  const int16_t age1 = Age(info1, depth);
  if (age1 > 0 || (age1 == 0 && InfoBound(info1) > bound)) {
    WriteSlot(pos, s1, move, score, depth, bound);
    return;
  }
  WriteSlot(pos, b.Slot[2], move, score, depth, bound);
}

void StoreTTAgeing(const Position& pos, Move move, int score, int depth, uint32_t bound) {
  TTBucket& b = BucketOfPosition(pos);
  const int generation = SearchGeneration & TTGenerationBits;
  TTSlot* target = nullptr;
  for (TTSlot& s : b.Slot)
    if (SlotHolds(s, pos.HashKey)) {
      target = &s;
      break;
    }
  if (target) {
    // Keep a deeper result of this search unless the new one is exact.
    if (bound != BoundExact && SlotGeneration(*target) == generation &&
        SlotDepth(*target) > depth + AgeingKeepDepthMargin)
      return;
    if (move == 0) move = SlotMove(*target);
  } else {
    int worst = std::numeric_limits<int>::max();
    for (TTSlot& s : b.Slot) {
      if (IsBookSlot(s) && SlotMove(s) != 0) continue;
      const int age = (generation - SlotGeneration(s)) & TTGenerationBits;
      const bool empty = LoadWord(s.Word[0]) == 0 && LoadWord(s.Word[1]) == 0;
      const int worth = empty ? EmptySlotWorth : SlotDepth(s) - AgePenaltyPerGeneration * age;
      if (worth < worst) {
        worst = worth;
        target = &s;
      }
    }
    if (!target) return;
  }
  MarkDirty();
  WriteSlot(pos, *target, move, score, depth, bound);
}

void StoreBookMove(const Position& pos, Move move) {
  MarkDirty();
  TTBucket& b = BucketOfPosition(pos);
  const uint32_t low = uint32_t(pos.HashKey), high = uint32_t(pos.HashKey >> 32);
  // The position's own entry, else the first slot that holds no other position's book move
  // (an empty slot has generation 0 and move 0): positions of the book that share a bucket
  // keep their moves. Three of them before this one: slot 0 gives way.
  TTSlot* s = nullptr;
  for (TTSlot& slot : b.Slot)
    if (SlotHolds(slot, pos.HashKey)) {
      s = &slot;
      break;
    }
  for (TTSlot& slot : b.Slot)
    if (!s && (SlotGeneration(slot) != 0 || SlotMove(slot) == 0)) s = &slot;
  if (!s) s = &b.Slot[0];
  s->Word[0].store((low & TTKeyBits) | move, std::memory_order_relaxed);
  s->Word[1].store(high, std::memory_order_relaxed);
  s->Word[2].store(SlotInfo(*s) & ~(TTGenerationBits << TTGenerationShift), std::memory_order_relaxed);
}
