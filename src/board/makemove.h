// Making and taking back moves with incremental keys.
#pragma once
#include "base/position.h"

// Plays move on pos; SaveUndoState(pos, undo) must have been called just before when the move
// is to be taken back. Never called with a result marker.
void MakeMove(Position& pos, Move move, UndoRecord& undo);
void UnmakeMove(Position& pos, Move move, const UndoRecord& undo);
