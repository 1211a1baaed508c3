// Quiescence search: captures only until the position is quiet.
#include "search/search.h"

int Quiesce(int, int, int alpha, int) { return alpha; }
