#include "search/timeman.h"

#include "base/log.h"
#include "base/platform.h"

namespace {

// The clock: a second kept in hand once the clock holds two; the allotment never plans past
// the clock less a second (half the clock when it holds less than two), nor below a minimum.
// The allotment is counted in whole centiseconds, the unit of xboard's clock.
constexpr uint32_t ReserveCs = 100;
constexpr uint32_t ReserveFromCs = 200;
constexpr uint64_t ReserveMs = 1000;
constexpr uint64_t HalfClockBelowMs = 2000;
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
constexpr uint64_t StrongHardClockPercent = 20;
// The most moves a control may name.
constexpr int64_t MaxMovesPerControl = 100000;

}  // namespace

void TimeManager::SetLevel(int64_t moves, uint32_t incrementMs) {
  if (moves >= 0)
    MovesPerControl_ = moves == 0 ? DefaultMovesPerControl : uint32_t(moves > MaxMovesPerControl ? MaxMovesPerControl : moves);
  IncrementMs_ = incrementMs;
  FixedMoveTimeMs_ = 0;
  LogFormat("-M: level %u moves, increment %u ms", MovesPerControl_, IncrementMs_);
}

void TimeManager::SetClock(int64_t clockMs) {
  const int64_t clock = clockMs < 0 ? -1 : clockMs / MsPerCentisecond;  // whole centiseconds
  if (clock < 0) {
    // Already out of time: play on the increment alone, with a small minimum.
    MoveTimeMs_ = IncrementMs_ > MinimumMoveMs ? IncrementMs_ : MinimumMoveMs;
    if (MoveTimeMs_ > MaxMoveTimeMs) MoveTimeMs_ = MaxMoveTimeMs;
    ClockLimitMs_ = MoveTimeMs_;
  } else {
    uint64_t cs = uint64_t(clock);
    if (cs >= ReserveFromCs) cs -= ReserveCs;  // keep a second in hand
    uint64_t allot = IncrementMs_ + (cs / MovesPerControl_) * MsPerCentisecond;
    if (allot > MaxMoveTimeMs) allot = MaxMoveTimeMs;
    // Never plan to use more than the clock holds: a large increment must not flag the engine.
    // The same limit bounds the extra time after the book and for a failing search.
    const uint64_t ms = uint64_t(clock) * MsPerCentisecond;
    uint64_t cap = ms > HalfClockBelowMs ? ms - ReserveMs : ms / 2;
    if (cap < MinimumMoveMs) cap = MinimumMoveMs;
    if (cap > NoClockLimit - 1) cap = NoClockLimit - 1;
    if (allot > cap) allot = cap;
    MoveTimeMs_ = uint32_t(allot);
    ClockLimitMs_ = uint32_t(cap);
  }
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
  if (FixedMoveTimeMs_ && FixedMoveTimeMs_ < limit) limit = FixedMoveTimeMs_;
  if (limit == NoClockLimit) return limit;
  // The move must be on the front end's board by then, not merely chosen.
  return LessOverhead(limit);
}

uint32_t TimeManager::LessOverhead(uint32_t ms) const {
  if (ms > MoveOverheadMs_ + MinimumMoveMs) return ms - MoveOverheadMs_;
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
