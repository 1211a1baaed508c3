/*
 * Defines the constant diagonal, bit-scan and key tables as all zeros; InitTables does nothing,
 * BitScanFolded calls BitScan, and each rotation returns its input.
 */
#include "board/tables.h"

const uint8_t DiagA1H8Shift[64] = {};
const uint8_t DiagA8H1Shift[64] = {};
const uint8_t DiagA1H8LenMask[64] = {};
const uint8_t DiagA8H1LenMask[64] = {};
const int32_t BitScanTable[64] = {};
const uint64_t ZobristKeys[13][64] = {};

void InitTables() {}
int BitScanFolded(Bitboard b) { return BitScan(b); }
Bitboard Rotate90(Bitboard b) { return b; }
Bitboard RotateA1H8(Bitboard b) { return b; }
Bitboard RotateA8H1(Bitboard b) { return b; }
