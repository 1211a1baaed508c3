// The UCI protocol, for front ends and tools that speak nothing else: chosen by the first word
// "uci" for the rest of the process.
#pragma once

class Engine;
class Input;

// Answers the "uci" that chose the protocol, then runs the commands of input until "quit" or
// the end of the input; every search has ended when it returns.
void RunUciLoop(Engine& engine, Input& input);
