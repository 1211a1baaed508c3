// The strong search's move order. Every move of a node gets a key once, when the node's moves
// are generated, and the moves come out greatest key first, in bands (strong_search.h):
//   the table move                  HashMoveKey; in the main search tried before any generation
//   captures that do not lose       GoodCaptureBand + CaptureValueWeight * value + capture history
//   (and queen promotions)
//   the killers, the counter move   FirstKillerKey, SecondKillerKey, CounterMoveKey
//   quiet moves                     history plus both continuation histories
//   captures that lose              BadCaptureBand + CaptureValueWeight * value + capture history
//   under-promotions                UnderPromotionBand + the generator's score
// Quiescence orders its captures (or evasions) on the same keys, evasions that capture nothing by
// the generator's score.
#pragma once
#include <cstdint>
#include <utility>

#include "movegen/movegen.h"
#include "movegen/scores.h"
#include "search/strong_search.h"

namespace strong {

// The root moves a search may choose, when it may not choose them all.
struct RootMoveFilter {
  const Worker* Thread = nullptr;  // none: every move
  bool (*Allowed)(const Worker& thread, Move m) = nullptr;
};

class MovePicker {
 public:
  // The moves of a node of the main search, the list written from begin on and its keys into
  // keys. When hashFirst, hashMove (known to be generated here) comes first without any
  // generation; the generation follows only when it is asked for the next move, leaves out the
  // root moves rootFilter does not allow, and moves listTop past the node's list.
  MovePicker(const Position& pos, const StrongState& state, int ply, const int16_t* noContinuation,
             const CheckInfo& check, ScoredMove* begin, int32_t* keys, Move hashMove, bool hashFirst,
             ScoredMove*& listTop, RootMoveFilter rootFilter)
      : Pos(pos), State(state), Ply(ply), NoContinuation(noContinuation), Check(&check), Begin(begin),
        End(begin), Cursor(begin), Keys(keys), HashMove(hashMove), HashFirst(hashFirst), ListTop(&listTop),
        RootFilter(rootFilter), Stage(hashFirst ? Stages::TableMove : Stages::Generate) {}

  // The captures of a quiescence node, or its evasions in check, generated and keyed at once.
  MovePicker(const Position& pos, const StrongState& state, int ply, const int16_t* noContinuation,
             const CheckInfo& check, ScoredMove* begin, int32_t* keys, Move hashMove)
      : Pos(pos), State(state), Ply(ply), NoContinuation(noContinuation), Check(&check), Begin(begin),
        End(begin), Cursor(begin), Keys(keys), HashMove(hashMove), Stage(Stages::Ordered) {
    const int kind = check.Checkers ? GenEvasions : GenCaptures;
    End = MoveGenTable[kind + pos.SideToMove](pos, begin, check);
    ScoreMoves(true);
  }

  MovePicker(const MovePicker&) = delete;
  MovePicker& operator=(const MovePicker&) = delete;

  // The next move, 0 when there is none left.
  Move Next() {
    if (Stage == Stages::TableMove) {
      Stage = Stages::Generate;
      LastKey = HashMoveKey;
      return HashMove;
    }
    if (Stage == Stages::Generate) {
      Generate();
      Stage = Stages::Ordered;
    }
    while (Cursor < End) {
      PickBest();
      const Move m = MoveOf(*Cursor);
      LastKey = Keys[Cursor - Begin];
      ++Cursor;
      if (!(HashFirst && m == HashMove)) return m;
    }
    return 0;
  }

  // The key of the move Next gave last.
  int32_t Key() const { return LastKey; }
  // One past the node's list (its start until the list is generated).
  ScoredMove* ListEnd() const { return End; }

 private:
  enum class Stages { TableMove, Generate, Ordered };

  void Generate();
  void ScoreMoves(bool quiescence);

  // Selection: the greatest key from the cursor on changes places with the cursor's entry; among
  // equal keys the first in the list as it now stands wins.
  void PickBest() {
    const long first = Cursor - Begin, last = End - Begin;
    long best = first;
    int32_t bestKey = Keys[first];
    for (long i = first + 1; i < last; ++i)
      if (Keys[i] > bestKey) {
        bestKey = Keys[i];
        best = i;
      }
    std::swap(Begin[best], Begin[first]);
    std::swap(Keys[best], Keys[first]);
  }

  const Position& Pos;
  const StrongState& State;
  const int Ply;
  const int16_t* const NoContinuation;
  const CheckInfo* const Check;
  ScoredMove* const Begin;
  ScoredMove* End;
  ScoredMove* Cursor;
  int32_t* const Keys;
  const Move HashMove;
  const bool HashFirst = false;
  ScoredMove** const ListTop = nullptr;
  const RootMoveFilter RootFilter{};
  Stages Stage;
  int32_t LastKey = 0;
};

}  // namespace strong
