// Handshake and command loop.
#pragma once

bool Handshake();
void RunCommandLoop();
void RunBenchmark(const char* testFile, int a, int b);
