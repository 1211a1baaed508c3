// Static evaluation and its pawn-structure cache.
#pragma once
#include <cstdint>
#include "base/position.h"

struct PawnCache;

// Score of pos in centipawns for the side to move. The pawn-structure score comes from cache
// when it holds this pawn key, and is stored there otherwise.
int16_t Evaluate(const Position& pos, PawnCache& cache);

// Pawn-structure cache: 2^19 entries indexed by the low bits of the pawn key; an entry holds
// the key's remaining bits (19-31) as its check and score + ScoreOffset in the low 16 bits
// (0 there marks an empty entry).
constexpr int PawnHashSize = 1 << 19;
constexpr uint32_t PawnHashMask = PawnHashSize - 1;
constexpr uint32_t PawnScoreBits = 0xffff;
// Each search thread owns one (2 MB): the evaluation's only memory.
struct PawnCache {
  uint32_t Entries[PawnHashSize];
  void Clear();
  uint32_t& EntryOf(uint32_t pawnKey) { return Entries[pawnKey & PawnHashMask]; }
  void Prefetch(uint32_t pawnKey) const { __builtin_prefetch(&Entries[pawnKey & PawnHashMask]); }
};
