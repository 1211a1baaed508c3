// Quiescence search: at the leaves of the alpha-beta search, stand on the static evaluation
// and try only the captures that may change it, or every evasion when in check.
#include "board/attacks.h"
#include "board/makemove.h"
#include "eval/classic_eval.h"
#include "movegen/movegen.h"
#include "search/classic_ordering.h"

namespace {

// Longest capture sequence followed: nodes at this quiescence depth score their children
// statically.
constexpr int QuiesceFloor = -8;
// The static evaluation is kept within this bound: below the mate scores and inside the
// table's score field.
constexpr int StaticScoreLimit = 8000;

}  // namespace

// The static evaluation kept below the mate scores and inside the table's score field: a set-up
// position with many promoted queens can count more material than that, and would otherwise
// read as a mate (ending the search) or be stored wrapped.
int ClassicSearch::StaticScore(const Position& pos, PawnCache& pawns) {
  const int e = Evaluate(pos, pawns);
  return e > StaticScoreLimit ? StaticScoreLimit : e < -StaticScoreLimit ? -StaticScoreLimit : e;
}

int ClassicSearch::Quiesce(int qd, int ply, int alpha, int beta) {
  // The worker's parts the node uses, held across the calls below instead of read again
  // through the worker after each of them.
  Position& pos = Pos;
  Worker& worker = W;
  TranspositionTable& table = *worker.TT;
  PawnCache& pawns = worker.Pawns;
  worker.CountNode();
  PlyRecord& r = *Current;
  // The check test depends on the board alone, so it runs while the table's bucket (prefetched
  // by the parent) is still on its way from memory. The evaluation waits for the probe: it fills
  // the pawn cache, whose entries do not record the game stage they were computed in, so an
  // evaluation at a node the table cuts off could change later scores.
  ComputeCheckInfo(pos, r.Check);
  const bool inCheck = r.Check.Checkers != 0;
  int score;
  if (ProbeNode<false>(r, table.Probe(pos), qd, alpha, beta, score)) return score;
  const int standPat = inCheck ? NoScore : StaticScore(pos, pawns);

  Move bestMove = 0;
  uint32_t bound = BoundUpper;
  ScoredMove* const begin = (&r - 1)->ListEnd;
  const int mover = pos.SideToMove;
  int best;
  ScoredMove* end;
  if (!inCheck) {
    best = standPat;
    if (standPat > alpha) {
      if (standPat >= beta) return standPat;
      alpha = standPat;
    }
    end = MoveGenTable[GenCaptures + mover](pos, begin, r.Check);
  } else {
    best = NoScore;
    end = MoveGenTable[GenEvasions + mover](pos, begin, r.Check);
  }
  r.ListEnd = end;
  SaveUndoState(pos, r.Undo);
  Rescore<true>(r, begin, end);

  const bool lastLevel = qd <= QuiesceFloor || ply >= PlyRecordCount - 1;
  for (ScoredMove* cursor = begin; cursor < end; ++cursor) {
    PickNextMove(cursor, end);
    const Move m = MoveOf(*cursor);
    MakeMove(pos, m, r.Undo);
    table.Prefetch(pos);
    pawns.Prefetch(pos.PawnHashKey);
    int v;
    if (KingLeftInCheck(pos, m, mover)) {
      v = NoScore;
    } else if (lastLevel) {
      v = -StaticScore(pos, pawns);
    } else if (pos.NoMatingMaterial()) {
      v = 0;
    } else {
      Current = &r + 1;
      v = -Quiesce(qd - 1, ply + 1, -beta, -alpha);
      Current = &r;
    }
    UnmakeMove(pos, m, r.Undo);
    if (StopRequested(worker)) return best;
    *cursor = MakeScored(m, v);
    if (v > best) {
      if (v > alpha) {
        if (v >= beta) {
          UpdateKillers(r, m);
          table.Store(pos, m, v, 0, BoundLower);
          return v;
        }
        alpha = v;
        bound = BoundExact;
      }
      best = v;
      bestMove = m;
    }
  }

  if (inCheck) {
    if (best == NoScore) {  // no legal evasion: mated here
      table.Store(pos, ResultMate, ply - MateScore, 0, BoundExact);
      return ply - MateScore;
    }
    table.Store(pos, bestMove, best, 1, bound);
    return best;
  }
  // Only the stand-pat held: nothing worth storing.
  if (bestMove == 0) return best;
  table.Store(pos, bestMove, best, 0, bound);
  return best;
}
