// The inner alpha-beta search.
#include "search/search.h"

int AlphaBeta(int, int, int alpha, int, bool) { return alpha; }
