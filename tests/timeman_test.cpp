// The time manager: allotments and clock limits from the control and the clock, the extra time
// of a failing root, and the budgets of both styles' plans.
#include <gtest/gtest.h>

#include <cstdint>

#include "search/timeman.h"

namespace {

// The classic plan: the clock less a second in hand, shared over the moves of the control, plus
// the increment; never more than the clock less a second (half of a clock under two seconds).
// The plan keeps the move overhead back from the allotment and from the clock's limit.
TEST(TimeManagerTest, ClassicAllotmentsForEachControl) {
  const struct {
    const char* control;
    int64_t moves;
    uint32_t incrementMs;
    int64_t clockMs;
    uint32_t allotmentMs, clockLimitMs, hardLimitMs, plannedMs;
  } cases[] = {
      {"40 moves in 5 minutes", 40, 0, 300000, 7470, 299000, 298950, 7420},
      {"sudden death with 2 s increment", 0, 2000, 60000, 3470, 59000, 58950, 3420},
      {"a clock under two seconds", 40, 0, 1500, 30, 750, 700, MinimumMoveMs},
      {"an increment larger than the clock", 0, 5000, 3000, 2000, 2000, 1950, 1950},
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
// style the move is planned to end the move overhead before it, and before the clock's limit
// when the clock holds less.
TEST(TimeManagerTest, FixedMoveTimeEndsInsideItselfAndTheClock) {
  constexpr int64_t NoClock = -2;
  const struct {
    const char* control;
    uint32_t fixedMs;
    int64_t clockMs;
    uint32_t limitMs;
  } cases[] = {
      {"st 1", 1000, NoClock, 950},
      {"st 2.5 with a minute on the clock", 2500, 60000, 2450},
      {"st 2 with 1 s on the clock", 2000, 1000, 450},  // half the clock
      {"st 2 with 2.5 s on the clock", 2000, 2500, 1450},  // the clock less a second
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
  EXPECT_EQ(time.HardLimitMs(), 58950u);
}

// A failing root gets twice its allotment more, never past the clock; short allotments get none.
TEST(TimeManagerTest, ExtraTimeStaysWithinTheClock) {
  TimeManager time;
  time.SetMoveTime(7000);
  ASSERT_TRUE(time.ExtraTimeDue());
  EXPECT_EQ(time.ExtraTimeMs(7000), 14000u);  // no clock known
  time.SetClock(20000);
  time.SetMoveTime(7000);
  EXPECT_EQ(time.ExtraTimeMs(7000), 11950u);  // the hard limit of 18.95 s less the 7 s spent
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

  time.SetClock(4000);  // a limit of 3 s: a fifth of it is less than the allotment
  time.SetMoveTime(1000);
  EXPECT_EQ(time.Plan(SearchStyle::Strong, true, 0, 0).HardMs, 950u);
  time.SetClock(11000);  // a limit of 10 s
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
      // 40 moves on a minute's clock: 1470 ms a move, a limit of 59 s, st 2.
      {0, 1470, 59000, 4410, 2000},
      {DefaultMoveOverheadMs, 1420, 58950, 4360, 1950},
      {300, 1170, 58700, 4110, 1700},
      {MaxMoveOverheadMs, MinimumMoveMs, 54000, MinimumMoveMs, MinimumMoveMs},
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

}  // namespace
