#include "bench.h"

int BenchPerft(int, char**) { return 2; }
