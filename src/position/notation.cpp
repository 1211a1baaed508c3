#include "position/notation.h"

char* MoveToText(char* buffer, Move) { *buffer = 0; return buffer; }
Move ParseCoordinateMove(const char*) { return 0; }
