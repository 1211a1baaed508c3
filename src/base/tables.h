// Precomputed bitboard tables, rotated occupancies, bit scan and hash keys.
// Filled once by InitTables at start-up (constant tables from program start); read-only after.
#pragma once
#include <bit>
#include <cstdint>
#include "base/position.h"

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

// Rotated layouts. The a1-h8 diagonals are numbered by r + f (0 = a8 alone, 14 = h1 alone), the
// a8-h1 diagonals by 7 + f - r (0 = a1 alone, 14 = h8 alone); each diagonal fills consecutive
// bits, the square on the highest file in the lowest bit.
constexpr int DiagLength(int j) { return j <= 7 ? j + 1 : 15 - j; }
constexpr int DiagStart(int j) { return j <= 8 ? j * (j + 1) / 2 : 64 - (15 - j) * (16 - j) / 2; }
constexpr int DiagA1H8ShiftOf(int s) { return DiagStart(14 - ((s >> 3) + (s & 7))); }
constexpr int DiagA8H1ShiftOf(int s) { return DiagStart(7 + (s & 7) - (s >> 3)); }
constexpr int DiagA1H8LenMaskOf(int s) { return (1 << DiagLength((s >> 3) + (s & 7))) - 1; }
constexpr int DiagA8H1LenMaskOf(int s) { return (1 << DiagLength(7 + (s & 7) - (s >> 3))) - 1; }
// Bit of square s in the file-major and the two diagonal layouts.
constexpr int Rot90Bit(int s) { return 8 * (s & 7) + 7 - (s >> 3); }
constexpr int RotA1H8Bit(int s) {
  const int k = (s >> 3) + (s & 7);
  return DiagA1H8ShiftOf(s) + (k < 7 ? k : 7) - (s & 7);
}
constexpr int RotA8H1Bit(int s) {
  const int m = 7 + (s & 7) - (s >> 3);
  return DiagA8H1ShiftOf(s) + (m < 7 ? m : 7) - (s & 7);
}

// Both castling rights of a colour, which its king's move takes away (a rook's move or a capture
// on its square takes the right the position's RightsAt names).
constexpr uint16_t ColorRights[2] = {CastleBlackShort | CastleBlackLong,
                                     CastleWhiteShort | CastleWhiteLong};
// XOR of the castling keys of every right set in the index (CastleRights values 0..31).
inline uint64_t CastleRightsKey[32];

// Constant diagonal tables (see the rotated layouts).
extern const uint8_t DiagA1H8Shift[64], DiagA8H1Shift[64];
extern const uint8_t DiagA1H8LenMask[64], DiagA8H1LenMask[64];
extern const int32_t BitScanTable[64];
// Hash keys: row = piece code, column = square. Row 0: en-passant keys (16..23, 40..47) and
// castling keys (62 K, 58 Q, 6 k, 2 q).
extern const uint64_t ZobristKeys[13][64];
// The row of the en-passant keys, by en-passant square.
constexpr int EpKeyRow = 0;

// Square of the lowest set bit (the highest-numbered square of the set). b != 0.
inline int BitScan(Bitboard b) { return 63 - std::countr_zero(b); }
// The same through the folded-multiply table (reference form, used by tests).
int BitScanFolded(Bitboard b);
inline int PopCount(Bitboard b) { return std::popcount(b); }

Bitboard Rotate90(Bitboard b);
Bitboard RotateA1H8(Bitboard b);
Bitboard RotateA8H1(Bitboard b);

// Sliding attacks of a piece on s under the position's occupancy.
inline Bitboard RankAttacksOf(const Position& pos, int s) {
  return RankAttacks[s][(pos.Occupied >> (56 - 8 * (s >> 3))) & 255];
}
inline Bitboard FileAttacksOf(const Position& pos, int s) {
  return FileAttacks[s][(pos.OccupiedRot90 >> (8 * (s & 7))) & 255];
}
inline Bitboard DiagA1H8AttacksOf(const Position& pos, int s) {
  return DiagA1H8Attacks[s][(pos.OccupiedA1H8 >> DiagA1H8Shift[s]) & DiagA1H8LenMask[s]];
}
inline Bitboard DiagA8H1AttacksOf(const Position& pos, int s) {
  return DiagA8H1Attacks[s][(pos.OccupiedA8H1 >> DiagA8H1Shift[s]) & DiagA8H1LenMask[s]];
}
inline Bitboard RookAttacksOf(const Position& pos, int s) { return RankAttacksOf(pos, s) | FileAttacksOf(pos, s); }
inline Bitboard BishopAttacksOf(const Position& pos, int s) {
  return DiagA1H8AttacksOf(pos, s) | DiagA8H1AttacksOf(pos, s);
}
inline Bitboard QueenAttacksOf(const Position& pos, int s) { return RookAttacksOf(pos, s) | BishopAttacksOf(pos, s); }
