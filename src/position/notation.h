// Coordinate move notation: e2e4, e7e8q, castling as the king's move.
#pragma once
#include "base/types.h"

// Writes 4 or 5 characters and a NUL; returns the position of the NUL. 6 bytes suffice.
char* MoveToText(char* buffer, Move move);
// The move a word describes against GamePosition, or 0 when it has not the shape of a move.
Move ParseCoordinateMove(const char* text);
