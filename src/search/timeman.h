// The time manager: the control (moves per control, increment, a fixed time per move), the
// engine's clock, and from them each move's allotment and time budget, for both styles. The
// allotment shares what the clock holds over the moves still to play in the control, counting
// the increments to come and keeping back, for each of those moves, the time the clock loses
// outside the engine (the move overhead, or more when the clocks show that the front end takes
// more). The classic plan gives the move its allotment and the one who started the search stops
// it there (extra time for a failing root, never past the clock); the strong plan lets the
// search end its own iterations at a soft limit and moves the deadline out to a multiple of the
// allotment.
#pragma once
#include <cstdint>

#include "search/search.h"

// Moves per control when a level gives none (an incremental or sudden-death control).
constexpr uint32_t DefaultMovesPerControl = 40;
// No allotment is longer than this, whatever the clock and the increment say.
constexpr uint32_t MaxMoveTimeMs = 60 * 60 * 1000;
// No limit on the engine's next move yet (no clock has arrived since the game began).
constexpr uint32_t NoClockLimit = NoTimeLimit;
// The shortest allotment and fixed move time.
constexpr uint32_t MinimumMoveMs = 10;
// The time kept back from every move for what the engine's clock does not see: the move's way
// out through the pipe and the front end, and a busy machine's late wake-up after the deadline.
// The engine itself answers within a few milliseconds of its deadline; the default leaves room
// for a loaded machine and a front end that relays the move, for 5% of a one-second move.
constexpr uint32_t DefaultMoveOverheadMs = 50;
constexpr uint32_t MaxMoveOverheadMs = 5000;

class TimeManager {
 public:
  // The control and the clock back to their start: 40 moves, no increment, no clock.
  void Reset() { *this = TimeManager(); }

  // "level": moves per control, counted from the start of the game (0: the whole game, planned
  // as DefaultMovesPerControl; negative: unchanged) and the increment; a fixed move time ends.
  void SetLevel(int64_t movesPerControl, uint32_t incrementMs);
  // UCI's "movestogo": the moves to play from this one until the clock is filled up again (0:
  // the whole game), and the increment; a fixed move time ends.
  void SetMovesToGo(int64_t movesToGo, uint32_t incrementMs);
  // The engine's remaining clock in milliseconds (negative: already out of time): the next
  // move's allotment and the clock's limit for it.
  void SetClock(int64_t clockMs);
  // The moves the engine's side has made since the game began: where the engine stands in a
  // control counted from the start of the game. A new count shares the clock again.
  void SetMovesMade(uint32_t moves);
  // The engine played a searched move spentMs after its clock began. The next clock shows what
  // the move cost outside the engine: the front end's and the pipes' delay.
  void MovePlayed(uint32_t spentMs);
  // The engine's last move was not searched on a clock it knew: the next clock shows nothing.
  void ForgetLastMove() { LastMove_.Known = false; }
  // The time kept back from every move ("Move Overhead"), at most MaxMoveOverheadMs.
  void SetMoveOverhead(uint32_t ms);
  // "st": every move gets ms milliseconds instead of the clock's allotment, until the next level.
  void SetFixedMoveTime(uint32_t ms);
  // The allotment of the engine's next move, set directly.
  void SetMoveTime(uint64_t ms);
  // The last clock says nothing about the next move (a new game, a search without a clock).
  void ForgetClock() {
    ClockLimitMs_ = NoClockLimit;
    ClockKnown_ = false;
    LastMove_.Known = false;
  }
  // A book move was played: the first searched move after the book gets extra time.
  void BookMovePlayed() { BookMovePlayed_ = true; }
  // The out-of-book bonus is due at the next move out of book.
  bool BookBonusDue() const { return BookMovePlayed_; }
  // The book's last move lapses: no out-of-book bonus is due.
  void ForgetBookBonus() { BookMovePlayed_ = false; }
  // The book has no move: the first searched move after it gets three allotments, at most a
  // tenth of the whole control and never more than the clock holds.
  void LeaveBook();

  uint32_t MovesPerControl() const { return MovesPerControl_; }
  // The moves to play in the control, this one included.
  uint32_t MovesToGo() const;
  uint32_t IncrementMs() const { return IncrementMs_; }
  uint32_t MoveTimeMs() const { return MoveTimeMs_; }
  uint32_t FixedMoveTimeMs() const { return FixedMoveTimeMs_; }
  // The longest the engine's next move may take, all extra time included, without running out
  // of clock: the remaining clock less a reserve. NoClockLimit until a clock arrives.
  uint32_t ClockLimitMs() const { return ClockLimitMs_; }
  // The time kept back from every move: the move overhead (see DefaultMoveOverheadMs), or the
  // delay the clocks have shown when that is longer.
  uint32_t MoveOverheadMs() const { return MoveOverheadMs_ > LagMs_ ? MoveOverheadMs_ : LagMs_; }
  // The delay outside the engine the clocks have shown lately (0: none seen).
  uint32_t LagMs() const { return LagMs_; }
  // The longest the move may take from when its clock began: the clock's limit or the fixed
  // move time, whichever is shorter, less the move overhead (NoClockLimit: none).
  uint32_t HardLimitMs() const;

  // The budget of a move of the given style whose clock began at startMs, planned at nowMs
  // (later than startMs after pondering): the soft limit the search keeps itself and the end of
  // the allotment, where the search is stopped. Untimed: no soft limit, the allotment alone.
  // Every limit of the plan ends the move overhead early.
  TimeBudget Plan(SearchStyle style, bool timed, uint32_t startMs, uint32_t nowMs) const;
  // Whether a search failing at the root at the end of its allotment gets extra time (not after
  // a short allotment, nor with a fixed move time), and how much, spentMs after its clock began.
  bool ExtraTimeDue() const;
  uint32_t ExtraTimeMs(uint32_t spentMs) const;

 private:
  // ms less the move overhead, at least the shortest move (unless ms is shorter still).
  uint32_t LessOverhead(uint32_t ms) const;
  // The allotment and the clock's limit from the last clock, the control and the moves made.
  void Allot();
  // What the last move cost the clock beyond the engine's own time, read from the new clock.
  void ReadLag(int64_t clockMs);

  // The engine's move that the next clock will show: the clock before it and its time.
  struct PlayedMove {
    bool Known = false;
    int64_t ClockMs = 0;
    uint32_t SpentMs = 0;
  };

  uint32_t MovesPerControl_ = DefaultMovesPerControl;
  // The control names its moves (not the whole game), counted from the start of the game or,
  // with UCI's "movestogo", from this move.
  bool ControlHasMoves_ = true;
  bool CountsFromGameStart_ = true;
  uint32_t MovesMade_ = 0;
  uint32_t IncrementMs_ = 0;
  bool ClockKnown_ = false;
  int64_t ClockMs_ = 0;  // whole centiseconds, in milliseconds; negative: out of time
  PlayedMove LastMove_;
  uint32_t LagMs_ = 0;
  uint32_t MoveTimeMs_ = 0;
  uint32_t ClockLimitMs_ = NoClockLimit;
  uint32_t FixedMoveTimeMs_ = 0;
  bool BookMovePlayed_ = false;
  uint32_t MoveOverheadMs_ = DefaultMoveOverheadMs;
};
