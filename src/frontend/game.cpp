#include "frontend/game.h"

bool PlayMove(Move) { return false; }
void ThinkAndMove() {}
bool IsLegalGameMove(Move) { return false; }
