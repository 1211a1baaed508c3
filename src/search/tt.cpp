#include "search/tt.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/platform.h"

namespace {

constexpr uint64_t BytesPerMB = uint64_t(1) << 20;

// From this size on, a table is emptied by handing its pages back to the system rather than
// by writing zeros over them. Measured (2 MB pages): zeros over a table in memory take about a
// third of the time that the system takes to give the pages back zeroed when they are touched
// again, and the book alone touches nearly every page of a table up to a few GB; above that,
// writing zeros brings in pages nothing would touch, and a new game waits for it.
constexpr size_t DropPagesBytes = size_t(4) << 30;

// The largest power of two of buckets that fits in megabytes MB.
uint64_t BucketsFor(uint64_t megabytes) {
  const uint64_t fit = megabytes * BytesPerMB / sizeof(TTBucket);
  uint64_t buckets = 2;
  while (buckets * 2 <= fit) buckets *= 2;
  return buckets;
}

}  // namespace

bool TranspositionTable::Install(uint64_t megabytes) {
  const uint64_t buckets = BucketsFor(megabytes);
  if (Memory.Address && buckets == BucketCount()) {
    SizeMB_ = megabytes;
    return true;
  }
  ZeroedMemory fresh = AllocateZeroed(size_t(buckets * sizeof(TTBucket)));
  if (!fresh.Address) return false;
  ReleaseZeroed(Memory);
  Memory = fresh;
  TTBucket* const table = static_cast<TTBucket*>(Memory.Address);
  Half[0] = table;
  Half[1] = table + buckets / 2;
  IndexMask = uint32_t(buckets / 2 - 1);
  SizeMB_ = megabytes;
  Dirty.store(true, std::memory_order_relaxed);
  return true;
}

// A table is there from the start: nothing may probe an absent table.
TranspositionTable::TranspositionTable() {
  if (Install(DefaultHashMB)) return;
  std::fprintf(stderr, "horvel: no memory for the %u MB hash table\n", unsigned(DefaultHashMB));
  std::abort();
}

TranspositionTable::~TranspositionTable() { ReleaseZeroed(Memory); }

void TranspositionTable::NewGeneration() {
  uint16_t next = Generation();
  do ++next;
  while ((next & TTGenerationBits) == 0);
  Generation_.store(next, std::memory_order_relaxed);
}

// How much older (or shallower) a slot is than the entry about to be stored.
int16_t TranspositionTable::Age(uint32_t info, int depth) const {
  return int16_t(Generation() + depth - InfoGeneration(info) - InfoDepth(info));
}

void TranspositionTable::WriteSlot(const Position& pos, TTSlot& s, Move move, int score, int depth,
                                   uint32_t bound) const {
  s.Word[0].store((uint32_t(pos.HashKey) & TTKeyBits) | move, std::memory_order_relaxed);
  s.Word[1].store(uint32_t(pos.HashKey >> 32), std::memory_order_relaxed);
  s.Word[2].store((uint32_t(score + ScoreOffset) << TTScoreShift) |
                      (uint32_t(Generation() & TTGenerationBits) << TTGenerationShift) | bound |
                      uint32_t(depth & TTDepthBits),
                  std::memory_order_relaxed);
}

uint64_t MaxHashMB() {
  const uint64_t physicalMB = PhysicalMemoryBytes() / BytesPerMB;
  if (physicalMB == 0) return DefaultHashMB;
  const uint64_t offered = physicalMB - physicalMB / 8;
  return offered < MinHashMB ? MinHashMB : offered > HashCapMB ? HashCapMB : offered;
}

bool TranspositionTable::Resize(uint64_t megabytes, std::string& error) {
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
            std::to_string(SizeMB_) + " MB";
    return false;
  }
  return true;
}

void TranspositionTable::Clear() {
  Generation_.store(1, std::memory_order_relaxed);
  if (!Dirty.load(std::memory_order_relaxed)) return;
  ZeroAgain(Memory, Memory.Bytes >= DropPagesBytes);
  Dirty.store(false, std::memory_order_relaxed);
}

void TranspositionTable::Store(const Position& pos, Move move, int score, int depth, uint32_t bound) {
  MarkDirty();
  TTBucket& b = BucketOf(pos);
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

void TranspositionTable::StoreAgeing(const Position& pos, Move move, int score, int depth, uint32_t bound) {
  TTBucket& b = BucketOf(pos);
  const int generation = Generation() & TTGenerationBits;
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

void TranspositionTable::StoreBookMove(const Position& pos, Move move) {
  MarkDirty();
  TTBucket& b = BucketOf(pos);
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
