// The xboard protocol (version 2): the handshake, which may choose UCI instead, and the command
// loop of the main thread.
#pragma once
#include <cstdio>

class Engine;

// Reads the front end's words from in (standard input, or a memory stream under the fuzzer)
// until "quit" or the end of the input: xboard's protocol, or UCI's when the first word is
// "uci". True when it spoke xboard's.
bool RunCommandLoop(Engine& engine, FILE* in = stdin);
