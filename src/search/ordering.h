// Move ordering shared by the three searches: the node probe, re-scoring of the hash move and
// the killers, lazy selection of the next move, killer and history updates. Everything here
// runs at every node, so it is inline and allocation-free.
#pragma once
#include <utility>

#include "movegen/movegen.h"
#include "movegen/scores.h"
#include "search/search.h"
#include "search/tt.h"

// Every node's list holds at most MaxMoves entries (the generators' contract), so the keys of
// a node and the lists of the deepest path always fit.
static_assert(OrderKeysSize >= MaxMoves);
static_assert(MoveStackSize >= PlyRecordCount * MaxMoves);

// The history counters are kept by the move's from and to squares (its low 12 bits).
constexpr Move HistoryIndexBits = 0xfff;
constexpr int HistorySize = HistoryIndexBits + 1;

// Node probe of the quiescence and alpha-beta searches. Returns true when the table ends the
// node, with its score in score; otherwise it may narrow alpha or beta. Always sets TTDepth and
// HashMove. Book entries (generation 0) carry no search result, so they never cut a node off
// or narrow its window; their move still serves as the hash move.
inline bool ProbeNode(const Position& pos, PlyRecord& r, int depth, int& alpha, int& beta, int& score) {
  const TTSlot* slot = ProbeTT(pos);
  if (!slot) {
    r.TTDepth = 0;
    r.HashMove = 0;
    return false;
  }
  const int slotDepth = SlotDepth(*slot);
  r.TTDepth = uint8_t(slotDepth);
  if (slotDepth >= depth && SlotGeneration(*slot) != 0) {
    const int s = SlotScore(*slot);
    r.TTScore = int16_t(s);
    switch (SlotBound(*slot)) {
      case BoundExact:
        score = s;
        return true;
      case BoundLower:
        if (s >= beta) {
          score = s;
          return true;
        }
        if (s > alpha) alpha = s;
        break;
      default:  // BoundUpper
        if (s <= alpha) {
          score = s;
          return true;
        }
        if (s < beta) beta = s;
        break;
    }
  }
  r.HashMove = SlotMove(*slot);
  return false;
}

// Re-scoring before a node's first move: the hash move first, then the killers. Quiescence
// lifts the killers above their capture scores; the other searches place them just above the
// boundary between the promising moves and the rest.
inline void RescoreQuiesce(const PlyRecord& r, ScoredMove* begin, ScoredMove* end) {
  const Move hash = r.HashMove, k1 = r.Killer1, k2 = r.Killer2;
  for (ScoredMove* p = begin; p < end; ++p) {
    const Move m = MoveOf(*p);
    if (m == hash)
      *p = MakeScored(m, HashMoveScore);
    else if (m == k1)
      *p = MakeScored(m, ScoreOf(*p) + QuiesceKiller1Bonus);
    else if (m == k2)
      *p = MakeScored(m, ScoreOf(*p) + QuiesceKiller2Bonus);
  }
}

inline void RescoreAlphaBeta(const PlyRecord& r, ScoredMove* begin, ScoredMove* end) {
  const Move hash = r.HashMove, k1 = r.Killer1, k2 = r.Killer2;
  for (ScoredMove* p = begin; p < end; ++p) {
    const Move m = MoveOf(*p);
    if (m == hash)
      *p = MakeScored(m, HashMoveScore);
    else if (m == k1)
      *p = MakeScored(m, Killer1Score);
    else if (m == k2)
      *p = MakeScored(m, Killer2Score);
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
