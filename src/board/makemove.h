// Making and taking back moves with incremental keys.
#pragma once
#include "base/position.h"

// Plays move on the position (the globals of base/position.h); SaveUndoState(record) must have
// been called just before when the move is to be taken back. Never called with a result marker.
void MakeMove(Move move, PlyRecord& record);
void UnmakeMove(Move move, PlyRecord& record);
