// horvel-bench search, eval, think and zobrist.
#include <cstdio>

#include "bench.h"

int BenchSearch(int, char**) {
  std::fprintf(stderr, "not available yet\n");
  return 2;
}
