// The alpha-beta search below the root: principal-variation search with table cut-offs, null
// move, internal deepening and a check extension.
#include "board/attacks.h"
#include "board/makemove.h"
#include "base/tables.h"
#include "eval/classic_eval.h"
#include "movegen/movegen.h"
#include "search/classic_ordering.h"

void MakeNullMove(Position& pos, UndoRecord& undo) {
  HistoryEntry* const current = pos.HistoryPtr;
  current->LastMove = NullMoveMarker;
  HistoryEntry* const next = current + 1;
  next->Reversible = uint16_t(current->Reversible + 1);
  pos.HistoryPtr = next;
  undo.SavedHashKey = pos.HashKey;
  undo.SavedPawnHashKey = pos.PawnHashKey;
  undo.SavedEpSquare = pos.EpSquare;
  undo.SavedCastleRights = pos.CastleRights;
  if (pos.EpSquare != 0) {
    const uint64_t key = ZobristKeys[EpKeyRow][pos.EpSquare];
    pos.HashKey ^= key;
    pos.PawnHashKey ^= uint32_t(key);
    pos.EpSquare = 0;
  }
  next->Key = pos.HashKey;
  pos.SideToMove ^= 1;
}

void UnmakeNullMove(Position& pos, const UndoRecord& undo) {
  pos.SideToMove ^= 1;
  pos.CastleRights = undo.SavedCastleRights;
  pos.EpSquare = undo.SavedEpSquare;
  pos.PawnHashKey = undo.SavedPawnHashKey;
  pos.HashKey = undo.SavedHashKey;
  --pos.HistoryPtr;
}

namespace {

// The null move. A side with less non-pawn material than NullSmallMaterial (in pawn units)
// passes only up to NullSmallMaterialMaxDepth (zugzwang is likely); the search after the pass is
// NullReduction plies shallower, NullDeepReduction from NullDeepFromDepth on for a side with
// NullDeepMaterial or more.
constexpr int NullSmallMaterial = 6;
constexpr int NullSmallMaterialMaxDepth = 6;
constexpr int NullReductionPlies = 2;
constexpr int NullDeepReduction = 3;
constexpr int NullDeepFromDepth = 7;
constexpr int NullDeepMaterial = 9;
// Internal deepening: a node whose table entry is more than InternalDeepeningGap plies too
// shallow first searches itself that much less deep to find a hash move.
constexpr int InternalDeepeningGap = 2;
// A node with less depth than this (its check extension included) searches its moves' replies
// with the quiescence search.
constexpr int QuiesceBelowDepth = 2;

// Null-move reduction for the side to move with the given non-pawn material, or 0 when the
// side should not pass at this depth.
inline int NullReduction(int material, int depth) {
  if (material < NullSmallMaterial) return depth > NullSmallMaterialMaxDepth ? 0 : NullReductionPlies;
  return depth >= NullDeepFromDepth && material >= NullDeepMaterial ? NullDeepReduction : NullReductionPlies;
}

}  // namespace

int ClassicSearch::AlphaBeta(int d, int ply, int alpha, int beta, bool nullAllowed) {
  // The worker's parts the node uses, held across the calls below instead of read again
  // through the worker after each of them.
  Position& pos = Pos;
  Worker& worker = W;
  TranspositionTable& table = *worker.TT;
  PawnCache& pawns = worker.Pawns;
  worker.CountNode();
  PlyRecord& r = *Current;
  PlyRecord& child = *(&r + 1);
  const int s = pos.SideToMove;
  // Board-only work first, while the prefetched bucket arrives; then the probe as usual.
  ComputeCheckInfo(pos, r.Check);
  const bool inCheck = r.Check.Checkers != 0;
  int score;
  if (ProbeNode<false>(r, table.Probe(pos), d, alpha, beta, score)) return score;

  int best = NoScore;
  uint32_t bound = BoundUpper;
  Move bestMove = 0;

  if (nullAllowed && !inCheck && pos.PieceMaterial[s] != 0) {
    const int reduction = NullReduction(pos.PieceMaterial[s], d);
    if (reduction != 0) {
      // The child's list must start on top of the stack.
      if (!r.ListEnd) r.ListEnd = (&r - 1)->ListEnd;
      MakeNullMove(pos, r.Undo);
      Current = &child;
      child.ListEnd = nullptr;
      const int v = d > reduction + 1
                        ? -AlphaBeta(d - reduction - 1, ply + 1, -beta, -beta + 1, false)
                        : -Quiesce(0, ply + 1, -beta, -beta + 1);
      Current = &r;
      UnmakeNullMove(pos, r.Undo);
      r.ListEnd = nullptr;
      if (StopRequested(worker)) return NoScore;
      if (v >= beta) return v;
    }
  }

  // Internal deepening: without a usable table move, a shallower search of this node finds
  // one and leaves its scored list in the record for the real pass.
  if (r.TTDepth < d - InternalDeepeningGap) {
    AlphaBeta(d - InternalDeepeningGap, ply, alpha, beta, nullAllowed);
    if (const TTSlot* slot = table.Probe(pos)) r.HashMove = SlotMove(*slot);
  }

  // A side checked again on the same path keeps its depth.
  int ext = 0;
  if (inCheck) {
    if (CheckCount[s] > 0) ext = 1;
    ++CheckCount[s];
  }

  ScoredMove* const begin = (&r - 1)->ListEnd;
  if (!r.ListEnd) {
    r.ListEnd = MoveGenTable[(inCheck ? GenEvasions : GenAll) + s](pos, begin, r.Check);
    SaveUndoState(pos, r.Undo);
  }
  ScoredMove* const end = r.ListEnd;
  Rescore<false>(r, begin, end);

  const int nd = d + ext;
  const bool toQuiesce = nd < QuiesceBelowDepth || ply >= MaxPly;
  TwoPhasePicker picker(begin);
  for (r.ListCursor = begin; r.ListCursor < end; ++r.ListCursor) {
    picker.Pick(r, MoveHistory[s]);
    const Move m = MoveOf(*r.ListCursor);
    MakeMove(pos, m, r.Undo);
    table.Prefetch(pos);
    if (toQuiesce) pawns.Prefetch(pos.PawnHashKey);
    int v;
    if (KingLeftInCheck(pos, m, s)) {
      v = NoScore;
    } else if (DetectDraw(pos, 1) != 0) {
      v = 0;
    } else {
      Current = &child;
      child.ListEnd = nullptr;
      if (toQuiesce) {
        v = -Quiesce(0, ply + 1, -beta, -alpha);
      } else if (bound == BoundExact) {
        v = -AlphaBeta(nd - 1, ply + 1, -alpha - 1, -alpha, true);
        if (v > alpha && v < beta) v = -AlphaBeta(nd - 1, ply + 1, -beta, -alpha, true);
      } else {
        v = -AlphaBeta(nd - 1, ply + 1, -beta, -alpha, true);
      }
      Current = &r;
    }
    UnmakeMove(pos, m, r.Undo);
    if (StopRequested(worker)) {
      if (inCheck) --CheckCount[s];
      return best;
    }
    *r.ListCursor = MakeScored(m, v);
    if (v > best) {
      if (v > alpha) {
        if (v >= beta) {
          if (inCheck) --CheckCount[s];
          if (IsKillerKind(m)) UpdateKillers(r, m);
          MoveHistory[s][m & HistoryIndexBits] += uint32_t(d * d);
          table.Store(pos, m, v, d, BoundLower);
          return v;
        }
        alpha = v;
        bound = BoundExact;
      }
      best = v;
      bestMove = m;
    }
  }

  if (inCheck) --CheckCount[s];
  if (best != NoScore) {
    table.Store(pos, bestMove, best, d, bound);
    return best;
  }
  if (inCheck) {
    table.Store(pos, ResultMate, ply - MateScore, d, BoundExact);
    return ply - MateScore;
  }
  table.Store(pos, ResultStalemate, 0, d, BoundExact);
  return 0;
}
