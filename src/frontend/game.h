// Game moves, the engine's own move with its result claims, and pondering.
#pragma once
#include "position/types.h"

inline Move PonderMove;

bool PlayMove(Move move);
void ThinkAndMove();
// True when move is a legal move of the side to move in the game position.
bool IsLegalGameMove(Move move);
