// Move validity: pseudo-legality of any 16-bit word, and the one legality test for moves from
// outside the search (the front end, the book and the game tools).
#include "board/attacks.h"
#include "board/makemove.h"
#include "base/tables.h"
#include "movegen/movegen.h"

namespace {

bool HoldsEnemy(int s, int side) { return Board[s] && ColorOf(Board[s]) != side; }

// A pawn of `side` on from can capture towards to: one rank forward, one file aside.
bool PawnCaptureShape(int from, int to, int side) {
  const int rowAhead = side == White ? -1 : 1;  // rows count from rank 8
  return RowOf(to) == RowOf(from) + rowAhead &&
         (FileOf(to) - FileOf(from) == 1 || FileOf(from) - FileOf(to) == 1);
}

bool PawnMovePossible(int from, int to, int kind, int side) {
  const int forward = side == White ? -8 : 8;  // to - from of a single push
  const int lastRow = side == White ? RowOf(A8) : RowOf(A1);
  const int doubleRow = side == White ? RowOf(A4) : RowOf(A5);  // where a double step lands
  switch (kind) {
    case KindQuiet:
      if (Board[to]) return false;
      if (to == from + forward) return true;
      return to == from + 2 * forward && RowOf(to) == doubleRow && !Board[to - forward];
    case KindCapture:
      return PawnCaptureShape(from, to, side) && HoldsEnemy(to, side);
    case KindEnPassant:
      return EpSquare && to == EpSquare && !Board[to] && PawnCaptureShape(from, to, side);
    case KindPromoQueen: case KindPromoKnight: case KindPromoRook: case KindPromoBishop:
      return RowOf(to) == lastRow && to == from + forward && !Board[to];
    case KindCapturePromoQueen: case KindCapturePromoKnight: case KindCapturePromoRook:
    case KindCapturePromoBishop:
      return RowOf(to) == lastRow && PawnCaptureShape(from, to, side) && HoldsEnemy(to, side);
    default:
      return false;
  }
}

}  // namespace

bool IsMovePseudoLegal(Move move) {
  const int from = MoveFrom(move), to = MoveTo(move), kind = MoveKindOf(move);
  const int side = SideToMove;
  const int piece = Board[from];
  if (!piece || ColorOf(piece) != side) return false;
  if (piece <= BlackPawn) return PawnMovePossible(from, to, kind, side);

  Bitboard reach;
  switch (piece) {
    case WhiteKnight: case BlackKnight: reach = KnightAttacks[from]; break;
    case WhiteBishop: case BlackBishop: reach = BishopAttacksOf(from); break;
    case WhiteRook: case BlackRook: reach = RookAttacksOf(from); break;
    case WhiteQueen: case BlackQueen: reach = QueenAttacksOf(from); break;
    default:
      // The king never steps next to the other king.
      if (from != KingSquare[side] || KingSquare[side ^ 1] >= SquareCount) return false;
      reach = KingAttacks[from] & ~KingAttacks[KingSquare[side ^ 1]];
      break;
  }
  if (!(reach & SquareMask[to])) return false;
  if (kind == KindQuiet) return !Board[to];
  if (kind == KindCapture) return HoldsEnemy(to, side);
  return false;
}

bool IsGeneratedMove(Move move, const CheckInfo& check) {
  const int kind = MoveKindOf(move);
  if (!check.Checkers && !IsCastleKind(kind)) {
    // Out of check the all-moves generator yields exactly the pseudo-legal moves, except that
    // a pawn reaching the last rank always promotes.
    if (!IsMovePseudoLegal(move)) return false;
    const int from = MoveFrom(move), to = MoveTo(move);
    const bool lastRank = RowOf(to) == RowOf(A8) || RowOf(to) == RowOf(A1);
    return !(lastRank && Board[from] <= BlackPawn && !IsPromotionKind(kind));
  }
  ScoredMove list[MaxMoves];
  const int generator = (check.Checkers ? GenEvasions : GenAll) + int(SideToMove);
  const ScoredMove* end = MoveGenTable[generator](list, check);
  for (const ScoredMove* entry = list; entry < end; ++entry) {
    if (MoveOf(*entry) == move) return true;
  }
  return false;
}

bool MakeCheckedMove(Move move, PlyRecord& record) {
  if (move == 0 || MoveKindOf(move) == KindResult || KingSquare[White] >= SquareCount ||
      KingSquare[Black] >= SquareCount)
    return false;
  ComputeCheckInfo(record);
  if (!IsGeneratedMove(move, record.Check)) return false;
  const int mover = int(SideToMove);
  SaveUndoState(record);
  MakeMove(move, record);
  if (KingLeftInCheck(move, mover)) {
    UnmakeMove(move, record);
    return false;
  }
  return true;
}

bool IsLegalMove(Move move) {
  PlyRecord record;
  if (!MakeCheckedMove(move, record)) return false;
  UnmakeMove(move, record);
  return true;
}
