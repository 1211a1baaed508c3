// The strong style's search: iterative deepening with aspiration windows over a principal-variation
// search and a quiescence search. Its answer, reports and stops follow the classic search's
// conventions: the best move and score end in RootList()[0], reports go through Report(), and the
// first iteration always completes unless the stop is one at once.
#include "search/strong_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/log.h"
#include "base/tables.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "eval/strong_eval.h"
#include "movegen/movegen.h"
#include "movegen/scores.h"
#include "position/notation.h"
#include "position/setup.h"
#include "search/strong_picker.h"
#include "search/tt.h"
#include "search/worker.h"

using namespace strong;

namespace {

// Late-move reductions by depth and move number: base + ln(depth) ln(moves) / divisor, in plies.
// Constant tables, filled before main runs.
using ReductionTable = std::array<std::array<int, LmrTableSize>, LmrTableSize>;
ReductionTable MakeReductions(int base, int divisor) {
  ReductionTable table{};
  for (int depth = 1; depth < LmrTableSize; ++depth)
    for (int moves = 1; moves < LmrTableSize; ++moves) {
      const double l = std::log(double(depth)) * std::log(double(moves));
      table[depth][moves] = int(base / 100.0 + l * 100.0 / divisor);
    }
  return table;
}
const ReductionTable LmrTable = MakeReductions(LmrBase, LmrDivisor);
const ReductionTable LmrCaptureTable = MakeReductions(LmrCaptureBase, LmrCaptureDivisor);

inline int HistoryBonus(int depth) {
  const int b = HistoryBonusScale * depth * depth + HistoryBonusLinear * depth;
  return b < HistoryBonusMax ? b : HistoryBonusMax;
}
// Gravity: the counter moves towards HistoryMax (or -HistoryMax) the less room it has left.
inline void UpdateHistory(int16_t& entry, int bonus) {
  const int v = entry + bonus - entry * (bonus < 0 ? -bonus : bonus) / HistoryMax;
  entry = int16_t(v);
}

// Mate scores are stored relative to the node, not the root.
inline int ScoreToTable(int v, int ply) { return v >= MateBound ? v + ply : v <= -MateBound ? v - ply : v; }
inline int ScoreFromTable(int v, int ply) { return v >= MateBound ? v - ply : v <= -MateBound ? v + ply : v; }

// Whether a table score with its bound settles the window: exact, or a bound beyond it.
inline bool BoundCuts(uint32_t bound, int score, int alpha, int beta) {
  return bound == BoundExact || (bound == BoundLower && score >= beta) || (bound == BoundUpper && score <= alpha);
}
// Whether a table score with its bound is a better estimate than the static evaluation.
inline bool BoundImproves(uint32_t bound, int score, int eval) {
  return bound == BoundExact || (bound == BoundLower && score > eval) || (bound == BoundUpper && score < eval);
}

}  // namespace

void StrongState::Clear() {
  std::memset(History, 0, sizeof History);
  std::memset(CaptureHistory, 0, sizeof CaptureHistory);
  std::memset(Continuation, 0, sizeof Continuation);
  std::memset(CounterMove, 0, sizeof CounterMove);
  std::memset(Stack, 0, sizeof Stack);
  std::memset(EvalCache, 0, sizeof EvalCache);
}

void StrongStateDeleter::operator()(StrongState* state) {
  state->~StrongState();
  if (Memory.Address) ReleaseZeroed(Memory);
  else ::operator delete(state);
}

// ---------------------------------------------------------------------------------------------
// The search.

// A node's move list from begin to end: the lists of the nodes below it start at end, and the
// node's own start is free again when it returns.
struct ListGuard {
  ScoredMove*& Top;
  ScoredMove* Begin;
  ListGuard(ScoredMove*& top, ScoredMove* begin, ScoredMove* end) : Top(top), Begin(begin) { Top = end; }
  ~ListGuard() { Top = Begin; }
  ListGuard(const ListGuard&) = delete;
  ListGuard& operator=(const ListGuard&) = delete;
};

class StrongSearch {
 public:
  StrongSearch(Worker& thread, StrongState& state) : T(thread), S(state), Pos(thread.Pos), TT(*thread.TT) {}
  Move Run();

 private:
  // A node of the search: its window and depth as they stand (mate-distance pruning narrows the
  // window, internal iterative reduction lowers the depth, a better move raises alpha), what the
  // table knows of it, and its static evaluation.
  struct Node {
    int Alpha, Beta, Depth, Ply;
    bool Root, PvNode, CutNode, InCheck;
    Move Excluded;  // the table move, while the singular test searches the others
    Move HashMove = 0;
    int TTScore = NoScore, TTDepth = -1;
    uint32_t TTBound = 0;
    int Eval = NoScore;  // the static evaluation, or the table's score where it is better
    bool Improving = false;
  };
  // What the pruning and the reductions ask about a move.
  struct MoveFacts {
    Move M;
    int32_t Key;  // its ordering key
    PieceCode Piece;
    bool Quiet, GivesCheck;
    int History;  // quiet moves: history plus both continuation histories
  };
  // The moves a node searched without a cut, for the history updates.
  struct Tried {
    Move Quiets[MaxQuietsTried];
    Move Captures[MaxCapturesTried];
    int QuietCount = 0, CaptureCount = 0;
    void Add(Move m, bool quiet) {
      if (quiet) {
        if (QuietCount < MaxQuietsTried) Quiets[QuietCount++] = m;
      } else if (CaptureCount < MaxCapturesTried) {
        Captures[CaptureCount++] = m;
      }
    }
  };

  int Search(int alpha, int beta, int depth, int ply, bool cutNode);
  std::optional<int> EndsBeforeTable(Node& n);
  std::optional<int> ProbeTable(Node& n);
  void EvaluateNode(Node& n, StrongPly& ss);
  std::optional<int> PruneBeforeMoves(Node& n, StrongPly& ss);
  std::optional<int> NullMove(Node& n, StrongPly& ss);
  int SearchMoves(Node& n, StrongPly& ss);
  int RootMoves(Move* legal);
  void LogIteration(int depth, const StrongState::Line& best) const;
  bool SoftLimitPassed(int stableIterations) const;
  bool TableMoveFirst(const Node& n, const StrongPly& ss) const;
  void ReadFacts(MoveFacts& f, const MovePicker& picker, const int16_t* c1, const int16_t* c2) const;
  void ShowRootMove(int legal, Move m);
  void StoreResult(const Node& n, int best, Move bestMove, int alphaAtStart);
  bool PrunesMove(const Node& n, const MoveFacts& f, int legal, bool& skipQuiets);
  bool SingularCandidate(const Node& n, Move m) const;
  std::optional<int> SingularExtension(Node& n, StrongPly& ss, Move m, int& extension);
  int Reduction(const Node& n, const MoveFacts& f, int legal, int newDepth) const;
  int SearchMadeMove(const Node& n, const MoveFacts& f, int legal, int newDepth);
  void UpdateHistoriesAtCut(const Node& n, Move bestMove, Tried& tried);
  int Quiesce(int alpha, int beta, int ply);
  bool Stopped();
  int Evaluate() {
    // The key leaves out the side to move: it is mixed in here.
    const uint64_t key = Pos.HashKey ^ (Pos.SideToMove == White ? 0 : EvalCacheSideKey);
    StrongState::CachedEval& entry = S.EvalCache[key & ((1u << EvalCacheBits) - 1)];
    const uint32_t check = uint32_t(key >> 32);
    if (entry.Key == check && check != 0) return entry.Score;
    int e = StrongEvaluate(Pos);
    e = e > EvalLimit ? EvalLimit : e < -EvalLimit ? -EvalLimit : e;
    entry.Key = check;
    entry.Score = e;
    return e;
  }
  int16_t* ContinuationRow(PieceCode piece, int to) { return S.Continuation[piece * SquareCount + to]; }
  // The capture history of a capture (or a promotion: victim NoPiece).
  int16_t& CaptureHistoryOf(Move m) {
    const PieceCode victim = IsCaptureMove(m) ? CapturedPiece(Pos, m) : PieceCode(NoPiece);
    return S.CaptureHistory[Pos.Board[MoveFrom(m)]][MoveTo(m)][victim];
  }
  void UpdateQuietStats(int ply, Move best, int depth, const Move* quiets, int quietCount);
  void UpdatePv(int ply, Move m);
  int AspirationSearch(int depth, int lastScore);
  void KeepLine(StrongState::Line& line, int score) const;
  void ReportLine(int depth, const StrongState::Line& line, int number);
  void KeepCandidates(int lines) const;
  static bool AllowedAtRoot(const Worker& t, Move m);
  bool IsRootMoveAllowed(Move m) const { return AllowedAtRoot(T, m); }
  bool MakeIfLegal(StrongPly& ss, Move m, PieceCode piece, int side);

  Worker& T;
  StrongState& S;
  Position& Pos;
  TranspositionTable& TT;
  // Where the next node's move list starts: each node's list lies above its parent's.
  ScoredMove* ListTop = nullptr;
  bool Stop = false;
  int CompletedDepth = 0;
  int RootDepth = 0;
  Move RootBest = 0;
  int RootBestScore = NoScore;
  // The continuation row of the plies before the root and of the null move: all zero.
  int16_t NoContinuation[PieceCodeCount * SquareCount] = {};
};

// A root move the search may choose: among the front end's moves, if it named any, and not the
// move of a line already found in this iteration of a search showing several.
bool StrongSearch::AllowedAtRoot(const Worker& t, Move m) {
  return !(t.ExcludedCount() && t.IsExcluded(m)) && t.IsAllowedRootMove(m);
}

// Whether the search must stop now: told to stop at once, its node budget spent, or told to stop
// once the first iteration has completed.
bool StrongSearch::Stopped() {
  if (Stop) return true;
  if (T.NodeCheckDue()) T.CheckNodeBudget();
  const uint8_t flag = T.Control->Stop.load(std::memory_order_relaxed);
  if (flag == StopAtOnce || (flag != NoStop && CompletedDepth >= FirstIterationDepth) || T.LevelBudgetSpent) Stop = true;
  return Stop;
}

// Makes m (a move of piece by side) at this ply unless it leaves the king in check; a move made
// becomes the ply's current move and continuation row, and the child's table bucket is fetched.
bool StrongSearch::MakeIfLegal(StrongPly& ss, Move m, PieceCode piece, int side) {
  MakeMove(Pos, m, ss.Undo);
  if (KingLeftInCheck(Pos, m, side)) {
    UnmakeMove(Pos, m, ss.Undo);
    return false;
  }
  TT.Prefetch(Pos);
  ss.CurrentMove = m;
  ss.Continuation = ContinuationRow(piece, MoveTo(m));
  return true;
}

void StrongSearch::UpdatePv(int ply, Move m) {
  S.Pv[ply][ply] = m;
  const int childLength = S.PvLength[ply + 1];
  for (int i = ply + 1; i < childLength; ++i) S.Pv[ply][i] = S.Pv[ply + 1][i];
  S.PvLength[ply] = childLength > ply + 1 ? childLength : ply + 1;
}

void StrongSearch::UpdateQuietStats(int ply, Move best, int depth, const Move* quiets, int quietCount) {
  StrongPly& ss = S.Stack[ply];
  const int side = Pos.SideToMove;
  if (ss.Killers[0] != best) {
    ss.Killers[1] = ss.Killers[0];
    ss.Killers[0] = best;
  }
  if (ply >= 1) {
    const Move prev = S.Stack[ply - 1].CurrentMove;
    if (prev && prev != NullMoveMarker) S.CounterMove[Pos.Board[MoveTo(prev)]][MoveTo(prev)] = best;
  }
  const int bonus = HistoryBonus(depth);
  int16_t* c1 = ply >= 1 ? S.Stack[ply - 1].Continuation : nullptr;
  int16_t* c2 = ply >= 2 ? S.Stack[ply - 2].Continuation : nullptr;
  if (c1 == NoContinuation) c1 = nullptr;
  if (c2 == NoContinuation) c2 = nullptr;
  for (int i = 0; i < quietCount; ++i) {
    const Move m = quiets[i];
    const int b = m == best ? bonus : -bonus;
    const int index = Pos.Board[MoveFrom(m)] * SquareCount + MoveTo(m);
    UpdateHistory(S.History[side][FromToOf(m)], b);
    if (c1) UpdateHistory(c1[index], b);
    if (c2) UpdateHistory(c2[index], b);
  }
}

int StrongSearch::Quiesce(int alpha, int beta, int ply) {
  T.CountNode();
  if (Stopped()) return 0;
  const bool pvNode = beta - alpha > 1;
  if (pvNode) S.PvLength[ply] = ply;
  StrongPly& ss = S.Stack[ply];
  ComputeCheckInfo(Pos, ss.Check);
  const bool inCheck = ss.Check.Checkers != 0;
  ss.InCheck = inCheck;
  if (ply >= StackSize - 2) return inCheck ? 0 : Evaluate();

  Move hashMove = 0;
  int ttScore = NoScore;
  uint32_t ttBound = 0;
  if (const TTSlot* slot = TT.Probe(Pos)) {
    hashMove = SlotMove(*slot);
    if (MoveKindOf(hashMove) == KindResult) hashMove = 0;
    if (!IsBookSlot(*slot)) {
      ttScore = ScoreFromTable(SlotScore(*slot), ply);
      ttBound = SlotBound(*slot);
      if (!pvNode && BoundCuts(ttBound, ttScore, alpha, beta)) return ttScore;
    }
  }

  int best = NoScore, standPat = NoScore;
  if (!inCheck) {
    standPat = Evaluate();
    if (ttScore != NoScore && BoundImproves(ttBound, ttScore, standPat)) standPat = ttScore;
    if (standPat >= beta) return standPat;
    if (standPat > alpha) alpha = standPat;
    best = standPat;
  }
  ss.StaticEval = standPat;

  ScoredMove* const begin = ListTop;
  if (begin + MaxMoves > T.MoveStack + MoveStackSize) return inCheck ? 0 : standPat;
  MovePicker picker(Pos, S, ply, NoContinuation, ss.Check, begin, S.Keys + (begin - T.MoveStack), hashMove);
  const ListGuard guard(ListTop, begin, picker.ListEnd());
  SaveUndoState(Pos, ss.Undo);
  const int side = Pos.SideToMove;
  Move bestMove = 0;
  int legal = 0;
  while (const Move m = picker.Next()) {
    if (!inCheck) {
      // Futility of a capture that cannot reach alpha, and of one that loses material.
      if (!IsPromotionKind(MoveKindOf(m)) && standPat + DeltaMargin + SeeValue[CapturedPiece(Pos, m)] <= alpha) continue;
      if (!SeeAtLeast(Pos, m, 0, SeeValue)) continue;
    }
    if (!MakeIfLegal(ss, m, Pos.Board[MoveFrom(m)], side)) continue;
    ++legal;
    const int v = Pos.NoMatingMaterial() ? 0 : -Quiesce(-beta, -alpha, ply + 1);
    UnmakeMove(Pos, m, ss.Undo);
    if (Stop) return 0;
    if (v > best) {
      best = v;
      if (v > alpha) {
        bestMove = m;
        if (pvNode) UpdatePv(ply, m);
        if (v >= beta) break;
        alpha = v;
      }
    }
  }
  if (inCheck && legal == 0) return ply - MateScore;
  const uint32_t bound = best >= beta ? BoundLower : (pvNode && bestMove) ? BoundExact : BoundUpper;
  TT.StoreAgeing(Pos, bestMove, ScoreToTable(best, ply), 0, bound);
  return best;
}

// The search of one node, in the order its steps are taken: the early exits, the table, the
// static evaluation, the pruning before any move, the moves, and the result for the table.
// The steps taken at every node or for every move are inlined where they are called: measured,
// as separate calls they cost the search a few percent of its speed.
int StrongSearch::Search(int alpha, int beta, int depth, int ply, bool cutNode) {
  if (depth <= 0) return Quiesce(alpha, beta, ply);
  T.CountNode();
  if (Stopped()) return 0;
  S.PvLength[ply] = ply;
  StrongPly& ss = S.Stack[ply];
  ComputeCheckInfo(Pos, ss.Check);
  ss.InCheck = ss.Check.Checkers != 0;
  Node n{alpha, beta, depth, ply, ply == 0, beta - alpha > 1, cutNode, ss.InCheck, ss.Excluded};

  if (!n.Root)
    if (const auto score = EndsBeforeTable(n)) return *score;
  if (!n.Excluded)
    if (const auto score = ProbeTable(n)) return *score;
  if (n.Root && RootBest) n.HashMove = RootBest;
  EvaluateNode(n, ss);
  S.Stack[ply + 1].Killers[0] = S.Stack[ply + 1].Killers[1] = 0;
  S.Stack[ply + 1].Excluded = 0;
  S.Stack[ply + 1].DoubleExtensions = ss.DoubleExtensions;
  if (!n.PvNode && !n.InCheck && !n.Excluded)
    if (const auto score = PruneBeforeMoves(n, ss)) return *score;
  // Internal iterative reduction: without a table move this node is probably not critical.
  if ((n.PvNode || n.CutNode) && n.Depth >= IirDepth && !n.HashMove) --n.Depth;
  return SearchMoves(n, ss);
}

// A drawn position, the deepest ply, or mate-distance pruning: no line from here beats a mate
// found nearer the root.
[[gnu::always_inline]] inline std::optional<int> StrongSearch::EndsBeforeTable(Node& n) {
  if (DetectDraw(Pos, 1) != 0) return 0;
  if (n.Ply >= MaxPly - 1) return n.InCheck ? 0 : Evaluate();
  const int lo = n.Ply - MateScore, hi = MateScore - n.Ply - 1;
  if (n.Alpha < lo) n.Alpha = lo;
  if (n.Beta > hi) n.Beta = hi;
  if (n.Alpha >= n.Beta) return n.Alpha;
  return std::nullopt;
}

// The table's entry: its move for the ordering, and outside PV nodes its score when deep enough
// and on the right side of the window.
[[gnu::always_inline]] inline std::optional<int> StrongSearch::ProbeTable(Node& n) {
  const TTSlot* slot = TT.Probe(Pos);
  if (!slot) return std::nullopt;
  n.HashMove = SlotMove(*slot);
  if (MoveKindOf(n.HashMove) == KindResult) n.HashMove = 0;
  if (n.Root && n.HashMove && !IsRootMoveAllowed(n.HashMove)) n.HashMove = 0;
  if (IsBookSlot(*slot)) return std::nullopt;
  n.TTScore = ScoreFromTable(SlotScore(*slot), n.Ply);
  n.TTBound = SlotBound(*slot);
  n.TTDepth = SlotDepth(*slot);
  if (!n.PvNode && n.TTDepth >= n.Depth && BoundCuts(n.TTBound, n.TTScore, n.Alpha, n.Beta)) return n.TTScore;
  return std::nullopt;
}

// The static evaluation, improved by the table's bound when it is on the right side, and whether
// the side to move stands better than two plies ago (four when it was in check then).
[[gnu::always_inline]] inline void StrongSearch::EvaluateNode(Node& n, StrongPly& ss) {
  if (n.InCheck) {
    n.Eval = ss.StaticEval = NoScore;
  } else if (n.Excluded) {
    n.Eval = ss.StaticEval;
  } else {
    n.Eval = ss.StaticEval = Evaluate();
    if (n.TTScore != NoScore && BoundImproves(n.TTBound, n.TTScore, n.Eval)) n.Eval = n.TTScore;
  }
  n.Improving = false;
  if (!n.InCheck && n.Ply >= 2) {
    if (S.Stack[n.Ply - 2].StaticEval != NoScore)
      n.Improving = ss.StaticEval > S.Stack[n.Ply - 2].StaticEval;
    else if (n.Ply >= 4 && S.Stack[n.Ply - 4].StaticEval != NoScore)
      n.Improving = ss.StaticEval > S.Stack[n.Ply - 4].StaticEval;
    else
      n.Improving = true;
  }
}

// Reverse futility, razoring and the null move, at nodes outside the principal variation and not
// in check.
std::optional<int> StrongSearch::PruneBeforeMoves(Node& n, StrongPly& ss) {
  // Reverse futility: far enough above beta that nothing will bring it back.
  const int rfpMargin = (n.Improving ? RfpImprovingMargin : RfpMargin) * n.Depth;
  if (n.Depth <= RfpDepth && n.Eval - rfpMargin >= n.Beta && n.Eval < MateBound) return n.Eval;
  // Razoring: hopelessly below alpha at a shallow depth; the captures decide.
  if (n.Depth <= RazorDepth && n.Eval + RazorMargin * n.Depth <= n.Alpha) {
    const int v = Quiesce(n.Alpha, n.Alpha + 1, n.Ply);
    if (Stop) return 0;
    if (v <= n.Alpha) return v;
  }
  return NullMove(n, ss);
}

// Null move: passing still holds beta, so a real move surely does. Not twice in a row, and not
// without pieces (zugzwang).
std::optional<int> StrongSearch::NullMove(Node& n, StrongPly& ss) {
  const Move prev = n.Ply >= 1 ? S.Stack[n.Ply - 1].CurrentMove : Move(0);
  if (n.Depth < NullMinDepth || n.Eval < n.Beta || ss.StaticEval < n.Beta || prev == NullMoveMarker ||
      Pos.PieceMaterial[Pos.SideToMove] == 0 || n.Beta <= -MateBound)
    return std::nullopt;
  const int evalReduction = std::min((n.Eval - n.Beta) / NullEvalDivisor, NullEvalMaxReduction);
  const int r = NullBaseReduction + n.Depth / NullDepthDivisor + evalReduction;
  MakeNullMove(Pos, ss.Undo);
  ss.CurrentMove = NullMoveMarker;
  ss.Continuation = NoContinuation;
  const int v = -Search(-n.Beta, -n.Beta + 1, n.Depth - r, n.Ply + 1, !n.CutNode);
  UnmakeNullMove(Pos, ss.Undo);
  if (Stop) return 0;
  // A mate found after passing proves nothing about the position itself.
  if (v >= n.Beta) return v >= MateBound ? n.Beta : v;
  return std::nullopt;
}

// Pruning of one move before it is made: late quiet moves, quiet moves with no hope of reaching
// alpha or a bad history, and moves that lose too much material. Sets skipQuiets when no later
// quiet move of the node can do better.
[[gnu::always_inline]] inline bool StrongSearch::PrunesMove(const Node& n, const MoveFacts& f, int legal, bool& skipQuiets) {
  if (f.Quiet && !f.GivesCheck) {
    if (skipQuiets) return true;
    const int moveIndex = std::min(legal + 1, LmrTableSize - 1);
    const int lmrDepth = std::max(n.Depth - LmrTable[std::min(n.Depth, LmrTableSize - 1)][moveIndex], 0);
    if (n.Depth <= LmpDepth && legal >= (LmpBase + n.Depth * n.Depth) / (n.Improving ? 1 : 2)) return skipQuiets = true;
    if (!n.InCheck && lmrDepth <= FutilityDepth && n.Eval + FutilityMargin + FutilityPerDepth * lmrDepth <= n.Alpha)
      return skipQuiets = true;
    if (n.Depth <= HistoryPruneDepth && f.History < -HistoryPruneMargin * n.Depth) return true;
    return lmrDepth <= SeeQuietDepth && !SeeAtLeast(Pos, f.M, -SeeQuietMargin * lmrDepth, SeeValue);
  }
  if (f.Quiet) return n.Depth <= SeeQuietDepth && !SeeAtLeast(Pos, f.M, -SeeQuietMargin * n.Depth, SeeValue);
  return n.Depth <= SeeCaptureDepth && !IsGoodCaptureKey(f.Key) &&
         !SeeAtLeast(Pos, f.M, -SeeCaptureMargin * n.Depth * n.Depth, SeeValue);
}

// Whether the table move is tested for being singular: a deep enough entry that is no upper
// bound and no mate score.
[[gnu::always_inline]] inline bool StrongSearch::SingularCandidate(const Node& n, Move m) const {
  return !n.Root && m == n.HashMove && !n.Excluded && n.Depth >= SingularDepth &&
         n.TTDepth >= n.Depth - SingularDepthMargin && n.TTBound != BoundUpper && n.TTScore > -MateBound &&
         n.TTScore < MateBound;
}

// Singular extension: the table move alone holds the node when every other move, searched
// shallower against a lowered bound, fails low; it is extended (twice when far below, a limited
// number of times on one path), or reduced when it is merely expected to hold beta. Returns the
// node's score when the node ends here instead: a multi-cut, when several moves hold beta, or a
// stop.
std::optional<int> StrongSearch::SingularExtension(Node& n, StrongPly& ss, Move m, int& extension) {
  const int singularBeta = n.TTScore - SingularMarginPerDepth * n.Depth;
  ss.Excluded = m;
  const int v = Search(singularBeta - 1, singularBeta, (n.Depth - 1) / 2, n.Ply, n.CutNode);
  ss.Excluded = 0;
  if (Stop) return 0;
  if (v < singularBeta) {
    extension = 1;
    if (!n.PvNode && v < singularBeta - DoubleExtensionMargin && ss.DoubleExtensions < MaxDoubleExtensions)
      extension = 2;
  } else if (singularBeta >= n.Beta) {
    return singularBeta;
  } else if (n.TTScore >= n.Beta) {
    extension = -1;
  }
  // The singular search made its moves with this ply's undo record.
  SaveUndoState(Pos, ss.Undo);
  return std::nullopt;
}

// Late-move reduction of a quiet move or a losing capture: by depth and move number, for quiet
// moves more outside the principal variation, when not improving and at expected cut nodes, less
// for killers, checks and a good history. Never into the quiescence search.
[[gnu::always_inline]] inline int StrongSearch::Reduction(const Node& n, const MoveFacts& f, int legal, int newDepth) const {
  const int d = std::min(n.Depth, LmrTableSize - 1), moves = std::min(legal, LmrTableSize - 1);
  int r = f.Quiet ? LmrTable[d][moves] : LmrCaptureTable[d][moves];
  if (f.Quiet) {
    if (!n.PvNode) ++r;
    if (!n.Improving) ++r;
    if (n.CutNode) ++r;
    if (IsKillerKey(f.Key)) --r;
    if (f.GivesCheck) --r;
    r -= f.History / LmrHistoryDivisor;
  }
  if (r < 0) r = 0;
  if (r > newDepth - 1) r = newDepth - 1 > 0 ? newDepth - 1 : 0;
  return r;
}

// The move just made, searched as principal-variation search: late moves first reduced with a
// null window, the rest with a null window at full depth, and at PV nodes the first move and
// any that beats alpha with the full window.
[[gnu::always_inline]] inline int StrongSearch::SearchMadeMove(const Node& n, const MoveFacts& f, int legal, int newDepth) {
  const int alpha = n.Alpha, beta = n.Beta, ply = n.Ply;
  const bool lateMove = legal > 1 + (n.PvNode ? 1 : 0) + (n.Root ? 1 : 0);
  int v;
  if (n.Depth >= LmrMinDepth && lateMove && (f.Quiet || !IsGoodCaptureKey(f.Key))) {
    const int r = Reduction(n, f, legal, newDepth);
    v = -Search(-alpha - 1, -alpha, newDepth - r, ply + 1, true);
    if (v > alpha && r > 0) v = -Search(-alpha - 1, -alpha, newDepth, ply + 1, !n.CutNode);
  } else if (!n.PvNode || legal > 1) {
    v = -Search(-alpha - 1, -alpha, newDepth, ply + 1, !n.CutNode);
  } else {
    v = alpha + 1;  // the first move of a PV node: a full window below
  }
  if (n.PvNode && (legal == 1 || (v > alpha && (n.Root || v < beta)))) v = -Search(-beta, -alpha, newDepth, ply + 1, false);
  return v;
}

// The table's move goes first, before any generation, when it is a move the node may search:
// it often ends the node at once.
[[gnu::always_inline]] inline bool StrongSearch::TableMoveFirst(const Node& n, const StrongPly& ss) const {
  const Move hashMove = n.HashMove;
  return hashMove && hashMove != n.Excluded && !n.InCheck && !IsCastleKind(MoveKindOf(hashMove)) &&
         (!n.Root || IsRootMoveAllowed(hashMove)) && IsGeneratedMove(Pos, hashMove, ss.Check);
}

// What the pruning and reductions read of the move the picker gave.
[[gnu::always_inline]] inline void StrongSearch::ReadFacts(MoveFacts& f, const MovePicker& picker, const int16_t* c1,
                                                           const int16_t* c2) const {
  const Move m = f.M;
  f.Key = picker.Key();
  f.Quiet = IsQuietMove(m);
  f.Piece = Pos.Board[MoveFrom(m)];
  const int to = MoveTo(m);
  f.History = f.Quiet ? S.History[Pos.SideToMove][FromToOf(m)] + c1[f.Piece * SquareCount + to] +
                            c2[f.Piece * SquareCount + to]
                      : 0;
  f.GivesCheck = GivesCheck(Pos, m);
}

// The root move being searched, for status requests (the main worker's only).
void StrongSearch::ShowRootMove(int legal, Move m) {
  if (!T.IsMain()) return;
  T.Control->Progress.MovesSearched.store(uint32_t(legal - 1), std::memory_order_relaxed);
  T.Control->Progress.CurrentMove.store(m, std::memory_order_relaxed);
  T.Control->Progress.Nodes.store(T.TotalNodes(), std::memory_order_relaxed);
}

// The node's result for the table; a root searched without the moves of the lines found
// before, or a node searched without its singular candidate, is no answer for it.
[[gnu::always_inline]] inline void StrongSearch::StoreResult(const Node& n, int best, Move bestMove, int alphaAtStart) {
  if (n.Excluded || (n.Root && T.ExcludedCount())) return;
  const uint32_t bound = best >= n.Beta ? BoundLower : best > alphaAtStart ? BoundExact : BoundUpper;
  TT.StoreAgeing(Pos, bestMove, ScoreToTable(best, n.Ply), n.Depth, bound);
}

// The node's moves in order, each pruned, extended, made and searched, until one reaches beta.
// Then the histories learn from the cut and the table from the result.
int StrongSearch::SearchMoves(Node& n, StrongPly& ss) {
  const int ply = n.Ply, side = Pos.SideToMove;
  ScoredMove* const begin = ListTop;
  if (begin + MaxMoves > T.MoveStack + MoveStackSize) return n.InCheck ? 0 : Evaluate();
  const ListGuard guard(ListTop, begin, begin);
  SaveUndoState(Pos, ss.Undo);

  const bool rootFilter = n.Root && (T.Limits.RootMoveCount || T.ExcludedCount());
  MovePicker picker(Pos, S, ply, NoContinuation, ss.Check, begin, S.Keys + (begin - T.MoveStack), n.HashMove,
                    TableMoveFirst(n, ss), ListTop, rootFilter ? RootMoveFilter{&T, AllowedAtRoot} : RootMoveFilter{});

  Tried tried;
  int best = NoScore, legal = 0;
  Move bestMove = 0;
  const int alphaAtStart = n.Alpha;
  bool skipQuiets = false;
  const int16_t* c1 = ply >= 1 ? S.Stack[ply - 1].Continuation : NoContinuation;
  const int16_t* c2 = ply >= 2 ? S.Stack[ply - 2].Continuation : NoContinuation;

  MoveFacts f;
  while ((f.M = picker.Next())) {
    const Move m = f.M;
    if (m == n.Excluded) continue;
    ReadFacts(f, picker, c1, c2);
    if (!n.Root && best > -MateBound && PrunesMove(n, f, legal, skipQuiets)) continue;

    int extension = 0;
    if (SingularCandidate(n, m))
      if (const auto score = SingularExtension(n, ss, m, extension)) return *score;
    if (!MakeIfLegal(ss, m, f.Piece, side)) continue;
    ++legal;
    if (n.Root) ShowRootMove(legal, m);
    // A check extends by a ply where the singular test did not already decide.
    if (f.GivesCheck && extension == 0) extension = 1;
    S.Stack[ply + 1].DoubleExtensions = extension == 2 ? ss.DoubleExtensions + 1 : ss.DoubleExtensions;
    const int v = SearchMadeMove(n, f, legal, n.Depth - 1 + extension);
    UnmakeMove(Pos, m, ss.Undo);
    if (Stop) return 0;

    if (v > best) {
      best = v;
      if (n.Root && (legal == 1 || v > n.Alpha)) {
        RootBest = m;
        RootBestScore = v;
      }
      if (v > n.Alpha) {
        bestMove = m;
        if (n.PvNode) UpdatePv(ply, m);
        if (v >= n.Beta) break;
        n.Alpha = v;
      }
    }
    tried.Add(m, f.Quiet);
  }

  if (legal == 0) {
    if (n.Excluded) return n.Alpha;
    return n.InCheck ? ply - MateScore : 0;
  }
  if (best >= n.Beta) UpdateHistoriesAtCut(n, bestMove, tried);
  StoreResult(n, best, bestMove, alphaAtStart);
  return best;
}

// At a cut: the move that cut gains in its history (quiet moves also become killer and counter
// move), and the moves tried before it lose; captures tried before it lose even when a quiet
// move cut.
void StrongSearch::UpdateHistoriesAtCut(const Node& n, Move bestMove, Tried& tried) {
  const int bonus = HistoryBonus(n.Depth);
  if (IsQuietMove(bestMove)) {
    tried.Add(bestMove, true);
    UpdateQuietStats(n.Ply, bestMove, n.Depth, tried.Quiets, tried.QuietCount);
  } else {
    UpdateHistory(CaptureHistoryOf(bestMove), bonus);
  }
  for (int i = 0; i < tried.CaptureCount; ++i) UpdateHistory(CaptureHistoryOf(tried.Captures[i]), -bonus);
}

// Keeps the root's line just searched: its principal variation, or the best move alone when the
// search had no line to give (cut short before one was found).
void StrongSearch::KeepLine(StrongState::Line& line, int score) const {
  int n = S.PvLength[0];
  if (n > MaxPvLength) n = MaxPvLength;
  for (int i = 0; i < n; ++i) line.Pv[i] = S.Pv[0][i];
  line.PvLength = n;
  if ((n == 0 || line.Pv[0] != RootBest) && RootBest) {
    line.Pv[0] = RootBest;
    line.PvLength = 1;
  }
  line.Score = score;
}

// A search at a chosen strength chooses among the lines of the last completed iteration.
void StrongSearch::KeepCandidates(int lines) const {
  const int n = lines < Worker::MaxCandidates ? lines : Worker::MaxCandidates;
  for (int k = 0; k < n; ++k) {
    const StrongState::Line& line = S.Lines[k];
    T.Candidates[k] = {line.Pv[0], line.PvLength > 1 ? line.Pv[1] : Move(0), line.Score};
  }
  T.CandidateCount = n;
}

void StrongSearch::ReportLine(int depth, const StrongState::Line& line, int number) {
  if (!T.IsMain() || !T.Control->Reporting()) return;
  SearchInfo info;
  info.Depth = depth;
  info.Score = line.Score;
  info.Nodes = T.TotalNodes();
  for (int i = 0; i < line.PvLength; ++i) info.Pv[i] = line.Pv[i];
  info.PvLength = line.PvLength;
  T.Report(info, number);
}

int StrongSearch::AspirationSearch(int depth, int lastScore) {
  const bool main = T.IsMain();
  int alpha = -MateScore, beta = MateScore;
  int delta = AspirationDelta;
  if (depth >= AspirationDepth) {
    alpha = lastScore - delta > -MateScore ? lastScore - delta : -MateScore;
    beta = lastScore + delta < MateScore ? lastScore + delta : MateScore;
  }
  int score;
  for (;;) {
    S.Stack[0].Excluded = 0;
    S.Stack[0].DoubleExtensions = 0;
    score = Search(alpha, beta, depth, 0, false);
    if (Stop) break;
    if (score <= alpha) {
      if (main) T.Control->RootFail.store(-1, std::memory_order_relaxed);
      beta = (alpha + beta) / 2;
      alpha = score - delta > -MateScore ? score - delta : -MateScore;
    } else if (score >= beta) {
      if (main) T.Control->RootFail.store(1, std::memory_order_relaxed);
      beta = score + delta < MateScore ? score + delta : MateScore;
    } else {
      break;
    }
    delta = delta * AspirationWidenPercent / 100;
  }
  if (main) T.Control->RootFail.store(0, std::memory_order_relaxed);
  return score;
}

// The iteration's best line in the log.
void StrongSearch::LogIteration(int depth, const StrongState::Line& best) const {
  char text[256];
  int len = std::snprintf(text, sizeof text, "-S: %d:\t%d\t", depth, best.Score);
  for (int i = 0; i < best.PvLength && len < int(sizeof text) - 8; ++i) {
    MoveToText(text + len, best.Pv[i]);
    len += int(std::strlen(text + len));
    text[len++] = ' ';
    text[len] = 0;
  }
  LogLine(text);
}

// Time: no new iteration once the soft limit, stretched while the best move keeps changing and
// shrunk while it stays (stableIterations in a row), has passed. None while pondering.
bool StrongSearch::SoftLimitPassed(int stableIterations) const {
  const uint32_t soft = T.Control->SoftMs.load(std::memory_order_relaxed);
  if (!soft || T.Control->Pondering.load(std::memory_order_relaxed)) return false;
  const int percent = StabilityPercent[stableIterations < StabilitySteps - 1 ? stableIterations : StabilitySteps - 1];
  const uint32_t spent = ElapsedMs() - T.Control->SoftStartMs.load(std::memory_order_relaxed);
  return uint64_t(spent) * 100 >= uint64_t(soft) * uint64_t(percent);
}

// The legal root moves the search may choose from, into legal; how many. None: the game has
// ended here, and the root list says how.
int StrongSearch::RootMoves(Move* legal) {
  int count = 0;
  for (int i = 0, n = LegalMoves(Pos, legal); i < n; ++i)
    if (IsRootMoveAllowed(legal[i])) legal[count++] = legal[i];
  if (count == 0)
    T.RootList()[0] = S.Stack[0].Check.Checkers ? MakeScored(ResultMate, -MateScore) : MakeScored(ResultStalemate, 0);
  return count;
}

Move StrongSearch::Run() {
  Move legal[MaxMoves];
  const int legalCount = RootMoves(legal);
  if (legalCount == 0) return MoveOf(T.RootList()[0]);
  const Move firstLegal = legal[0];
  const bool main = T.IsMain();
  if (main) T.Control->Progress.MoveCount.store(uint32_t(legalCount), std::memory_order_relaxed);

  // Several lines: each iteration searches the root once per line, leaving out the moves of the
  // lines found before; the lines are then shown best first and the best is the answer.
  const int lines = T.Limits.MultiPv < legalCount ? T.Limits.MultiPv : legalCount;
  for (int k = 0; k < lines; ++k) S.Lines[k].Score = 0;
  RootBest = 0;
  ListTop = T.MoveStack;
  Move answer = firstLegal;
  int answerScore = 0;
  const int lastDepth = int(T.Limits.Depth) < MaxPly - 1 ? int(T.Limits.Depth) : MaxPly - 1;
  // Soft time: how often the best move has stayed the same.
  int stableIterations = 0;
  Move previousBest = 0;
  for (int depth = 1; depth <= (lastDepth > 1 ? lastDepth : 1); ++depth) {
    RootDepth = depth;
    if (main) T.Control->Progress.Depth.store(uint32_t(depth), std::memory_order_relaxed);
    for (int k = 0; k < lines; ++k) {
      StrongState::Line& line = S.Lines[k];
      T.SetExcludedCount(k);
      // The line's move of the last iteration goes first, unless an earlier line took it.
      if (lines > 1) RootBest = depth > 1 && IsRootMoveAllowed(line.Pv[0]) ? line.Pv[0] : 0;
      const int score = AspirationSearch(depth, line.Score);
      if (k == 0 && RootBest) {
        answer = RootBest;
        answerScore = Stop ? RootBestScore : score;
      }
      if (Stop) break;
      KeepLine(line, score);
      T.Exclude(line.Pv[0]);
    }
    T.SetExcludedCount(0);
    if (Stop) break;
    CompletedDepth = depth;
    if (lines > 1) {
      std::stable_sort(S.Lines, S.Lines + lines,
                       [](const StrongState::Line& a, const StrongState::Line& b) { return a.Score > b.Score; });
      answer = S.Lines[0].Pv[0];
      answerScore = S.Lines[0].Score;
    }
    for (int k = 0; k < lines; ++k) ReportLine(depth, S.Lines[k], k + 1);
    if (T.Limits.Level.Elo) KeepCandidates(lines);
    const StrongState::Line& best = S.Lines[0];
    if (main) LogIteration(depth, best);
    if (best.Score >= MateScore - depth || best.Score <= depth - MateScore) break;
    stableIterations = answer == previousBest ? stableIterations + 1 : 0;
    previousBest = answer;
    if (depth >= FirstIterationDepth && SoftLimitPassed(stableIterations)) break;
  }
  T.RootList()[0] = MakeScored(answer, answerScore);
  return answer;
}

void MakeStrongTables(Worker& worker) {
  if (worker.Strong) return;
  StrongStateDeleter owner{AllocateZeroed(sizeof(StrongState))};
  void* place = owner.Memory.Address ? owner.Memory.Address : ::operator new(sizeof(StrongState));
  worker.Strong = std::unique_ptr<StrongState, StrongStateDeleter>(new (place) StrongState(), owner);
  worker.Strong->Clear();
}

Move ThinkStrong(Worker& worker) {
  MakeStrongTables(worker);
  Position& Pos = worker.Pos;
  worker.ForgetLastLine();
  worker.SetExcludedCount(0);
  const bool main = worker.IsMain();
  worker.ResetNodes();
  worker.StartNodeBudget();
  SearchControl& control = *worker.Control;
  if (main) control.Progress.Nodes.store(0, std::memory_order_relaxed);
  if (const Move draw = DetectDraw(Pos, 2)) {
    worker.RootList()[0] = MakeScored(draw, 0);
    return draw;
  }
  // A new generation for every search (the main thread's); 0 marks book entries, so it is
  // skipped.
  if (main) worker.TT->NewGeneration();
  StrongState& state = *worker.Strong;
  ComputeCheckInfo(Pos, state.Stack[0].Check);
  for (StrongPly& p : state.Stack) {
    p.Excluded = 0;
    p.CurrentMove = 0;
    p.Continuation = nullptr;
    p.StaticEval = NoScore;
    p.DoubleExtensions = 0;
  }
  if (main) {
    char text[1024 + 64];
    char* p = text + std::snprintf(text, 64, "-FEN:\t");
    PositionToFen(Pos, p);
    LogLine(text);
  }
  StrongSearch search(worker, state);
  const Move best = search.Run();
  if (main) control.Progress.Nodes.store(worker.TotalNodes(), std::memory_order_relaxed);
  return best;
}
