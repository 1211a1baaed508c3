// Reading a move in SAN (also long coordinate and castling words) against the current position.
#pragma once
#include "base/position.h"

// The move a SAN word names, or 0 when it names none. Forgiving about notation (capture and
// check marks, '=' and annotation signs are dropped, captures are taken from the board), strict
// only where a piece must be chosen: of several pieces that see the target, exactly one may be
// able to move there legally.
Move ParseSan(Position& pos, const char* token);
