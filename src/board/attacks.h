// Attack, check and move-legality tests.
#pragma once
#include <bit>

#include "base/position.h"
#include "base/tables.h"

// True when square s is attacked by colour byColor (knights, pawns, rook lines, diagonals;
// the enemy king is not counted).
bool SquareAttacked(const Position& pos, int s, int byColor);
// Fills check for the side to move.
void ComputeCheckInfo(const Position& pos, CheckInfo& check);
// After MakeMove: true when the move left the mover's king attacked or castled illegally.
bool KingLeftInCheck(const Position& pos, Move move, int mover);
// After a castling move by mover: true when the king castled out of or through check (the
// squares are tested after the move, which gives the same answers on the back rank).
bool CastlePathAttacked(const Position& pos, Move move, int mover);

// Sliding attacks under any occupancy, by scanning each ray to its first blocker. The rotated
// tables (base/tables.h) read the position's own rotated occupancies, so they serve only the
// board as it stands; the exchange and the check test need pieces taken off it first.
namespace rays {
// Directions as (row step, file step): the first four are a rook's, the last four a bishop's.
constexpr int Directions[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
// Whether the direction runs towards higher bits (square s is bit 63 - s).
constexpr bool TowardsHighBits(int d) { return 8 * Directions[d][0] + Directions[d][1] < 0; }
// The squares from each square to the board's edge in each direction.
struct RayTable {
  Bitboard Of[8][SquareCount];
  constexpr RayTable() : Of{} {
    for (int d = 0; d < 8; ++d)
      for (int s = 0; s < SquareCount; ++s)
        for (int r = RowOf(s) + Directions[d][0], f = FileOf(s) + Directions[d][1]; r >= 0 && r < 8 && f >= 0 && f < 8;
             r += Directions[d][0], f += Directions[d][1])
          Of[d][s] |= SquareBit(SquareOf(f, r));
  }
};
inline constexpr RayTable Rays;

// The ray from s in direction d up to and including its first piece of occupied.
inline Bitboard RayAttacks(int d, int s, Bitboard occupied) {
  const Bitboard ray = Rays.Of[d][s];
  const Bitboard blockers = ray & occupied;
  if (!blockers) return ray;
  const int bit = TowardsHighBits(d) ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
  return ray ^ Rays.Of[d][63 - bit];
}
}  // namespace rays

inline Bitboard RookAttacksWith(int s, Bitboard occupied) {
  return rays::RayAttacks(0, s, occupied) | rays::RayAttacks(1, s, occupied) | rays::RayAttacks(2, s, occupied) |
         rays::RayAttacks(3, s, occupied);
}
inline Bitboard BishopAttacksWith(int s, Bitboard occupied) {
  return rays::RayAttacks(4, s, occupied) | rays::RayAttacks(5, s, occupied) | rays::RayAttacks(6, s, occupied) |
         rays::RayAttacks(7, s, occupied);
}

// The pieces of both colours, kings included, that attack square s under occupied (pieces
// taken off the board may still be in the answer: mask it with occupied).
inline Bitboard AttackersTo(const Position& pos, int s, Bitboard occupied) {
  const Bitboard diagonal = pos.PieceBB[WhiteBishop] | pos.PieceBB[BlackBishop] | pos.PieceBB[WhiteQueen] |
                            pos.PieceBB[BlackQueen];
  const Bitboard straight = pos.PieceBB[WhiteRook] | pos.PieceBB[BlackRook] | pos.PieceBB[WhiteQueen] |
                            pos.PieceBB[BlackQueen];
  const Bitboard kings = SquareMask[pos.KingSquare[White]] | SquareMask[pos.KingSquare[Black]];
  return (BlackPawnAttacks[s] & pos.PieceBB[WhitePawn]) | (WhitePawnAttacks[s] & pos.PieceBB[BlackPawn]) |
         (KnightAttacks[s] & (pos.PieceBB[WhiteKnight] | pos.PieceBB[BlackKnight])) | (KingAttacks[s] & kings) |
         (BishopAttacksWith(s, occupied) & diagonal) | (RookAttacksWith(s, occupied) & straight);
}
