// Piece-square tables (rank 8 first, indexed by square).
#pragma once
#include <cstdint>

extern const int16_t PstK1[64], PstK2[64], PstK3[64], PstK4[64];
extern const int16_t PstP1[64], PstP2[64], PstP3[64], PstP4[64];
extern const int16_t PstN1[64], PstN2[64], PstB1[64], PstB2[64];
extern const int16_t PstR1[64], PstR2[64], PstQ1[64], PstQ2[64];
