// The root of the search: iterative deepening with aspiration windows, the root move list,
// the principal variation read back from the table, and the search's log lines.
#include <cstdio>
#include <cstring>
#include <utility>

#include "board/attacks.h"
#include "board/makemove.h"
#include "base/tables.h"
#include "base/log.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "position/setup.h"
#include "search/classic_ordering.h"
#include "search/classic_search.h"
#include "search/worker.h"

namespace {

constexpr int AspirationWindow = 30;

// Appends text, never past end (which keeps room for the terminator).
char* Append(char* buffer, char* end, const char* text) {
  while (*text && buffer + 1 < end) *buffer++ = *text++;
  if (buffer < end) *buffer = 0;
  return buffer;
}

}  // namespace

// The table's entry for the root when the search may use it: one naming a move outside the
// allowed root moves says nothing about the moves the search may choose from.
// The entry is read once into RootEntry: helper threads may rewrite the table's slot meanwhile,
// and every later look at the root's entry (move, score, depth) must agree.
const TTSlot* ClassicSearch::ProbeRootEntry() {
  const TTSlot* slot = W.TT->Probe(Pos);
  if (!slot) return nullptr;
  for (int i = 0; i < 3; ++i) RootEntry.Word[i].store(LoadWord(slot->Word[i]), std::memory_order_relaxed);
  const uint32_t low = uint32_t(Pos.HashKey), high = uint32_t(Pos.HashKey >> 32);
  if (((LoadWord(RootEntry.Word[0]) ^ low) & TTKeyBits) != 0 || LoadWord(RootEntry.Word[1]) != high) return nullptr;
  const Move m = SlotMove(RootEntry);
  return W.IsAllowedRootMove(m) && (W.ExcludedCount() == 0 || !W.IsExcluded(m)) ? &RootEntry : nullptr;
}

// Drops the generated root moves that are not allowed; returns the new end of the list.
ScoredMove* ClassicSearch::KeepAllowedRootMoves(ScoredMove* list, ScoredMove* end) const {
  ScoredMove* kept = list;
  for (ScoredMove* p = list; p < end; ++p)
    if (W.IsAllowedRootMove(MoveOf(*p))) *kept++ = *p;
  return kept;
}

// Tells the layers above about a new best root move: its line is the move and, after it, the
// table's line. The board and the table come back unchanged.
void ClassicSearch::ReportNewBest(PlyRecord& r, Move m, int score) {
  SearchInfo info;
  info.Depth = int(IterationDepth);
  info.Score = score;
  info.Nodes = W.TotalNodes();
  info.Pv[0] = m;
  info.PvLength = 1;
  if (Current + 1 < Plies + PlyRecordCount) {
    SaveUndoState(Pos, r.Undo);
    MakeMove(Pos, m, r.Undo);
    Current = &r + 1;
    info.PvLength += CollectPrincipalVariation(info.Pv + 1, MaxPvLength - 1);
    Current = &r;
    UnmakeMove(Pos, m, r.Undo);
  }
  W.Report(info, W.ExcludedCount() + 1);
}

// After an iteration: the table's line from the root.
void ClassicSearch::ReportIteration(int score) {
  SearchInfo info;
  info.Depth = int(IterationDepth);
  info.Score = score;
  info.Nodes = W.TotalNodes();
  info.PvLength = CollectPrincipalVariation(info.Pv, MaxPvLength);
  W.Report(info, W.ExcludedCount() + 1);
}

int ClassicSearch::RootSearch(int alpha, int beta) {
  PlyRecord& r = Plies[0];
  PlyRecord& child = Plies[1];
  const int depth = int(IterationDepth);
  const int s = Pos.SideToMove;
  int score;
  if (W.Limits.MultiPv == 1) {
    if (ProbeNode<true>(r, ProbeRootEntry(), depth, alpha, beta, score, W.Control->RootFail.load(std::memory_order_relaxed) != 0)) return score;
  } else {
    // Each line must come from a search of its own moves: the table orders them, no more.
    const TTSlot* slot = ProbeRootEntry();
    r.TTDepth = 0;
    r.HashMove = slot ? SlotMove(*slot) : 0;
  }

  int best = NoScore;
  uint32_t bound = BoundUpper;
  ScoredMove* bestEntry = nullptr;
  const bool inCheck = r.Check.Checkers != 0;
  if (!r.ListEnd) {
    r.ListEnd = MoveGenTable[(inCheck ? GenEvasions : GenAll) + s](Pos, W.RootList(), r.Check);
    if (W.Limits.RootMoveCount) r.ListEnd = KeepAllowedRootMoves(W.RootList(), r.ListEnd);
    SaveUndoState(Pos, r.Undo);
  }
  ScoredMove* const end = r.ListEnd;
  Rescore<false>(r, W.RootList(), end);
  // The main thread reports; a new best move is shown when one line is asked for.
  const bool main = W.Index == 0;
  const bool infoWanted = main && W.Limits.MultiPv == 1 && W.Control->Reporting();
  if (main) {
    W.Control->Progress.Depth.store(uint32_t(depth), std::memory_order_relaxed);
    W.Control->Progress.MoveCount.store(uint32_t(end - W.RootList()), std::memory_order_relaxed);
  }

  TwoPhasePicker picker(W.RootList());
  for (r.ListCursor = W.RootList(); r.ListCursor < end; ++r.ListCursor) {
    picker.Pick(r, MoveHistory[s]);
    const Move m = MoveOf(*r.ListCursor);
    if (W.ExcludedCount() && W.IsExcluded(m)) continue;
    if (main) {
      W.Control->Progress.MovesSearched.store(uint32_t(r.ListCursor - W.RootList()), std::memory_order_relaxed);
      W.Control->Progress.CurrentMove.store(m, std::memory_order_relaxed);
      W.Control->Progress.Nodes.store(W.TotalNodes(), std::memory_order_relaxed);
    }
    MakeMove(Pos, m, r.Undo);
    W.TT->Prefetch(Pos);
    int v;
    if (KingLeftInCheck(Pos, m, s)) {
      v = NoScore;
    } else if (DetectDraw(Pos, 2) != 0) {
      v = 0;
    } else {
      Current = &child;
      child.ListEnd = nullptr;
      if (bound == BoundExact) {
        v = -AlphaBeta(depth - 1, 1, -alpha - 1, -alpha, true);
        if (v > alpha && v < beta) v = -AlphaBeta(depth - 1, 1, -beta, -alpha, true);
      } else {
        v = -AlphaBeta(depth - 1, 1, -beta, -alpha, true);
      }
      Current = &r;
    }
    UnmakeMove(Pos, m, r.Undo);
    if (StopRequested(W)) {
      // Stopped inside the first iteration: its best move so far is all there is.
      if (depth <= 2 && bestEntry) std::swap(*bestEntry, W.RootList()[0]);
      return best;
    }
    *r.ListCursor = MakeScored(m, v);
    if (v > best) {
      best = v;
      bestEntry = r.ListCursor;
      if (v > alpha && infoWanted && bestEntry != W.RootList()) ReportNewBest(r, m, v);
      if (v > alpha) {
        if (v >= beta) {
          if (IsKillerKind(m)) UpdateKillers(r, m);
          MoveHistory[s][m & HistoryIndexBits] += uint32_t(depth * depth);
          W.TT->Store(Pos, m, v, depth, BoundLower);
          std::swap(*bestEntry, W.RootList()[0]);
          return v;
        }
        alpha = v;
        bound = BoundExact;
      }
    }
  }

  if (best != NoScore) {
    W.TT->Store(Pos, MoveOf(*bestEntry), best, depth, bound);
    std::swap(*bestEntry, W.RootList()[0]);
    return best;
  }
  if (!inCheck) {
    W.RootList()[0] = MakeScored(ResultStalemate, 0);
    W.TT->Store(Pos, ResultStalemate, 0, depth, BoundExact);
    return 0;
  }
  W.RootList()[0] = MakeScored(ResultMate, -MateScore);
  W.TT->Store(Pos, ResultMate, -MateScore, depth, BoundExact);
  return -MateScore;
}

int ClassicSearch::CollectPrincipalVariation(Move* moves, int max) {
  PlyRecord* const first = Current;
  int n = 0;
  while (n < max && Current < Plies + PlyRecordCount - 1) {
    const TTSlot* slot = W.TT->Probe(Pos);
    if (!slot) break;
    const Move m = SlotMove(*slot);
    if (MoveKindOf(m) == KindResult || !MakeCheckedMove(Pos, m, Current->Undo)) break;
    moves[n++] = m;
    ++Current;
  }
  for (int i = n - 1; i >= 0; --i) {
    --Current;
    UnmakeMove(Pos, moves[i], Current->Undo);
  }
  Current = first;
  return n;
}

char* ClassicSearch::FormatPrincipalVariation(char* buffer, char* bufferEnd, int n) {
  if (buffer >= bufferEnd) return buffer;
  *buffer = 0;
  if (n <= 0) return buffer;
  const TTSlot* slot = W.TT->Probe(Pos);
  if (!slot) return Append(buffer, bufferEnd, "NOE ");
  const Move m = SlotMove(*slot);
  if (MoveKindOf(m) == KindResult) {
    switch (m) {
      case ResultMate: return Append(buffer, bufferEnd, "# ");
      case ResultStalemate: return Append(buffer, bufferEnd, "1/2 - 1/2 (stalemate)");
      case ResultRepetition: return Append(buffer, bufferEnd, "1/2 - 1/2 (repetition)");
      case NullMoveMarker: return Append(buffer, bufferEnd, "NULL");
      default: return Append(buffer, bufferEnd, "ERROR");
    }
  }
  // Room for a move, its blank and the terminator; and a record for the move.
  if (bufferEnd - buffer < 7 || Current >= Plies + PlyRecordCount - 1) return buffer;
  PlyRecord& r = *Current;
  if (!MakeCheckedMove(Pos, m, r.Undo)) return Append(buffer, bufferEnd, "ERROR");
  buffer = MoveToText(buffer, m);
  *buffer++ = ' ';
  *buffer = 0;
  Current = &r + 1;
  buffer = FormatPrincipalVariation(buffer, bufferEnd, n - 1);
  Current = &r;
  UnmakeMove(Pos, m, r.Undo);
  return buffer;
}

Move ClassicSearch::Think() {
  const bool main = W.Index == 0;
  Current = Plies;
  W.ForgetLastLine();
  W.SetExcludedCount(0);
  W.ResetNodes();
  W.StartNodeBudget();
  if (main) W.Control->Progress.Nodes.store(0, std::memory_order_relaxed);
  PlyRecord& root = Plies[0];
  if (const Move draw = DetectDraw(Pos, 2)) {
    W.RootList()[0] = MakeScored(draw, 0);
    return draw;
  }
  CheckCount[0] = CheckCount[1] = 0;
  W.RootList()[0] = MakeScored(0, ScoreOf(W.RootList()[0]));
  root.ListEnd = nullptr;
  IterationDepth = FirstIterationDepth;
  int alpha = -MateScore, beta = MateScore;

  // Start from what the table knows about the root: a deep exact entry lets the search begin
  // at its depth with a narrow window. Book entries carry no score and are only a first answer.
  if (const TTSlot* slot = ProbeRootEntry()) {
    const int t = SlotScore(*slot);
    if (SlotDepth(*slot) >= 2 && SlotGeneration(*slot) != 0) {
      switch (SlotBound(*slot)) {
        case BoundExact:
          alpha = t - AspirationWindow;
          beta = t + AspirationWindow;
          IterationDepth = uint32_t(SlotDepth(*slot));
          break;
        case BoundLower:
          if (t > -MateScore) alpha = t;
          break;
        default:
          if (t < MateScore) beta = t;
          break;
      }
    }
    W.RootList()[0] = MakeScored(SlotMove(*slot), t);
    if (MoveRepeats(Pos, SlotMove(*slot)) > 0) IterationDepth = FirstIterationDepth;
    if (alpha > MateThreshold) {
      beta = MateScore;
      IterationDepth = FirstIterationDepth;
    }
  }
  // Helpers take every other depth a ply ahead, so that they fill the table where the main
  // thread goes next.
  if (!main) IterationDepth += uint32_t(W.Index & 1);

  if (main) {
    char text[1024 + 64];
    char* p = text + std::snprintf(text, 64, "-FEN:\t");
    PositionToFen(Pos, p);
    LogLine(text);
  }
  ComputeCheckInfo(Pos, root.Check);

  // Any depth limit runs the first iteration: the search must produce its move.
  const uint32_t lastDepth = W.Limits.Depth > FirstIterationDepth ? W.Limits.Depth : FirstIterationDepth;
  if (main && W.Limits.MultiPv > 1) {
    ThinkMultiPv(lastDepth);
    return MoveOf(W.RootList()[0]);
  }
  char line[1024 + 64];
  while (IterationDepth <= lastDepth) {
    int v = RootSearch(alpha, beta);
    if (v <= alpha || v >= beta) {
      int low, high;
      if (v <= alpha) {
        if (main) W.Control->RootFail.store(-1, std::memory_order_relaxed);
        low = -MateScore;
        high = v + 1;
      } else {
        if (main) W.Control->RootFail.store(1, std::memory_order_relaxed);
        low = v - 1;
        high = MateScore - 1;
      }
      v = RootSearch(low, high);
      if (v <= low || v >= high) v = RootSearch(-MateScore, MateScore - 1);
      if (main) W.Control->RootFail.store(0, std::memory_order_relaxed);
    }
    if (StopRequested(W) || MoveOf(W.RootList()[0]) == ResultStalemate) break;
    const int depth = int(IterationDepth);
    if (main) {
      if (W.Control->Reporting()) ReportIteration(v);
      if (W.Control->Pondering.load(std::memory_order_relaxed)) LogLine("-PONDER:");
      int len = std::snprintf(line, 64, "-E: %d:\t%d\t", depth, v);
      FormatPrincipalVariation(line + len, line + sizeof line, depth);
      LogLine(line);
    }
    if (v <= depth - MateScore || v >= MateScore - depth) {
      if (main) LogFormat("--- MATE: %d", v);
      break;
    }
    ++IterationDepth;
    alpha = v - AspirationWindow;
    beta = v + AspirationWindow;
  }
  if (!main) return MoveOf(W.RootList()[0]);

  // The answer is the table's root entry: it holds the last iteration that stored one, also
  // when the running iteration was cut short.
  if (const TTSlot* slot = ProbeRootEntry()) {
    if (SlotMove(*slot) != MoveOf(W.RootList()[0])) LogLine("-E: DIFFERENT MOVE");
    W.RootList()[0] = MakeScored(SlotMove(*slot), SlotScore(*slot));
    LogFormat("-***HT: %d", SlotScore(*slot));
  } else {
    LogLine("**************************************************** WARNING "
            "*****************************************************************");
  }
  return MoveOf(W.RootList()[0]);
}

// Several lines: each iteration searches the root once per line with a full window, leaving
// out the moves of the lines found before, and reports every line found. The answer is the
// best line's move, as the last complete iteration found it.
void ClassicSearch::ThinkMultiPv(uint32_t lastDepth) {
  Move legal[MaxMoves];
  Position copy = Pos;
  int lines = LegalMoves(copy, legal);
  if (W.Limits.RootMoveCount) {
    int allowed = 0;
    for (int i = 0; i < lines; ++i)
      if (W.IsAllowedRootMove(legal[i])) ++allowed;
    lines = allowed;
  }
  if (lines > W.Limits.MultiPv) lines = W.Limits.MultiPv;
  if (lines == 0) {
    // No move: the single search says how the game ended.
    W.Limits.MultiPv = 1;
    RootSearch(-MateScore, MateScore - 1);
    return;
  }
  ScoredMove best = MakeScored(0, 0);
  for (; IterationDepth <= lastDepth; ++IterationDepth) {
    W.SetExcludedCount(0);
    ScoredMove first = 0;
    bool mate = false;
    for (int k = 0; k < lines; ++k) {
      const int v = RootSearch(-MateScore, MateScore - 1);
      if (StopRequested(W)) break;
      const Move m = MoveOf(W.RootList()[0]);
      if (k == 0) first = MakeScored(m, v);
      // The line's report: its move, then the table's line after it.
      if (W.Control->Reporting()) ReportNewBest(Plies[0], m, v);
      mate |= k == 0 && (v <= int(IterationDepth) - MateScore || v >= MateScore - int(IterationDepth));
      W.Exclude(m);
    }
    W.SetExcludedCount(0);
    if (first == 0) break;  // stopped before the best line of this depth was found
    best = first;
    if (StopRequested(W) || mate) break;
  }
  W.SetExcludedCount(0);
  // An iteration stopped in its first line still found a move: better than none.
  W.RootList()[0] = best != MakeScored(0, 0) ? best : W.RootList()[0];
  LogFormat("-M: multi-pv answer %d", ScoreOf(W.RootList()[0]));
}
