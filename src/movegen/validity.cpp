// Move validity: pseudo-legality of any 16-bit word, and the one legality test for moves from
// outside the search (the front end, the book and the game tools).
#include "board/attacks.h"
#include "board/makemove.h"
#include "base/tables.h"
#include "movegen/movegen.h"

namespace {

bool HoldsEnemy(const Position& pos, int s, int side) { return pos.Board[s] && ColorOf(pos.Board[s]) != side; }

// A pawn of `side` on from can capture towards to: one rank forward, one file aside.
bool PawnCaptureShape(int from, int to, int side) {
  const int rowAhead = side == White ? -1 : 1;  // rows count from rank 8
  return RowOf(to) == RowOf(from) + rowAhead &&
         (FileOf(to) - FileOf(from) == 1 || FileOf(from) - FileOf(to) == 1);
}

bool PawnMovePossible(const Position& pos, int from, int to, int kind, int side) {
  const int forward = side == White ? -8 : 8;  // to - from of a single push
  const int lastRow = PromotionRow(side);
  const int doubleRow = side == White ? RowOf(A4) : RowOf(A5);  // where a double step lands
  switch (kind) {
    case KindQuiet:
      if (pos.Board[to]) return false;
      if (to == from + forward) return true;
      return to == from + 2 * forward && RowOf(to) == doubleRow && !pos.Board[to - forward];
    case KindCapture:
      return PawnCaptureShape(from, to, side) && HoldsEnemy(pos, to, side);
    case KindEnPassant:
      return pos.EpSquare && to == pos.EpSquare && !pos.Board[to] && PawnCaptureShape(from, to, side);
    case KindPromoQueen: case KindPromoKnight: case KindPromoRook: case KindPromoBishop:
      return RowOf(to) == lastRow && to == from + forward && !pos.Board[to];
    case KindCapturePromoQueen: case KindCapturePromoKnight: case KindCapturePromoRook:
    case KindCapturePromoBishop:
      return RowOf(to) == lastRow && PawnCaptureShape(from, to, side) && HoldsEnemy(pos, to, side);
    default:
      return false;
  }
}

}  // namespace

bool IsMovePseudoLegal(const Position& pos, Move move) {
  const int from = MoveFrom(move), to = MoveTo(move), kind = MoveKindOf(move);
  const int side = pos.SideToMove;
  const int piece = pos.Board[from];
  if (!piece || ColorOf(piece) != side) return false;
  if (piece <= BlackPawn) return PawnMovePossible(pos, from, to, kind, side);

  Bitboard reach;
  switch (piece) {
    case WhiteKnight: case BlackKnight: reach = KnightAttacks[from]; break;
    case WhiteBishop: case BlackBishop: reach = BishopAttacksOf(pos, from); break;
    case WhiteRook: case BlackRook: reach = RookAttacksOf(pos, from); break;
    case WhiteQueen: case BlackQueen: reach = QueenAttacksOf(pos, from); break;
    default:
      // The king never steps next to the other king.
      if (from != pos.KingSquare[side] || pos.KingSquare[side ^ 1] >= SquareCount) return false;
      reach = KingAttacks[from] & ~KingAttacks[pos.KingSquare[side ^ 1]];
      break;
  }
  if (!(reach & SquareMask[to])) return false;
  if (kind == KindQuiet) return !pos.Board[to];
  if (kind == KindCapture) return HoldsEnemy(pos, to, side);
  return false;
}

bool IsGeneratedMove(const Position& pos, Move move, const CheckInfo& check) {
  const int kind = MoveKindOf(move);
  if (!check.Checkers && !IsCastleKind(kind)) {
    // Out of check the all-moves generator yields exactly the pseudo-legal moves, except that
    // a pawn reaching the last rank always promotes.
    if (!IsMovePseudoLegal(pos, move)) return false;
    const int from = MoveFrom(move), to = MoveTo(move);
    return !(OnPromotionRank(to) && pos.Board[from] <= BlackPawn && !IsPromotionKind(kind));
  }
  ScoredMove list[MaxMoves];
  const int generator = (check.Checkers ? GenEvasions : GenAll) + int(pos.SideToMove);
  const ScoredMove* end = MoveGenTable[generator](pos, list, check);
  for (const ScoredMove* entry = list; entry < end; ++entry) {
    if (MoveOf(*entry) == move) return true;
  }
  return false;
}

MoveTrial TryMove(Position& pos, Move move, UndoRecord& undo) {
  if (move == 0 || MoveKindOf(move) == KindResult || pos.KingSquare[White] >= SquareCount ||
      pos.KingSquare[Black] >= SquareCount)
    return MoveTrial::NotGenerated;
  CheckInfo check;
  ComputeCheckInfo(pos, check);
  if (!IsGeneratedMove(pos, move, check)) return MoveTrial::NotGenerated;
  const int mover = int(pos.SideToMove);
  SaveUndoState(pos, undo);
  MakeMove(pos, move, undo);
  if (KingLeftInCheck(pos, move, mover)) {
    UnmakeMove(pos, move, undo);
    return MoveTrial::KingExposed;
  }
  return MoveTrial::Made;
}

bool IsLegalMove(Position& pos, Move move) {
  UndoRecord undo;
  if (!MakeCheckedMove(pos, move, undo)) return false;
  UnmakeMove(pos, move, undo);
  return true;
}

int LegalMoves(Position& pos, Move* moves) {
  CheckInfo check;
  ComputeCheckInfo(pos, check);
  ScoredMove list[MaxMoves];
  const ScoredMove* end = MoveGenTable[(check.Checkers ? GenEvasions : GenAll) + pos.SideToMove](pos, list, check);
  int n = 0;
  for (const ScoredMove* p = list; p < end; ++p)
    if (IsLegalMove(pos, MoveOf(*p))) moves[n++] = MoveOf(*p);
  return n;
}
