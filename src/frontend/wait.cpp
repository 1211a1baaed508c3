// The wait for the engine's move: naps on the engine a little at a time and looks at the input
// between the naps, so that the move is taken the moment the search stops and input is seen
// within a nap.
#include "frontend/wait.h"

#include <cstdint>

#include "frontend/input.h"
#include "game/engine.h"

bool AwaitEngineMoveOrInput(Engine& engine, Input& input) {
  for (;;) {
    uint32_t wait;
    if (engine.PollEngineMove(wait)) return true;
    // Once the search has been told to stop, its move comes first: the input waits for it.
    if (!engine.EngineMoveFinishing() && input.Ready()) return false;
    engine.WaitSearchStopped(wait < InputPollMs ? wait : InputPollMs);
  }
}

void AwaitEngineMove(Engine& engine) {
  uint32_t wait;
  while (!engine.PollEngineMove(wait)) engine.WaitSearchStopped(wait);
}
