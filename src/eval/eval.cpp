// Static evaluation (being filled in).
#include "eval/eval.h"
#include <cstring>

int16_t Evaluate() { return 0; }

void ClearPawnHash() { std::memset(PawnHashTable, 0, sizeof(PawnHashTable)); }
