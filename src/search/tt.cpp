#include "search/tt.h"

#include <cstring>

void ClearTT() { std::memset(TranspositionTable, 0, sizeof TranspositionTable); }

namespace {

// How much older (or shallower) a slot is than the entry about to be stored.
int16_t Age(const TTSlot& s, int depth) {
  return int16_t(SearchGeneration + depth - SlotGeneration(s) - SlotDepth(s));
}

void WriteSlot(const Position& pos, TTSlot& s, Move move, int score, int depth, uint32_t bound) {
  s.Word[0] = (uint32_t(pos.HashKey) & TTKeyBits) | move;
  s.Word[1] = uint32_t(pos.HashKey >> 32);
  s.Word[2] = (uint32_t(score + ScoreOffset) << TTScoreShift) |
              (uint32_t(SearchGeneration & TTGenerationBits) << TTGenerationShift) | bound |
              uint32_t(depth & TTDepthBits);
}

}  // namespace

void StoreTT(const Position& pos, Move move, int score, int depth, uint32_t bound) {
  TTBucket& b = BucketOfPosition(pos);
  TTSlot& s0 = b.Slot[0];
  const uint32_t low = uint32_t(pos.HashKey), high = uint32_t(pos.HashKey >> 32);
  if (((s0.Word[0] ^ low) & TTKeyCheckMask) == 0 && s0.Word[1] == high) {
    if (SlotDepth(s0) > depth) return;
    if (SlotDepth(s0) == depth && SlotBound(s0) <= bound) return;
    WriteSlot(pos, s0, move, score, depth, bound);
    return;
  }
  const int16_t age0 = Age(s0, depth);
  if (age0 > 0 || (age0 == 0 && SlotBound(s0) > bound)) {
    b.Slot[1] = s0;
    WriteSlot(pos, s0, move, score, depth, bound);
    return;
  }
  TTSlot& s1 = b.Slot[1];
  const int16_t age1 = Age(s1, depth);
  if (age1 > 0 || (age1 == 0 && SlotBound(s1) > bound)) {
    WriteSlot(pos, s1, move, score, depth, bound);
    return;
  }
  WriteSlot(pos, b.Slot[2], move, score, depth, bound);
}

bool ResizeTT(uint64_t megabytes, std::string& error) {
  if (megabytes == 18) return true;
  error = "not yet";
  return false;
}
