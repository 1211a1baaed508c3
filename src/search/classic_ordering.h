// Move ordering shared by the three searches: the node probe, re-scoring of the hash move and
// the killers, lazy selection of the next move, killer and history updates. Everything here
// runs at every node, so it is inline and allocation-free.
#pragma once
#include <utility>

#include "movegen/movegen.h"
#include "movegen/scores.h"
#include "search/classic_search.h"
#include "search/search.h"
#include "search/tt.h"
#include "search/worker.h"

// Every node's list holds at most MaxMoves entries (the generators' contract), so the keys of
// a node and the lists of the deepest path always fit.
static_assert(OrderKeysSize >= MaxMoves);
static_assert(MoveStackSize >= PlyRecordCount * MaxMoves);

// The history counters are kept by the move's from and to squares.
constexpr Move HistoryIndexBits = FromToMask;
constexpr int HistorySize = HistoryIndexBits + 1;

// The table probe of every node, slot being the position's entry (nullptr when none). Returns
// true when the table ends the node, with its score in score; otherwise it may narrow alpha or
// beta. Always sets TTDepth and HashMove. Book entries (generation 0) carry no search result,
// so they never cut a node off or narrow its window; their move still serves as the hash move.
// The root must produce its move: a mate score found in the table never ends its iteration
// (the hash move of the previous iteration stays), and its window is left alone while a failed
// iteration is searched again (rootFailing).
template <bool Root>
inline bool ProbeNode(PlyRecord& r, const TTSlot* slot, int depth, int& alpha, int& beta, int& score,
                      bool rootFailing = false) {
  if (!slot) {
    r.TTDepth = 0;
    r.HashMove = 0;
    return false;
  }
  const uint32_t info = SlotInfo(*slot);
  const int slotDepth = InfoDepth(info);
  r.TTDepth = uint8_t(slotDepth);
  if (slotDepth >= depth && InfoGeneration(info) != 0) {
    const int s = InfoScore(info);
    r.TTScore = int16_t(s);
    const uint32_t bound = InfoBound(info);
    if (bound == BoundExact || (bound == BoundLower && s >= beta) || (bound == BoundUpper && s <= alpha)) {
      if (Root && s >= MateThreshold) return false;
      score = s;
      return true;
    }
    const bool narrow = !Root || !rootFailing;
    if (bound == BoundLower) {
      if (s > alpha && narrow) alpha = s;
    } else if (s < beta && narrow) {
      beta = s;
    }
  }
  r.HashMove = SlotMove(*slot);
  return false;
}

// Re-scoring before a node's first move: the hash move first, then the killers. Quiescence
// lifts the killers above their capture scores; the other searches place them just above the
// boundary between the promising moves and the rest.
template <bool Quiescence>
inline void Rescore(const PlyRecord& r, ScoredMove* begin, ScoredMove* end) {
  const Move hash = r.HashMove, k1 = r.Killer1, k2 = r.Killer2;
  for (ScoredMove* p = begin; p < end; ++p) {
    const Move m = MoveOf(*p);
    if (m == hash)
      *p = MakeScored(m, HashMoveScore);
    else if (m == k1)
      *p = MakeScored(m, Quiescence ? ScoreOf(*p) + QuiesceKiller1Bonus : Killer1Score);
    else if (m == k2)
      *p = MakeScored(m, Quiescence ? ScoreOf(*p) + QuiesceKiller2Bonus : Killer2Score);
  }
}

// Single-phase pick: the entry with the greatest score from cursor on moves to the cursor;
// among equal scores the earliest wins.
inline void PickNextMove(ScoredMove* cursor, ScoredMove* end) {
  ScoredMove* best = cursor;
  int bestScore = ScoreOf(*cursor);
  for (ScoredMove* p = cursor + 1; p < end; ++p)
    if (ScoreOf(*p) > bestScore) {
      bestScore = ScoreOf(*p);
      best = p;
    }
  std::swap(*best, *cursor);
}

// Two-phase pick of the alpha-beta and root searches. Phase 1 picks by score while the best
// remaining entry scores PromisingFloor or more; the first pick below that switches the node to
// phase 2, which orders the rest by history counter plus generator score, with keys computed
// once in OrderKeys (indexed by the entry's place in the node's list).
struct TwoPhasePicker {
  ScoredMove* Begin;
  bool HistoryPhase = false;

  explicit TwoPhasePicker(ScoredMove* begin) : Begin(begin) {}

  // history: the side to move's counters.
  void Pick(PlyRecord& r, const uint32_t* history) {
    ScoredMove* const cursor = r.ListCursor;
    ScoredMove* const end = r.ListEnd;
    uint32_t* const keys = r.OrderKeys;
    if (!HistoryPhase) {
      PickNextMove(cursor, end);
      if (ScoreOf(*cursor) >= PromisingFloor) return;
      HistoryPhase = true;
      for (ScoredMove* p = cursor; p < end; ++p)
        keys[p - Begin] = history[MoveOf(*p) & HistoryIndexBits] + uint32_t(HistoryKeyOffset + ScoreOf(*p));
    }
    const int first = int(cursor - Begin), last = int(end - Begin);
    int best = first;
    uint32_t bestKey = keys[first];
    for (int i = first + 1; i < last; ++i)
      if (keys[i] > bestKey) {
        bestKey = keys[i];
        best = i;
      }
    std::swap(Begin[best], Begin[first]);
    std::swap(keys[best], keys[first]);
  }
};

// Killer update on a beta cut-off.
inline void UpdateKillers(PlyRecord& r, Move m) {
  if (m != r.Killer1) {
    r.Killer2 = r.Killer1;
    r.Killer1 = m;
  }
}

// Alpha-beta and root searches remember only quiet moves and castling as killers.
inline bool IsKillerKind(Move m) {
  const int kind = MoveKindOf(m);
  return kind == KindQuiet || kind >= KindBlackShortCastle;
}

// The node budget is looked at whenever the count reaches its checkpoint; the first iteration
// always completes unless the stop is one at once.
inline bool ClassicSearch::StopRequested(Worker& worker) const {
  if (worker.NodeCheckDue()) worker.CheckNodeBudget();
  const uint8_t stop = worker.Control->Stop.load(std::memory_order_relaxed);
  return stop == StopAtOnce || (stop != NoStop && IterationDepth > FirstIterationDepth);
}
