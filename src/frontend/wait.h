// The one wait for the engine's move, for both protocols: the engine's clock runs while the
// input is watched.
#pragma once

class Engine;
class Input;

// Waits while the engine's move is pending: true once its search has stopped (the move can be
// finished), false as soon as input is there to read while the search has not yet been told to
// stop (the move still pending).
bool AwaitEngineMoveOrInput(Engine& engine, Input& input);
// Waits for the engine's move without looking at the input: for input that must wait until
// the move is made.
void AwaitEngineMove(Engine& engine);
