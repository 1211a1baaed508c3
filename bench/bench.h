// Sub-commands of horvel-bench; each returns the process exit status.
#pragma once

int BenchPerft(int argc, char** argv);       // perft, divide, perft-suite, moves, captures
int BenchSearch(int argc, char** argv);      // search, eval, think, zobrist
// Sets up fen (or the initial position when null); prints a message and returns false if rejected.
bool BenchSetup(const char* fen);
