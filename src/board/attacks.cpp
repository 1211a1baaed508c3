#include "board/attacks.h"

bool SquareAttacked(int, int) { return false; }
void ComputeCheckInfo(PlyRecord& record) { record.Check = CheckInfo{}; }
bool KingLeftInCheck(Move, int) { return false; }
bool WhiteCastlePathAttacked(Move) { return false; }
bool BlackCastlePathAttacked(Move) { return false; }
