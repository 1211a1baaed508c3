#include "search/timeman.h"

#include "base/log.h"
#include "base/platform.h"

namespace {

// The clock: a second kept in hand; no move takes the clock past that (half the clock when it
// holds less than two seconds), nor, with more moves to play in the control, more than this
// share of the clock.
constexpr uint64_t ReserveMs = 1000;
constexpr uint64_t HalfClockBelowMs = 2000;
constexpr uint64_t ClockSharePercent = 50;
// Under a fixed move time this share of it is kept back besides the move overhead: a loaded
// machine answers the stop late, and no clock shows the front end's delay.
constexpr uint64_t FixedTimeMarginPercent = 20;
// The delay outside the engine read from the clocks: a reading above this is not a delay (a
// front end that set the clock back), and the estimate fades by this divisor a move.
constexpr uint32_t MaxObservedLagMs = 1000;
constexpr uint32_t LagFadeDivisor = 4;
// Out of book: the first searched move gets this many allotments, at most this share of the
// whole control.
constexpr uint64_t OutOfBookFactor = 3;
constexpr uint64_t OutOfBookControlShare = 10;
// A failing search gets extra time only when its allotment is longer than this, and then up
// to this many allotments more.
constexpr uint32_t ExtraTimeFromMs = 6000;
constexpr uint64_t ExtraTimeFactor = 2;
// The strong plan: the soft limit as a share of the allotment (the search scales it by its
// best move's stability); the deadline as a share of the allotment, and at most this share of
// what the clock holds.
constexpr uint64_t StrongSoftPercent = 100;
constexpr uint64_t StrongHardPercent = 300;
constexpr uint64_t StrongHardClockPercent = 40;
// The most moves a control may name.
constexpr int64_t MaxMovesPerControl = 100000;

}  // namespace

void TimeManager::SetLevel(int64_t moves, uint32_t incrementMs) {
  if (moves >= 0) {
    MovesPerControl_ = moves == 0 ? DefaultMovesPerControl : uint32_t(moves > MaxMovesPerControl ? MaxMovesPerControl : moves);
    ControlHasMoves_ = moves > 0;
  }
  CountsFromGameStart_ = true;
  IncrementMs_ = incrementMs;
  FixedMoveTimeMs_ = 0;
  LogFormat("-M: level %u moves, increment %u ms", MovesPerControl_, IncrementMs_);
}

void TimeManager::SetMovesToGo(int64_t movesToGo, uint32_t incrementMs) {
  SetLevel(movesToGo < 0 ? 0 : movesToGo, incrementMs);
  CountsFromGameStart_ = false;
}

uint32_t TimeManager::MovesToGo() const {
  if (!ControlHasMoves_) return DefaultMovesPerControl;
  if (!CountsFromGameStart_) return MovesPerControl_;
  return MovesPerControl_ - MovesMade_ % MovesPerControl_;
}

void TimeManager::SetClock(int64_t clockMs) {
  // The clock is counted in whole centiseconds, the unit of xboard's clock.
  const int64_t clock = clockMs < 0 ? -1 : clockMs / MsPerCentisecond * MsPerCentisecond;
  ReadLag(clock);
  ClockKnown_ = true;
  ClockMs_ = clock;
  Allot();
}

void TimeManager::SetMovesMade(uint32_t moves) {
  if (!CountsFromGameStart_ || moves == MovesMade_) return;
  MovesMade_ = moves;
  if (ClockKnown_) Allot();
}

void TimeManager::MovePlayed(uint32_t spentMs) {
  LastMove_.Known = ClockKnown_ && ClockMs_ >= 0 && !FixedMoveTimeMs_;
  LastMove_.ClockMs = ClockMs_;
  LastMove_.SpentMs = spentMs;
}

void TimeManager::ReadLag(int64_t clockMs) {
  if (!LastMove_.Known || clockMs < 0) return;
  LastMove_.Known = false;
  // The clock before the move, less the engine's own time, plus the increment: what the clock
  // would show had the move reached the front end at once. A clock that grew (a new control)
  // shows nothing.
  const int64_t expected = LastMove_.ClockMs - int64_t(LastMove_.SpentMs) + int64_t(IncrementMs_);
  int64_t lag = expected - clockMs;
  if (lag < 0) return;
  if (lag > int64_t(MaxObservedLagMs)) lag = MaxObservedLagMs;
  // Quick to rise, slow to forget: one late move is enough to plan with its delay.
  const uint32_t faded = LagMs_ - LagMs_ / LagFadeDivisor;
  LagMs_ = uint32_t(lag) > faded ? uint32_t(lag) : faded;
  LogFormat("-M: the clock lost %u ms outside the engine, planning with %u", uint32_t(lag), LagMs_);
}

void TimeManager::Allot() {
  if (ClockMs_ < 0) {
    // Already out of time: play on the increment alone, with a small minimum.
    MoveTimeMs_ = IncrementMs_ > MinimumMoveMs ? IncrementMs_ : MinimumMoveMs;
    if (MoveTimeMs_ > MaxMoveTimeMs) MoveTimeMs_ = MaxMoveTimeMs;
    ClockLimitMs_ = MoveTimeMs_;
    LogFormat("-M: move time %u ms", MoveTimeMs_);
    return;
  }
  const uint64_t ms = uint64_t(ClockMs_);
  const uint32_t movesToGo = MovesToGo();
  // A second kept in hand; each later move of the control keeps back what its overhead takes
  // beyond its increment, so that the clock never falls below what the moves still to come lose
  // outside the engine. What is left is shared evenly and the increment comes on top; a clock
  // below its reserve gives less than the increment, so that it climbs back.
  const uint32_t overhead = MoveOverheadMs();
  const int64_t later = int64_t(overhead > IncrementMs_ ? overhead - IncrementMs_ : 0) * (movesToGo - 1);
  const int64_t perMove = (ClockMs_ - int64_t(ReserveMs) - later) / int64_t(movesToGo) / MsPerCentisecond * MsPerCentisecond;
  int64_t allot = int64_t(IncrementMs_) + perMove;
  if (allot > int64_t(MaxMoveTimeMs)) allot = MaxMoveTimeMs;
  // Whatever the clock, this move gets the shortest move (half a clock shorter than that).
  const int64_t shortest = ClockMs_ / 2 < int64_t(MinimumMoveMs) ? ClockMs_ / 2 : int64_t(MinimumMoveMs);
  if (allot < shortest) allot = shortest;
  // No move may take more than the clock less a second (half the clock when it holds less than
  // two), nor, with more moves to play in the control, more than a share of it: a large
  // increment or a move the search extends must not flag the engine. The same limit bounds the
  // extra time after the book and for a failing search.
  uint64_t cap = ms > HalfClockBelowMs ? ms - ReserveMs : ms / 2;
  if (movesToGo > 1) {
    const uint64_t share = ms * ClockSharePercent / 100;
    if (cap > share) cap = share;
  }
  if (cap < MinimumMoveMs) cap = MinimumMoveMs;
  if (cap > NoClockLimit - 1) cap = NoClockLimit - 1;
  if (uint64_t(allot) > cap) allot = int64_t(cap);
  MoveTimeMs_ = uint32_t(allot);
  ClockLimitMs_ = uint32_t(cap);
  LogFormat("-M: move time %u ms", MoveTimeMs_);
}

void TimeManager::SetFixedMoveTime(uint32_t ms) {
  FixedMoveTimeMs_ = ms < MinimumMoveMs ? MinimumMoveMs : ms > MaxMoveTimeMs ? MaxMoveTimeMs : ms;
  LogFormat("-M: fixed move time %u ms", FixedMoveTimeMs_);
}

void TimeManager::SetMoveOverhead(uint32_t ms) {
  MoveOverheadMs_ = ms > MaxMoveOverheadMs ? MaxMoveOverheadMs : ms;
  LogFormat("-M: move overhead %u ms", MoveOverheadMs_);
}

void TimeManager::SetMoveTime(uint64_t ms) { MoveTimeMs_ = uint32_t(ms > MaxMoveTimeMs ? MaxMoveTimeMs : ms); }

void TimeManager::LeaveBook() {
  if (!BookMovePlayed_) return;
  BookMovePlayed_ = false;
  const uint64_t tripled = OutOfBookFactor * MoveTimeMs_;
  const uint64_t share = uint64_t(MovesPerControl_) * MoveTimeMs_ / OutOfBookControlShare;
  uint64_t ms = tripled < share ? tripled : share;
  // Never more than the clock holds (a large increment makes the allotment most of it).
  if (ms > ClockLimitMs_) ms = ClockLimitMs_;
  if (ms > MaxMoveTimeMs) ms = MaxMoveTimeMs;
  MoveTimeMs_ = uint32_t(ms);
  LogFormat("-M: out of book, move time %u ms", MoveTimeMs_);
}

uint32_t TimeManager::HardLimitMs() const {
  uint32_t limit = ClockLimitMs_;
  if (FixedMoveTimeMs_) {
    // A clock that holds the whole fixed time is the move's own (xboard sends the time of "st"
    // as the clock of every move): the fixed time is the limit, less a share of it, since no
    // clock shows the front end's delay under a fixed time. A clock that holds less limits the
    // move as any clock does.
    const uint32_t fixedLimit = FixedMoveTimeMs_ - uint32_t(uint64_t(FixedMoveTimeMs_) * FixedTimeMarginPercent / 100);
    if ((ClockKnown_ && ClockMs_ >= int64_t(FixedMoveTimeMs_)) || fixedLimit < limit) limit = fixedLimit;
  }
  if (limit == NoClockLimit) return limit;
  // The move must be on the front end's board by then, not merely chosen.
  return LessOverhead(limit);
}

uint32_t TimeManager::LessOverhead(uint32_t ms) const {
  const uint32_t overhead = MoveOverheadMs();
  if (ms > overhead + MinimumMoveMs) return ms - overhead;
  return ms < MinimumMoveMs ? ms : MinimumMoveMs;  // never lengthened by the minimum
}

TimeBudget TimeManager::Plan(SearchStyle style, bool timed, uint32_t startMs, uint32_t nowMs) const {
  TimeBudget budget;
  budget.StartMs = startMs;
  // A fixed move time is a limit like the clock's: the move comes inside it, and inside the
  // clock when that holds less. No allotment runs past the hard limit.
  const uint32_t hardLimit = HardLimitMs();
  uint32_t allotment = FixedMoveTimeMs_ ? hardLimit : LessOverhead(MoveTimeMs_);
  if (allotment > hardLimit) allotment = hardLimit;
  budget.HardMs = allotment;
  // The strong search ends a timed move itself; the deadline only guards against a long
  // iteration. A fixed move time is kept by the deadline alone.
  if (style != SearchStyle::Strong || !timed || FixedMoveTimeMs_) return budget;
  const uint64_t soft = uint64_t(allotment) * StrongSoftPercent / 100;
  budget.SoftMs = uint32_t(soft > 0 ? soft : 1);
  uint64_t hard = uint64_t(MoveTimeMs_) * StrongHardPercent / 100;
  if (ClockLimitMs_ != NoClockLimit) {
    const uint64_t clockShare = uint64_t(ClockLimitMs_) * StrongHardClockPercent / 100;
    if (hard > clockShare) hard = clockShare > MoveTimeMs_ ? clockShare : MoveTimeMs_;
  }
  hard = LessOverhead(uint32_t(hard));
  if (hard > hardLimit) hard = hardLimit;
  // Planned late (after pondering): a deadline already passed is now.
  const uint32_t spent = nowMs - startMs;
  budget.HardMs = uint32_t(hard > spent ? hard : spent);
  return budget;
}

bool TimeManager::ExtraTimeDue() const { return MoveTimeMs_ > ExtraTimeFromMs && !FixedMoveTimeMs_; }

uint32_t TimeManager::ExtraTimeMs(uint32_t spentMs) const {
  uint64_t extra = ExtraTimeFactor * uint64_t(MoveTimeMs_);
  // The extra time must not run the engine's clock out: with a large increment the allotment
  // is most of what the clock holds.
  const uint32_t limit = HardLimitMs();
  if (limit != NoClockLimit) {
    const uint64_t left = limit > spentMs ? limit - spentMs : 0;
    if (extra > left) {
      extra = left;
      LogFormat("-M: extra time cut to %u ms by the clock", uint32_t(extra));
    }
  }
  return uint32_t(extra);
}
