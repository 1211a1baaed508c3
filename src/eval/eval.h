// Static evaluation and its pawn-structure cache.
#pragma once
#include <cstdint>
#include "base/types.h"

// Score of the position (the globals of base/position.h) in centipawns for the side to move.
// Engine thread only (and tools/bench).
int16_t Evaluate();

// Pawn-structure cache: 2^19 entries indexed by the low bits of the pawn key; an entry holds
// the key's remaining bits (19-31) as its check and score + ScoreOffset in the low 16 bits
// (0 there marks an empty entry).
constexpr int PawnHashSize = 1 << 19;
constexpr uint32_t PawnHashMask = PawnHashSize - 1;
constexpr uint32_t PawnScoreBits = 0xffff;
inline uint32_t PawnHashTable[PawnHashSize];
void ClearPawnHash();
