#include "movegen/movegen.h"

bool IsMovePseudoLegal(Move) { return false; }
bool ReplayBookLine(const Move*, int count) { return count == 0; }
