// Static evaluation and its pawn-structure cache.
#pragma once
#include <cstdint>

// Score of Position in centipawns for the side to move. Engine thread only (and tools/bench).
int16_t Evaluate();

// Pawn-structure cache: 2^19 entries, check bits 19-31, score + 8190 in the low 16 bits.
constexpr int PawnHashSize = 1 << 19;
inline uint32_t PawnHashTable[PawnHashSize];
void ClearPawnHash();
