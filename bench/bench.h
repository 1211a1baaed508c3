// Sub-commands of horvel-bench; each returns the process exit status.
#pragma once
#include "base/position.h"

int BenchPerft(int argc, char** argv);       // perft, divide, perft-suite, moves, captures
int BenchSearch(int argc, char** argv);      // search, eval, think, zobrist
int BenchTune(int argc, char** argv);        // tune (bench/tune/tune.cpp)
// Sets up fen (or the initial position when null); prints a message and returns false if rejected.
bool BenchSetup(const char* fen);
// The position BenchSetup set up last, for the benchmarks to work on.
Position& BenchPosition();
