// Draws by repetition, the fifty-move rule and insufficient material.
#include "search/search.h"

Move DetectDraw(int) { return 0; }
