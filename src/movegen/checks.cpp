// Whether a move gives check, before it is made.
#include "board/attacks.h"
#include "movegen/movegen.h"

bool GivesCheck(const Position& pos, Move move) {
  const int side = pos.SideToMove;
  const Bitboard king = SquareMask[pos.KingSquare[side ^ 1]];
  const int from = MoveFrom(move), to = MoveTo(move), kind = MoveKindOf(move);
  Bitboard occupied = (pos.Occupied ^ SquareMask[from]) | SquareMask[to];
  if (IsCastleKind(kind)) {
    // Only the rook can check, from its square beside the king: the king and rook end between
    // the d- and g-files, where they uncover no line on the back rank.
    const CastleGeometry& cg = pos.Castles[kind - KindBlackShortCastle];
    return RookAttacksWith(cg.RookTo, pos.Occupied ^ cg.Toggle) & king;
  }
  if (kind == KindEnPassant) occupied ^= SquareMask[to + (side == White ? 8 : -8)];
  const PieceCode piece = IsPromotionKind(kind) ? PromotedPiece(side, move) : pos.Board[from];
  Bitboard attacks = 0;
  switch (piece) {
    case WhitePawn: attacks = WhitePawnAttacks[to]; break;
    case BlackPawn: attacks = BlackPawnAttacks[to]; break;
    case WhiteKnight: case BlackKnight: attacks = KnightAttacks[to]; break;
    case WhiteBishop: case BlackBishop: attacks = BishopAttacksWith(to, occupied); break;
    case WhiteRook: case BlackRook: attacks = RookAttacksWith(to, occupied); break;
    case WhiteQueen: case BlackQueen: attacks = BishopAttacksWith(to, occupied) | RookAttacksWith(to, occupied); break;
    default: break;
  }
  if (attacks & king) return true;
  // A discovered check: an own slider behind the moving piece now sees the king.
  const int k = pos.KingSquare[side ^ 1];
  const Bitboard queens = pos.PieceBB[CodeOf(WhiteQueen, side)];
  const Bitboard diagonal = (pos.PieceBB[CodeOf(WhiteBishop, side)] | queens) & ~SquareMask[from];
  const Bitboard straight = (pos.PieceBB[CodeOf(WhiteRook, side)] | queens) & ~SquareMask[from];
  if (!((BishopRays[k] & diagonal) | (RookRays[k] & straight))) return false;
  return (BishopAttacksWith(k, occupied) & diagonal) || (RookAttacksWith(k, occupied) & straight);
}
