#include "position/setup.h"

bool SetupPosition(const char*, bool) { return false; }
bool PositionIsValid() { return false; }
char* PositionToFen(char* buffer) { *buffer = 0; return buffer; }
void PrintBoard(const PieceCode*) {}
uint64_t StartPositionKey() { return 0; }
bool PositionInvariantsHold() { return true; }
