// A worker: one search thread's position and everything its searches write but the table. Both
// styles run on it: it holds what they share (the position, the limits, the move stack, the pawn
// cache, the node count and budget, the root-move filter, the reports) and each style's own part
// (the classic search's ply records and history; the strong search's tables, made by the pool
// when the style is set to Strong, or on a lone worker's first strong search). Large (a few MB):
// made once and kept. The main worker (0) reports, logs and answers; a helper (Lazy SMP)
// searches the same root beside it, sharing only the table, and stops when its control says so
// at once.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/platform.h"
#include "eval/classic_eval.h"
#include "search/classic_search.h"
#include "search/search.h"

class ThreadPool;
// The strong search's own tables (history, continuation history, counter moves, its stack,
// evaluation cache); see search/strong_search.h.
struct StrongState;
// Its memory comes from the system as the worker's own does (huge pages).
struct StrongStateDeleter {
  ZeroedMemory Memory;
  void operator()(StrongState* state);
};

class Worker {
 public:
  Worker() : Classic(*this, Pos) {}
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  Position Pos;
  SearchLimits Limits;
  // 0 for the main worker, 1.. for helpers.
  int Index = 0;
  // The pool the worker searches in, whose nodes count together (nullptr: a worker of its own).
  const ThreadPool* Pool = nullptr;
  // The transposition table it searches with, shared with the other workers of its pool.
  TranspositionTable* TT = nullptr;
  // The stop, reports and progress of its searches: the pool's, or its own.
  SearchControl* Control = &OwnControl;
  SearchControl OwnControl;

  // Searches Pos within Limits, in the style they name, until it is done or stopped; the answer
  // is RootList()[0] (the best move and its score, or a result marker when the game is over).
  Move Think();
  bool IsMain() const { return Index == 0; }
  ScoredMove* RootList() { return MoveStack; }
  // Nodes visited by this worker in its last search; with the other workers of its pool.
  uint64_t Nodes() const { return NodeCount.load(std::memory_order_relaxed); }
  uint64_t TotalNodes() const;
  // A search about to start counts from nothing (before its thread has begun).
  void ResetNodes() { NodeCount.store(0, std::memory_order_relaxed); }
  void CountNode() { NodeCount.store(NodeCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
  // The node budget (the search's own and the cap on every search) is the main worker's to
  // keep: started with its search, looked at whenever the count reaches the next checkpoint,
  // where a spent budget stops every worker at once.
  void StartNodeBudget();
  bool NodeCheckDue() const { return Nodes() >= NodeCheck; }
  void CheckNodeBudget();

  // Root moves: those the front end allows ("searchmoves"; none named: all), less those a
  // search showing several lines has already found in this iteration.
  bool IsAllowedRootMove(Move move) const;
  bool IsExcluded(Move move) const;
  int ExcludedCount() const { return ExcludedCount_; }
  void Exclude(Move move) { Excluded_[ExcludedCount_++] = move; }
  void SetExcludedCount(int count) { ExcludedCount_ = count; }

  // Hands the report of line number `line` (1: the best) to the control's reporter; the best
  // line's start is kept for the expected reply.
  void Report(SearchInfo& info, int line);
  // The first two moves of the best line the search reported last (0 where it had none).
  const Move* LastLine() const { return LastLine_; }
  void ForgetLastLine() { LastLine_[0] = LastLine_[1] = 0; }
  // The line the engine plays after all: a search at a chosen strength may play another root
  // move than its best line's, and the reply expected is that move's.
  void SetLastLine(Move first, Move reply) { LastLine_[0] = first, LastLine_[1] = reply; }

  // The root's candidate moves after the last completed iteration of a search at a chosen
  // strength, best first: each with its score and the reply its line expects.
  struct Candidate {
    Move First;
    Move Reply;
    int Score;
  };
  static constexpr int MaxCandidates = 8;
  // The node budget of a search at a chosen strength is spent: it stops by itself, and the
  // pool's stop stays for the one who started the search.
  bool LevelBudgetSpent = false;
  Candidate Candidates[MaxCandidates];
  int CandidateCount = 0;

  // A new game: every table of both styles cleared, the pawn cache too.
  void Clear();
  // After a game move: the history counters start again.
  void ClearMoveHistory() { Classic.ClearMoveHistory(); }

  // The move lists of the path: every node's list starts where its parent's ends.
  ScoredMove MoveStack[MoveStackSize];
  PawnCache Pawns;
  // Each style's own part.
  ClassicSearch Classic;
  std::unique_ptr<StrongState, StrongStateDeleter> Strong;

 private:
  std::atomic<uint64_t> NodeCount{0};
  // The node count at which the budget is looked at next.
  uint64_t NodeCheck = NoNodeLimit;
  int ExcludedCount_ = 0;
  Move Excluded_[MaxMoves];
  Move LastLine_[2] = {};
};
