// The alpha-beta search below the root: principal-variation search with table cut-offs, null
// move, internal deepening and a check extension.
#include "board/attacks.h"
#include "board/makemove.h"
#include "base/tables.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/ordering.h"

void MakeNullMove(PlyRecord& r) {
  HistoryEntry* const current = HistoryPtr;
  current->LastMove = NullMoveMarker;
  HistoryEntry* const next = current + 1;
  next->Reversible = uint16_t(current->Reversible + 1);
  HistoryPtr = next;
  r.Undo.SavedHashKey = HashKey;
  r.Undo.SavedPawnHashKey = PawnHashKey;
  r.Undo.SavedEpSquare = EpSquare;
  r.Undo.SavedCastleRights = CastleRights;
  if (EpSquare != 0) {
    const uint64_t key = ZobristKeys[0][EpSquare];
    HashKey ^= key;
    PawnHashKey ^= uint32_t(key);
    EpSquare = 0;
  }
  next->Key = HashKey;
  SideToMove ^= 1;
}

void UnmakeNullMove(PlyRecord& r) {
  SideToMove ^= 1;
  CastleRights = r.Undo.SavedCastleRights;
  EpSquare = r.Undo.SavedEpSquare;
  PawnHashKey = r.Undo.SavedPawnHashKey;
  HashKey = r.Undo.SavedHashKey;
  --HistoryPtr;
}

namespace {

// Null-move reduction for the side to move with the given non-pawn material, or 0 when the
// side should not pass at this depth (little material: zugzwang is likely).
inline int NullReduction(int material, int depth) {
  if (material < 6) return depth > 6 ? 0 : 2;
  return depth >= 7 && material >= 9 ? 3 : 2;
}

}  // namespace

int AlphaBeta(int d, int ply, int alpha, int beta, bool nullAllowed) {
  ++NodeCount;
  PlyRecord& r = *CurrentRecord;
  PlyRecord& child = *(&r + 1);
  const int s = SideToMove;
  // Board-only work first, while the prefetched bucket arrives; then the probe as usual.
  ComputeCheckInfo(r);
  const bool inCheck = r.Check.Checkers != 0;
  int score;
  if (ProbeNode(r, d, alpha, beta, score)) return score;

  int best = NoScore;
  uint32_t bound = BoundUpper;
  Move bestMove = 0;

  if (nullAllowed && !inCheck && PieceMaterial[s] != 0) {
    const int reduction = NullReduction(PieceMaterial[s], d);
    if (reduction != 0) {
      // The child's list must start on top of the stack.
      if (!r.ListEnd) r.ListEnd = (&r - 1)->ListEnd;
      MakeNullMove(r);
      CurrentRecord = &child;
      child.ListEnd = nullptr;
      const int v = d > reduction + 1
                        ? -AlphaBeta(d - reduction - 1, ply + 1, -beta, -beta + 1, false)
                        : -Quiesce(0, ply + 1, -beta, -beta + 1);
      CurrentRecord = &r;
      UnmakeNullMove(r);
      r.ListEnd = nullptr;
      if (StopRequested()) return NoScore;
      if (v >= beta) return v;
    }
  }

  // Internal deepening: without a usable table move, a shallower search of this node finds
  // one and leaves its scored list in the record for the real pass.
  if (r.TTDepth < d - 2) {
    AlphaBeta(d - 2, ply, alpha, beta, nullAllowed);
    if (const TTSlot* slot = ProbeTT()) r.HashMove = SlotMove(*slot);
  }

  // A side checked again on the same path keeps its depth.
  int ext = 0;
  if (inCheck) {
    if (CheckCount[s] > 0) ext = 1;
    ++CheckCount[s];
  }

  ScoredMove* const begin = (&r - 1)->ListEnd;
  if (!r.ListEnd) {
    r.ListEnd = MoveGenTable[(inCheck ? GenEvasions : GenAll) + s](begin, r.Check);
    SaveUndoState(r);
  }
  ScoredMove* const end = r.ListEnd;
  RescoreAlphaBeta(r, begin, end);

  const int nd = d + ext;
  const bool toQuiesce = nd < 2 || ply >= 127;
  TwoPhasePicker picker(begin);
  for (r.ListCursor = begin; r.ListCursor < end; ++r.ListCursor) {
    picker.Pick(r);
    const Move m = MoveOf(*r.ListCursor);
    MakeMove(m, r);
    PrefetchTT();
    if (toQuiesce) __builtin_prefetch(&PawnHashTable[PawnHashKey & PawnHashMask]);
    int v;
    if (KingLeftInCheck(m, s)) {
      v = NoScore;
    } else if (DetectDraw(1) != 0) {
      v = 0;
    } else {
      CurrentRecord = &child;
      child.ListEnd = nullptr;
      if (toQuiesce) {
        v = -Quiesce(0, ply + 1, -beta, -alpha);
      } else if (bound == BoundExact) {
        v = -AlphaBeta(nd - 1, ply + 1, -alpha - 1, -alpha, true);
        if (v > alpha && v < beta) v = -AlphaBeta(nd - 1, ply + 1, -beta, -alpha, true);
      } else {
        v = -AlphaBeta(nd - 1, ply + 1, -beta, -alpha, true);
      }
      CurrentRecord = &r;
    }
    UnmakeMove(m, r);
    if (StopRequested()) {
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
          StoreTT(m, v, d, BoundLower);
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
    StoreTT(bestMove, best, d, bound);
    return best;
  }
  if (inCheck) {
    StoreTT(ResultMate, ply - MateScore, d, BoundExact);
    return ply - MateScore;
  }
  StoreTT(ResultStalemate, 0, d, BoundExact);
  return 0;
}
