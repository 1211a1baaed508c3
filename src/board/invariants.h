// The position's own consistency: what every derived field must agree with.
#pragma once
#include "base/position.h"

// Recomputes the board-derived fields (bitboards, rotations, king squares, material, keys)
// from Board and compares them with the kept ones; true when all agree. The keys are compared
// as setup and MakeMove/UnmakeMove keep them (setup leaves out the castling and en-passant
// keys that moves toggle later).
bool PositionInvariantsHold(const Position& pos);

// Debug builds (HORVEL_CHECK_POSITION) check the position after every move made and taken back.
#ifdef HORVEL_CHECK_POSITION
#include <cassert>
#define CHECK_POSITION(pos) assert(PositionInvariantsHold(pos))
#else
#define CHECK_POSITION(pos) ((void)0)
#endif
