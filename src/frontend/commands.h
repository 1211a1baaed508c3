// Handshake and command loop.
#pragma once
#include <cstdio>

// Where the command loop reads its words: standard input, or a memory stream under the fuzzer.
inline FILE* CommandInput = stdin;


// The first word: false when it chose the UCI protocol instead of xboard's.
bool Handshake();
// Runs until "quit" or the end of the input.
void RunCommandLoop();
void RunBenchmark(const char* testFile, int a, int b);
