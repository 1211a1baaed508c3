// Attack, check and move-legality tests.
#pragma once
#include "base/position.h"

// True when square s is attacked by colour byColor (knights, pawns, rook lines, diagonals;
// the enemy king is not counted).
bool SquareAttacked(const Position& pos, int s, int byColor);
// Fills check for the side to move.
void ComputeCheckInfo(const Position& pos, CheckInfo& check);
// After MakeMove: true when the move left the mover's king attacked or castled illegally.
bool KingLeftInCheck(const Position& pos, Move move, int mover);
bool WhiteCastlePathAttacked(const Position& pos, Move move);
bool BlackCastlePathAttacked(const Position& pos, Move move);
