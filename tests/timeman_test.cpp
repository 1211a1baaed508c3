// The time manager: allotments and clock limits from the control and the clock, the extra time
// of a failing root, and the budgets of both styles' plans.
#include <gtest/gtest.h>

#include <cstdint>

#include "search/timeman.h"

namespace {

// The classic plan: the clock less a second in hand and the later moves' overhead, shared over
// the moves of the control, plus the increment; never more than the clock less a second (half of
// a clock under two seconds), nor half the clock with more moves to play. The plan keeps the
// move overhead back from the allotment and from the clock's limit.
TEST(TimeManagerTest, ClassicAllotmentsForEachControl) {
  const struct {
    const char* control;
    int64_t moves;
    uint32_t incrementMs;
    int64_t clockMs;
    uint32_t allotmentMs, clockLimitMs, hardLimitMs, plannedMs;
  } cases[] = {
      {"40 moves in 5 minutes", 40, 0, 300000, 7420, 150000, 149950, 7370},
      {"sudden death with 2 s increment", 0, 2000, 60000, 3470, 30000, 29950, 3420},
      {"a clock under two seconds", 40, 0, 1500, MinimumMoveMs, 750, 700, MinimumMoveMs},
      {"an increment larger than the clock", 0, 5000, 3000, 1500, 1500, 1450, 1450},
      {"one move per control", 1, 0, 10000, 9000, 9000, 8950, 8950},
      {"a clock of a few milliseconds", 40, 0, 5, 0, MinimumMoveMs, MinimumMoveMs, 0},
      {"already out of time", 40, 0, -1, MinimumMoveMs, MinimumMoveMs, MinimumMoveMs, MinimumMoveMs},
      {"out of time with an increment", 40, 500, -1, 500, 500, 450, 450},
      {"days on the clock", 1, 0, int64_t(1) << 40, MaxMoveTimeMs, NoClockLimit - 1, NoClockLimit - 51,
       MaxMoveTimeMs - 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    TimeManager time;
    time.SetLevel(c.moves, c.incrementMs);
    time.SetClock(c.clockMs);
    EXPECT_EQ(time.MoveTimeMs(), c.allotmentMs);
    EXPECT_EQ(time.ClockLimitMs(), c.clockLimitMs);
    EXPECT_EQ(time.HardLimitMs(), c.hardLimitMs);
    EXPECT_EQ(time.Plan(SearchStyle::Classic, true, 0, 0).HardMs, c.plannedMs);
  }
}

// A fixed move time (xboard's "st", UCI's "go movetime") is a limit like the clock's: in either
// style the move is planned to end a fifth of it and the move overhead before it, and before the
// clock's limit when the clock holds less than the fixed time.
TEST(TimeManagerTest, FixedMoveTimeEndsInsideItselfAndTheClock) {
  constexpr int64_t NoClock = -2;
  const struct {
    const char* control;
    uint32_t fixedMs;
    int64_t clockMs;
    uint32_t limitMs;
  } cases[] = {
      {"st 1", 1000, NoClock, 750},
      {"st 2.5 with a minute on the clock", 2500, 60000, 1950},
      {"st 2 with 1 s on the clock", 2000, 1000, 450},  // half the clock
      // A clock that holds the fixed time is the move's own: xboard sends st's time as the clock.
      {"st 1 with xboard's clock of 1 s", 1000, 1000, 750},
      {"st 2 with 2.5 s on the clock", 2000, 2500, 1550},
      {"a fixed time no longer than the overhead", 40, NoClock, MinimumMoveMs},
      {"st 1 already out of time", 1000, -1, MinimumMoveMs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    TimeManager time;
    if (c.clockMs != NoClock) time.SetClock(c.clockMs);
    time.SetFixedMoveTime(c.fixedMs);
    EXPECT_EQ(time.HardLimitMs(), c.limitMs);
    for (const SearchStyle style : {SearchStyle::Classic, SearchStyle::Strong}) {
      const TimeBudget budget = time.Plan(style, true, 100, 100);
      EXPECT_EQ(budget.HardMs, c.limitMs);
      EXPECT_EQ(budget.SoftMs, 0u) << "a fixed move time is kept by the deadline alone";
    }
    EXPECT_FALSE(time.ExtraTimeDue());
  }
}

TEST(TimeManagerTest, FixedMoveTimeHoldsUntilTheNextLevel) {
  TimeManager time;
  time.SetClock(60000);
  time.SetFixedMoveTime(1);  // below the minimum
  EXPECT_EQ(time.FixedMoveTimeMs(), MinimumMoveMs);
  time.SetLevel(40, 0);
  EXPECT_EQ(time.FixedMoveTimeMs(), 0u);
  EXPECT_EQ(time.HardLimitMs(), 29950u);
}

// A failing root gets twice its allotment more, never past the clock; short allotments get none.
TEST(TimeManagerTest, ExtraTimeStaysWithinTheClock) {
  TimeManager time;
  time.SetMoveTime(7000);
  ASSERT_TRUE(time.ExtraTimeDue());
  EXPECT_EQ(time.ExtraTimeMs(7000), 14000u);  // no clock known
  time.SetClock(20000);
  time.SetMoveTime(7000);
  EXPECT_EQ(time.ExtraTimeMs(7000), 2950u);  // the hard limit of 9.95 s less the 7 s spent
  EXPECT_EQ(time.ExtraTimeMs(25000), 0u);
  time.SetMoveTime(6000);
  EXPECT_FALSE(time.ExtraTimeDue());
}

// The strong plan: a soft limit only for a timed move without a fixed time; a deadline past the
// allotment, but within a share of what the clock holds and never before the allotment's end.
TEST(TimeManagerTest, StrongPlanKeepsItsDeadlineWithinTheClock) {
  TimeManager time;
  time.SetMoveTime(1000);
  TimeBudget untimed = time.Plan(SearchStyle::Strong, false, 100, 150);
  EXPECT_EQ(untimed.SoftMs, 0u);
  EXPECT_EQ(untimed.HardMs, 950u);

  const TimeBudget timed = time.Plan(SearchStyle::Strong, true, 100, 150);
  EXPECT_EQ(timed.StartMs, 100u);
  EXPECT_GT(timed.SoftMs, 0u);
  EXPECT_GT(timed.HardMs, 1000u);
  EXPECT_EQ(time.Plan(SearchStyle::Classic, true, 100, 150).SoftMs, 0u) << "the classic search has no soft limit";

  time.SetClock(4000);  // a limit of 2 s: its share is less than the allotment
  time.SetMoveTime(1000);
  EXPECT_EQ(time.Plan(SearchStyle::Strong, true, 0, 0).HardMs, 950u);
  time.SetClock(11000);  // a limit of 5.5 s
  time.SetMoveTime(1000);
  const uint32_t longer = time.Plan(SearchStyle::Strong, true, 0, 0).HardMs;
  EXPECT_GT(longer, 1000u);
  EXPECT_LE(longer, 10000u / 4);
  // Planned late, after pondering past the deadline: the deadline is now.
  EXPECT_EQ(time.Plan(SearchStyle::Strong, true, 0, 9000).HardMs, 9000u);
}

// The move overhead comes off every limit of both plans: the allotment (the strong soft limit),
// the hard limit, a fixed move time and the strong deadline. A limit no longer than the
// overhead leaves the shortest move.
TEST(TimeManagerTest, MoveOverheadComesOffEveryLimit) {
  const struct {
    uint32_t overheadMs;
    uint32_t allotmentMs, hardLimitMs, strongDeadlineMs, fixedMs;
  } cases[] = {
      // 40 moves on a minute's clock: 1470 ms a move less the later moves' overhead, a limit of
      // half the clock, st 2.
      {0, 1470, 30000, 4410, 1600},
      {DefaultMoveOverheadMs, 1370, 29950, 4210, 1550},
      {300, 880, 29700, 3240, 1300},
      {MaxMoveOverheadMs, MinimumMoveMs, 25000, MinimumMoveMs, MinimumMoveMs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.overheadMs);
    TimeManager time;
    time.SetMoveOverhead(c.overheadMs);
    time.SetLevel(40, 0);
    time.SetClock(60000);
    EXPECT_EQ(time.HardLimitMs(), c.hardLimitMs);
    EXPECT_EQ(time.Plan(SearchStyle::Classic, true, 0, 0).HardMs, c.allotmentMs);
    const TimeBudget strong = time.Plan(SearchStyle::Strong, true, 0, 0);
    EXPECT_EQ(strong.SoftMs, c.allotmentMs);
    EXPECT_EQ(strong.HardMs, c.strongDeadlineMs);
    time.SetFixedMoveTime(2000);
    EXPECT_EQ(time.Plan(SearchStyle::Classic, true, 0, 0).HardMs, c.fixedMs);
  }
}

// The clock is shared over the moves still to play in the control: xboard's control counts from
// the start of the game (the moves the engine's side has made), UCI's "movestogo" from this move,
// and a control of the whole game plans over a fixed number of moves.
TEST(TimeManagerTest, ClockIsSharedOverTheMovesLeftInTheControl) {
  const struct {
    const char* control;
    bool movesToGoFromNow;
    int64_t moves;
    uint32_t movesMade;
    uint32_t movesToGo, allotmentMs;
  } cases[] = {
      // 30 s on the clock: a second in hand, and 50 ms for each later move.
      {"the first move of 40", false, 40, 0, 40, 670},
      {"ten moves before the control", false, 40, 30, 10, 2850},
      {"the last move before the control", false, 40, 39, 1, 29000},
      {"the first move of the next control", false, 40, 40, 40, 670},
      {"the whole game in one control", false, 0, 39, DefaultMovesPerControl, 670},
      {"UCI movestogo counts from this move", true, 10, 35, 10, 2850},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    TimeManager time;
    if (c.movesToGoFromNow)
      time.SetMovesToGo(c.moves, 0);
    else
      time.SetLevel(c.moves, 0);
    time.SetClock(30000);
    time.SetMovesMade(c.movesMade);  // the count that arrives after the clock shares it again
    EXPECT_EQ(time.MovesToGo(), c.movesToGo);
    EXPECT_EQ(time.MoveTimeMs(), c.allotmentMs);
  }
}

// What the clocks show beyond the engine's own time is the front end's delay: the plan keeps it
// back like the move overhead, at once, and forgets it slowly. A clock that grew (a new control),
// a book move or a forgotten clock shows nothing.
TEST(TimeManagerTest, DelayReadFromTheClocksIsKeptBack) {
  TimeManager time;
  time.SetLevel(0, 100);
  time.SetClock(10000);
  time.MovePlayed(400);
  time.SetClock(10000 - 400 - 200 + 100);  // 200 ms lost between the engine and the clock
  EXPECT_EQ(time.LagMs(), 200u);
  EXPECT_EQ(time.MoveOverheadMs(), 200u);
  time.MovePlayed(300);
  time.SetClock(9500 - 300 + 100);  // no delay this time
  EXPECT_EQ(time.LagMs(), 150u);
  time.MovePlayed(300);
  time.SetClock(20000);  // a new control
  EXPECT_EQ(time.LagMs(), 150u);
  time.ForgetLastMove();  // a book move
  time.SetClock(19000);
  EXPECT_EQ(time.LagMs(), 150u);
  time.MovePlayed(100);
  time.ForgetClock();
  time.SetClock(10000);
  EXPECT_EQ(time.LagMs(), 150u);
  EXPECT_EQ(time.MoveOverheadMs(), 150u);
  time.SetMoveOverhead(500);
  EXPECT_EQ(time.MoveOverheadMs(), 500u) << "a longer overhead set by the user holds";
}

// Whole games on a simulated clock: every move takes all the time its plan allows (the strong
// deadline, the longest a move can take without a failing root), and the front end's delay,
// unknown to the engine, is longer than the default overhead. The clock never runs out, never
// falls below what the delay needs, and a control of 40 moves is used, not hoarded.
TEST(TimeManagerTest, SimulatedGamesNeverRunOutOfClock) {
  const struct {
    const char* control;
    int64_t moves;
    uint32_t controlMs, incrementMs, delayMs;
    int64_t lowestClockMs;
    int64_t mostLeftAtControlMs;
  } cases[] = {
      {"12 s + 0.1 s", 0, 12000, 100, 80, 300, 0},
      {"2 s + 0.02 s", 0, 2000, 20, 15, 100, 0},
      {"5 min sudden death", 0, 300000, 0, 80, 1000, 0},
      {"40 moves in 15 s", 40, 15000, 0, 80, 500, 3000},
      {"40 moves in 30 s", 40, 30000, 0, 80, 500, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    TimeManager time;
    time.SetLevel(c.moves, c.incrementMs);
    int64_t clock = c.controlMs, lowest = clock;
    for (uint32_t made = 0; made < 120; ++made) {
      time.SetClock(clock);
      time.SetMovesMade(made);
      const uint32_t spent = time.Plan(SearchStyle::Strong, true, 0, 0).HardMs;
      time.MovePlayed(spent);
      clock += int64_t(c.incrementMs) - int64_t(spent) - int64_t(c.delayMs);
      ASSERT_GT(clock, 0) << "out of time at move " << made + 1;
      if (clock < lowest) lowest = clock;
      if (c.moves && (made + 1) % c.moves == 0) {
        EXPECT_LE(clock, c.mostLeftAtControlMs) << "clock left unused at move " << made + 1;
        clock += c.controlMs;
      }
    }
    EXPECT_GE(lowest, c.lowestClockMs);
  }
}

}  // namespace
