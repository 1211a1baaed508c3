// Draws by rule: insufficient material, the fifty-move rule and repetition.
#include "base/tables.h"
#include "search/search.h"

namespace {

// From this many half-moves without a capture or pawn move on, a move is close to the
// fifty-move rule.
constexpr int NearFiftyMovePlies = 76;

// How often key stands in the history entries first, first - 2, first - 4 ... (positions
// with the same side to move), no further back than the last irreversible move nor past the
// start of the kept history; counting stops at enough.
inline int CountRepetitions(const Position& pos, uint64_t key, int first, int enough) {
  if (first < 0) return 0;
  int count = 0;
  for (int i = first, n = pos.GameHistory[first].Reversible;;) {
    if (pos.GameHistory[i].Key == key && ++count == enough) return count;
    n -= 2;
    i -= 2;
    if (n < 0 || i < 0) return count;
  }
}

}  // namespace

Move DetectDraw(const Position& pos, int occurrences) {
  if (pos.NoMatingMaterial()) return ResultNoMaterial;
  const int c = pos.ReversiblePlies();
  if (c < MinRepetitionPlies) return 0;
  if (c >= FiftyMovePlies) return ResultFiftyMoves;
  const int seen = CountRepetitions(pos, pos.HashKey, pos.HistoryPlies() - 2, occurrences);
  return seen == occurrences ? ResultRepetition : 0;
}

int MoveRepeats(const Position& pos, Move m) {
  if (MoveKindOf(m) != KindQuiet) return 0;
  const int from = MoveFrom(m), to = MoveTo(m);
  const PieceCode p = pos.Board[from];
  if (p <= BlackPawn) return 0;  // pawn moves (and an empty square) never repeat
  const uint64_t key = pos.HashKey ^ ZobristKeys[p][from] ^ ZobristKeys[p][to];
  const int counter = pos.ReversiblePlies() + 1;
  if (counter < MinRepetitionPlies) return 0;
  if (counter >= FiftyMovePlies) return 2;
  if (counter >= NearFiftyMovePlies) return 1;
  // Positions with the same side to move as after m: 1, 3, 5, ... half-moves back.
  return CountRepetitions(pos, key, pos.HistoryPlies() - 1, 2);
}
