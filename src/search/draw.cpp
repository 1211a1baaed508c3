// Draws by rule: insufficient material, the fifty-move rule and repetition.
#include "search/search.h"

Move DetectDraw(int occurrences) {
  if (NoMatingMaterial()) return ResultNoMaterial;
  const int c = HistoryPtr->Reversible;
  if (c < 4) return 0;
  if (c > 99) return ResultFiftyMoves;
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
