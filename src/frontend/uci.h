// The UCI protocol, for front ends and tools that speak nothing else: chosen by the first word
// "uci" for the rest of the process.
#pragma once

// Called by the handshake on "uci", before the engine thread starts: installs UCI's reports of
// the running search.
void EnterUciMode();
// Answers the "uci" that chose the protocol, then runs its commands until "quit" or the end of
// the input. The engine thread has ended when it returns.
void RunUciLoop();
