// Attack, check and move-legality tests.
#pragma once
#include "base/position.h"

// True when square s is attacked by colour byColor (knights, pawns, rook lines, diagonals;
// the enemy king is not counted).
bool SquareAttacked(int s, int byColor);
// Fills record.Check for the side to move.
void ComputeCheckInfo(PlyRecord& record);
// After MakeMove: true when the move left the mover's king attacked or castled illegally.
bool KingLeftInCheck(Move move, int mover);
bool WhiteCastlePathAttacked(Move move);
bool BlackCastlePathAttacked(Move move);
