// The search bench: a fixed set of positions, each searched to a fixed depth from a cleared
// table as a new game's first search would be. The total node count is the search's signature
// (any change to what the search does changes it); the rate is its speed.
#pragma once
#include <cstdint>
#include <cstdio>

#include "search/search.h"

// The depth of the signature of each style (bench/signature.txt, bench/signature-strong.txt).
constexpr int ClassicBenchDepth = 7;
constexpr int StrongBenchDepth = 12;

struct BenchResult {
  bool Done = false;  // false: a position was refused or the threads could not be had
  uint64_t Nodes = 0;
  // Time spent searching only, not in the setups: processor time (a busy machine does not
  // distort it with one thread) and elapsed time.
  double CpuSeconds = 0;
  double WallSeconds = 0;
};

// Searches every bench position to depth in style with the given threads; writes one line per
// position (number, best move, score, nodes, position) to out when out is not null.
BenchResult RunSearchBench(int depth, SearchStyle style, int threads, FILE* out);

// A move as text, a result marker by name ("mated", "stalemate", ...); buffer holds 8 chars.
const char* BenchMoveName(Move m, char* buffer);
