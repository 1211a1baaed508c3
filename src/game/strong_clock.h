// The clock of a strong search: the search itself decides after each iteration whether to start
// another (a soft limit it scales by how stable its best move is); the game layer's deadline,
// which stops the search wherever it stands, moves out to a multiple of the allotment.
#pragma once
#include <cstdint>

// Plans the strong search's clock for a move whose allotment began at startMs (ElapsedMs):
// sets the soft limit the search reads, and returns how long from nowMs the game layer waits
// before it stops the search (waitMs, the classic wait, when the move is not on a clock or has
// a fixed time).
uint32_t PlanStrongClock(bool timed, uint32_t allotmentMs, uint32_t startMs, uint32_t nowMs, uint32_t waitMs);
// No soft limit: searches that are not the engine's own timed move (analysis, pondering).
void ClearStrongClock();
