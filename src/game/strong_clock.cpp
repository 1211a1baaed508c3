#include "game/strong_clock.h"

#include "game/state.h"
#include "search/strong_search.h"

namespace {

// The soft limit as a share of the allotment; the search scales it by its best move's
// stability (search/strong_search.h).
constexpr uint64_t SoftPercent = 100;
// The deadline as a share of the allotment, and at most this share of what the clock holds.
constexpr uint64_t HardPercent = 300;
constexpr uint64_t HardClockPercent = 20;

}  // namespace

void ClearStrongClock() { StrongSoftLimitMs.store(0, std::memory_order_relaxed); }

uint32_t PlanStrongClock(bool timed, uint32_t allotmentMs, uint32_t startMs, uint32_t nowMs, uint32_t waitMs) {
  if (!timed || Game.FixedMoveTimeMs) {
    ClearStrongClock();
    return waitMs;
  }
  StrongSoftLimitStartMs.store(startMs, std::memory_order_relaxed);
  const uint64_t soft = allotmentMs * SoftPercent / 100;
  StrongSoftLimitMs.store(uint32_t(soft > 0 ? soft : 1), std::memory_order_relaxed);
  uint64_t hard = allotmentMs * HardPercent / 100;
  if (Game.ClockLimitMs != NoClockLimit) {
    const uint64_t clockShare = uint64_t(Game.ClockLimitMs) * HardClockPercent / 100;
    if (hard > clockShare) hard = clockShare > allotmentMs ? clockShare : allotmentMs;
  }
  const uint32_t spent = nowMs - startMs;
  return hard > spent ? uint32_t(hard - spent) : 0;
}
