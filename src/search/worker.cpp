// The worker: what both styles share (the node count and budget, the root-move filter, the
// reports) and the choice of style for each search.
#include "search/worker.h"

#include "search/level.h"
#include "search/strong_search.h"
#include "search/threads.h"

void SearchControl::Begin(uint32_t nowMs) {
  Stop.store(NoStop, std::memory_order_relaxed);
  RootFail.store(0, std::memory_order_relaxed);
  Progress.StartMs.store(nowMs, std::memory_order_relaxed);
  Progress.Depth.store(0, std::memory_order_relaxed);
  Progress.MovesSearched.store(0, std::memory_order_relaxed);
  Progress.MoveCount.store(0, std::memory_order_relaxed);
  Progress.CurrentMove.store(0, std::memory_order_relaxed);
  Progress.Nodes.store(0, std::memory_order_relaxed);
}

// The node budget (the search's own and the cap on every search) is the main thread's to keep.
// Alone it looks at its count exactly at the budget; with helpers beside it, at checkpoints a
// little apart, adding up every thread's nodes.
void Worker::StartNodeBudget() {
  NodeCheck = NoNodeLimit;
  if (!IsMain()) return;
  const uint64_t cap = Control->NodeCap;
  const uint64_t budget = Limits.Nodes < cap ? Limits.Nodes : cap;
  if (budget == NoNodeLimit) return;
  // A search at a chosen strength runs alone, on a budget small enough that it must be kept
  // exactly.
  NodeCheck = Pool && Pool->Count() > 1 && !Limits.Level.Elo ? (budget < NodeCheckInterval ? budget : NodeCheckInterval) : budget;
}

void Worker::CheckNodeBudget() {
  const uint64_t cap = Control->NodeCap;
  const uint64_t budget = Limits.Nodes < cap ? Limits.Nodes : cap;
  const uint64_t total = TotalNodes();
  if (total >= budget) {
    // A level's budget stops its own search only: the one who started it still decides when
    // the move is played (the level may hold it back a moment, or ponder on).
    if (Limits.Level.Elo && Limits.Nodes == budget) LevelBudgetSpent = true;
    else Control->Stop.store(StopAtOnce, std::memory_order_relaxed);
    NodeCheck = NoNodeLimit;
    return;
  }
  const uint64_t left = budget - total;
  NodeCheck = Nodes() + (left < NodeCheckInterval ? left : NodeCheckInterval);
}

bool Worker::IsExcluded(Move move) const {
  for (int i = 0; i < ExcludedCount_; ++i)
    if (Excluded_[i] == move) return true;
  return false;
}

bool Worker::IsAllowedRootMove(Move move) const {
  if (Limits.RootMoveCount == 0) return true;
  for (int i = 0; i < Limits.RootMoveCount; ++i)
    if (Limits.RootMoves[i] == move) return true;
  return false;
}

// Hands the report of line number `line` (1: the best) to the layers above; the best line's
// start is kept for the expected reply.
void Worker::Report(SearchInfo& info, int line) {
  // A search at a chosen strength searches more lines than it shows.
  const int shown = Limits.Level.Elo ? Limits.Level.ShownLines : Limits.MultiPv;
  if (line > shown) return;
  info.RootKey = Pos.HashKey;
  info.MultiPv = shown > 1 ? line : 0;
  if (line == 1) {
    LastLine_[0] = info.PvLength > 0 ? info.Pv[0] : 0;
    LastLine_[1] = info.PvLength > 1 ? info.Pv[1] : 0;
  }
  Control->Report(info);
}

Move Worker::Think() {
  if (Limits.Level.Elo) return ThinkAtLevel(*this);
  if (Limits.Style == SearchStyle::Strong) return ThinkStrong(*this);
  return Classic.Think();
}

uint64_t Worker::TotalNodes() const { return Pool ? Pool->Nodes() : Nodes(); }

void Worker::Clear() {
  Classic.Clear();
  Pawns.Clear();
  if (Strong) Strong->Clear();
}
