// Precomputed bitboard tables, rotated occupancies, bit scan and hash keys.
// Filled once by InitTables at start-up (constant tables from program start); read-only after.
#pragma once
#include <bit>
#include <cstdint>
#include "position/position.h"

void InitTables();

inline Bitboard KingAttacks[64], KnightAttacks[64];
inline Bitboard WhitePawnAttacks[64], BlackPawnAttacks[64];
inline Bitboard RankAttacks[64][256], FileAttacks[64][256];
inline Bitboard DiagA1H8Attacks[64][256], DiagA8H1Attacks[64][256];
inline Bitboard SquareMask[64];
inline Bitboard RotMask90[64], RotMaskA1H8[64], RotMaskA8H1[64];
inline Bitboard FileExceptSquare[64], AdjacentFiles[64];
inline Bitboard WhitePassedMask[64], BlackPassedMask[64];
inline Bitboard WhiteFrontFile[64], BlackFrontFile[64];
inline Bitboard QueenRays[64], RookRays[64], BishopRays[64];
inline Bitboard EpRotMask90[48], EpRotMaskA1H8[48], EpRotMaskA8H1[48];

// Phase tables: the piece-square table in force for each MaterialPhase 0..127.
inline const int16_t* KingPstByPhase[128];
inline const int16_t* PawnPstByPhase[128];
inline const int16_t* KnightPstByPhase[128];
inline const int16_t* BishopPstByPhase[128];
inline const int16_t* RookPstByPhase[128];
inline const int16_t* QueenPstByPhase[128];
// Phase table of each piece code (code 0 has none).
inline const int16_t* const* const PstByPhaseOfCode[13] = {
    nullptr,          PawnPstByPhase,   PawnPstByPhase,   KnightPstByPhase, KnightPstByPhase,
    BishopPstByPhase, BishopPstByPhase, RookPstByPhase,   RookPstByPhase,   QueenPstByPhase,
    QueenPstByPhase,  KingPstByPhase,   KingPstByPhase};

// Constant diagonal tables (see the rotated layouts).
extern const uint8_t DiagA1H8Shift[64], DiagA8H1Shift[64];
extern const uint8_t DiagA1H8LenMask[64], DiagA8H1LenMask[64];
extern const int32_t BitScanTable[64];
// Hash keys: row = piece code, column = square. Row 0: en-passant keys (16..23, 40..47) and
// castling keys (62 K, 58 Q, 6 k, 2 q).
extern const uint64_t ZobristKeys[13][64];

// Square of the lowest set bit (the highest-numbered square of the set). b != 0.
inline int BitScan(Bitboard b) { return 63 - std::countr_zero(b); }
// The same through the folded-multiply table (reference form, used by tests).
int BitScanFolded(Bitboard b);
inline int PopCount(Bitboard b) { return std::popcount(b); }

Bitboard Rotate90(Bitboard b);
Bitboard RotateA1H8(Bitboard b);
Bitboard RotateA8H1(Bitboard b);

// Sliding attacks of a piece on s under the current occupancy.
inline Bitboard RankAttacksOf(int s) { return RankAttacks[s][(Occupied >> (56 - 8 * (s >> 3))) & 255]; }
inline Bitboard FileAttacksOf(int s) { return FileAttacks[s][(OccupiedRot90 >> (8 * (s & 7))) & 255]; }
inline Bitboard DiagA1H8AttacksOf(int s) {
  return DiagA1H8Attacks[s][(OccupiedA1H8 >> DiagA1H8Shift[s]) & DiagA1H8LenMask[s]];
}
inline Bitboard DiagA8H1AttacksOf(int s) {
  return DiagA8H1Attacks[s][(OccupiedA8H1 >> DiagA8H1Shift[s]) & DiagA8H1LenMask[s]];
}
inline Bitboard RookAttacksOf(int s) { return RankAttacksOf(s) | FileAttacksOf(s); }
inline Bitboard BishopAttacksOf(int s) { return DiagA1H8AttacksOf(s) | DiagA8H1AttacksOf(s); }
inline Bitboard QueenAttacksOf(int s) { return RookAttacksOf(s) | BishopAttacksOf(s); }
