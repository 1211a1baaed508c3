// Attack, check and legality tests: fixed sequences of table lookups, no loops.
#include "board/attacks.h"
#include <cstddef>
#include "base/tables.h"

namespace {

inline Bitboard PawnAttackersOf(const Position& pos, int s, int byColor) {
  return byColor == White ? BlackPawnAttacks[s] & pos.PieceBB[WhitePawn]
                          : WhitePawnAttacks[s] & pos.PieceBB[BlackPawn];
}

// Shifts that bring a square's rank, file and diagonals to the low bits of the occupancies,
// with the diagonals' length masks: one small record per square instead of arithmetic. A rank
// or file takes 8 bits of its occupancy, rank 1 and the a-file the lowest.
struct LineShifts {
  uint8_t Rank, File, A1h8, A1h8Mask, A8h1, A8h1Mask, Unused[2];  // 8 bytes: a scaled index
};
constexpr int LineBits = 8;
constexpr Bitboard LineMask = (1u << LineBits) - 1;
constexpr LineShifts LineShiftsOf(int s) {
  return {uint8_t(LineBits * (RowOf(A1) - RowOf(s))), uint8_t(LineBits * FileOf(s)),
          uint8_t(DiagA1H8ShiftOf(s)), uint8_t(DiagA1H8LenMaskOf(s)),
          uint8_t(DiagA8H1ShiftOf(s)), uint8_t(DiagA8H1LenMaskOf(s)), {0, 0}};
}
struct LineShiftTable {
  LineShifts Of[SquareCount];
  constexpr LineShiftTable() : Of{} {
    for (int s = 0; s < SquareCount; ++s) Of[s] = LineShiftsOf(s);
  }
};
constexpr LineShiftTable Lines;

// Whether s is attacked by the side whose pieces are pieces[WhiteKnight], pieces[WhiteRook] ...
// (PieceBB + 1 for Black) and whose pawns attack s from the squares in pawnAttacks[s]:
// knights and pawns together, then rook lines, then diagonals, each slider kind only when an
// empty-board ray from s reaches one.
inline bool AttackedBy(const Position& pos, std::size_t s, const Bitboard* pieces, const Bitboard* pawnAttacks, const LineShifts& ls) {
  if ((KnightAttacks[s] & pieces[WhiteKnight]) | (pawnAttacks[s] & pieces[WhitePawn])) return true;
  const Bitboard queens = pieces[WhiteQueen];
  const Bitboard rookLike = pieces[WhiteRook] | queens;
  const Bitboard bishopLike = pieces[WhiteBishop] | queens;
  if (!((rookLike | bishopLike) & QueenRays[s])) return false;
  if (rookLike & RookRays[s]) {
    const Bitboard lines = RankAttacks[s][(pos.Occupied >> ls.Rank) & LineMask] |
                           FileAttacks[s][(pos.OccupiedRot90 >> ls.File) & LineMask];
    if (lines & rookLike) return true;
  }
  if (bishopLike & BishopRays[s]) {
    const Bitboard lines = DiagA1H8Attacks[s][(pos.OccupiedA1H8 >> ls.A1h8) & ls.A1h8Mask] |
                           DiagA8H1Attacks[s][(pos.OccupiedA8H1 >> ls.A8h1) & ls.A8h1Mask];
    if (lines & bishopLike) return true;
  }
  return false;
}

// Whether s is attacked by colour byColor.
inline bool Attacked(const Position& pos, std::size_t s, int byColor, const LineShifts& ls) {
  return AttackedBy(pos, s, pos.PieceBB + 1 - byColor, byColor == White ? BlackPawnAttacks : WhitePawnAttacks, ls);
}

}  // namespace

bool SquareAttacked(const Position& pos, int s, int byColor) {
  return Attacked(pos, s, byColor, Lines.Of[s]);
}

void ComputeCheckInfo(const Position& pos, CheckInfo& check) {
  const int k = pos.KingSquare[pos.SideToMove];
  const int enemy = int(pos.SideToMove ^ 1);
  const Bitboard queens = pos.PieceBB[CodeOf(WhiteQueen, enemy)];
  const Bitboard rookLike = pos.PieceBB[CodeOf(WhiteRook, enemy)] | queens;
  const Bitboard bishopLike = pos.PieceBB[CodeOf(WhiteBishop, enemy)] | queens;
  Bitboard checkers = 0;
  if ((rookLike | bishopLike) & QueenRays[k]) {
    if (rookLike & RookRays[k]) {
      check.KingRankFileAttacks = RookAttacksOf(pos, k);
      checkers = check.KingRankFileAttacks & rookLike;
    }
    if (bishopLike & BishopRays[k]) {
      if (!checkers) check.KingRankFileAttacks = 0;
      check.KingDiagonalAttacks = BishopAttacksOf(pos, k);
      checkers |= check.KingDiagonalAttacks & bishopLike;
    }
  }
  checkers |= KnightAttacks[k] & pos.PieceBB[CodeOf(WhiteKnight, enemy)];
  checkers |= PawnAttackersOf(pos, k, enemy);
  check.Checkers = checkers;
}

bool KingLeftInCheck(const Position& pos, Move move, int mover) {
  // The enemy's pieces are PieceBB + mover (White's codes are odd); its pawns attack the king
  // from where a pawn of the mover's colour on the king's square would attack.
  const std::size_t k = pos.KingSquare[mover];
  if (AttackedBy(pos, k, pos.PieceBB + mover, mover == White ? WhitePawnAttacks : BlackPawnAttacks, Lines.Of[k]))
    return true;
  if (MoveKindOf(move) >= KindBlackShortCastle) return CastlePathAttacked(pos, move, mover);
  return false;
}

bool CastlePathAttacked(const Position& pos, Move move, int mover) {
  const CastleGeometry& cg = pos.Castles[MoveKindOf(move) - KindBlackShortCastle];
  const int enemy = mover ^ 1;
  if (SquareMask[pos.KingSquare[enemy]] & cg.KingZone) return true;
  // Out of check and through no attacked square; the king's target is the king's own test.
  for (Bitboard path = cg.KingPath; path; path &= path - 1)
    if (SquareAttacked(pos, BitScan(path), enemy)) return true;
  return false;
}
