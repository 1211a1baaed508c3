#include "frontend/commands.h"

bool Handshake() { return true; }
void RunCommandLoop() {}
void RunBenchmark(const char*, int, int) {}
