// Draws by rule: insufficient material, the fifty-move rule and repetition. A mate or
// stalemate on the hundredth reversible half-move comes before the fifty-move rule.
#include "board/attacks.h"
#include "board/makemove.h"
#include "search/search.h"

namespace {

// ResultMate or ResultStalemate when the side to move has no legal move, else 0. Only asked
// once the fifty-move count is full: a mate or stalemate on the hundredth half-move ends the
// game before the rule can.
Move NoMoveResult() {
  PlyRecord record;
  ComputeCheckInfo(record);
  ScoredMove list[MaxMoves];
  const int mover = int(SideToMove);
  const ScoredMove* end = MoveGenTable[(record.Check.Checkers ? GenEvasions : GenAll) + mover](list, record.Check);
  SaveUndoState(record);
  for (const ScoredMove* p = list; p < end; ++p) {
    const Move m = MoveOf(*p);
    MakeMove(m, record);
    const bool legal = !KingLeftInCheck(m, mover);
    UnmakeMove(m, record);
    if (legal) return 0;
  }
  return record.Check.Checkers ? ResultMate : ResultStalemate;
}

}  // namespace

Move DetectDraw(int occurrences) {
  if (NoMatingMaterial()) return ResultNoMaterial;
  const int c = HistoryPtr->Reversible;
  if (c < 4) return 0;
  if (c > 99) {
    // Mate stands (the search scores it) and a stalemate is a draw of its own.
    switch (NoMoveResult()) {
      case 0: return ResultFiftyMoves;
      case ResultMate: return 0;
      default: return ResultStalemate;
    }
  }
  // Compare with the positions 2, 4, ... half-moves back (same side to move), no further
  // than the last irreversible move, nor past the start of the kept history.
  int i = int(HistoryPtr - GameHistory) - 2;
  if (i < 0) return 0;
  int n = GameHistory[i].Reversible;
  for (;;) {
    if (GameHistory[i].Key == HashKey && --occurrences == 0) return ResultRepetition;
    n -= 2;
    i -= 2;
    if (n < 0 || i < 0) return 0;
  }
}
