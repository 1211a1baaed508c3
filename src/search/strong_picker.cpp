/*
 * Generates a node's moves and gives each an ordering key, which MovePicker's Next and PickBest
 * then use to hand out moves greatest key first. Generate runs once, when the first generated move
 * is asked for; it writes the list from Begin, drops any root moves the filter disallows, and
 * publishes the list's end through ListTop so that child nodes' lists start after it. ScoreMoves
 * reads the history, capture history, counter move and continuation tables of the shared
 * StrongState.
 */
#include "search/strong_picker.h"

namespace strong {

void MovePicker::Generate() {
  const int kind = Check->Checkers ? GenEvasions : GenAll;
  End = MoveGenTable[kind + Pos.SideToMove](Pos, Begin, *Check);
  // Compacting in place keeps the allowed moves in the generator's order.
  if (RootFilter.Thread) {
    ScoredMove* kept = Begin;
    for (ScoredMove* p = Begin; p < End; ++p)
      if (RootFilter.Allowed(*RootFilter.Thread, MoveOf(*p))) *kept++ = *p;
    End = kept;
  }
  *ListTop = End;
  ScoreMoves(false);
}

void MovePicker::ScoreMoves(bool quiescence) {
  const int side = Pos.SideToMove;
  const StrongPly& ss = State.Stack[Ply];
  // Plies before the root have no row; the all-zero row makes those terms add nothing.
  const int16_t* c1 = Ply >= 1 ? State.Stack[Ply - 1].Continuation : NoContinuation;
  const int16_t* c2 = Ply >= 2 ? State.Stack[Ply - 2].Continuation : NoContinuation;
  Move counter = 0;
  // A null move or no move has no target square to look up a counter move.
  if (Ply >= 1 && State.Stack[Ply - 1].CurrentMove && State.Stack[Ply - 1].CurrentMove != NullMoveMarker) {
    const Move prev = State.Stack[Ply - 1].CurrentMove;
    counter = State.CounterMove[Pos.Board[MoveTo(prev)]][MoveTo(prev)];
  }
  for (ScoredMove* p = Begin; p < End; ++p) {
    const Move m = MoveOf(*p);
    const int gen = ScoreOf(*p);
    int32_t key;
    if (m == HashMove) {
      key = HashMoveKey;
    } else if (IsCaptureMove(m) || MoveKindOf(m) == KindPromoQueen) {
      const PieceCode victim = IsCaptureMove(m) ? CapturedPiece(Pos, m) : PieceCode(NoPiece);
      const int value = MoveKindOf(m) == KindPromoQueen || MoveKindOf(m) == KindCapturePromoQueen
                            ? PieceValue[victim] + PieceValue[WhiteQueen]
                            : PieceValue[victim];
      const int history = State.CaptureHistory[Pos.Board[MoveFrom(m)]][MoveTo(m)][victim];
      if (IsUnderPromotion(m))
        key = UnderPromotionBand + gen;
      else
        key = (gen >= PromisingFloor ? GoodCaptureBand : BadCaptureBand) + CaptureValueWeight * value + history;
    } else if (IsUnderPromotion(m)) {
      key = UnderPromotionBand + gen;
    } else if (quiescence) {
      key = gen;  // evasions in quiescence: the generator's order
    } else if (m == ss.Killers[0]) {
      key = FirstKillerKey;
    } else if (m == ss.Killers[1]) {
      key = SecondKillerKey;
    } else if (m == counter) {
      key = CounterMoveKey;
    } else {
      // The same piece-and-target index that ContinuationRow uses to pick a row.
      const int index = Pos.Board[MoveFrom(m)] * SquareCount + MoveTo(m);
      key = State.History[side][FromToOf(m)] + c1[index] + c2[index];
    }
    // Keys[i] belongs to Begin[i]; PickBest swaps both together to keep them paired.
    Keys[p - Begin] = key;
  }
}

}  // namespace strong
