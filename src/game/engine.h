// The engine thread, the search it runs and the events through which the main thread drives it.
#pragma once
#include <atomic>
#include <cstdint>

#include "search/search.h"
#include "search/threads.h"

// The search the engine thread runs: its position, limits and tables. The main thread sets it
// up while the engine is idle and reads its answer once the engine is idle again.
SearchThread& Searcher();
// The helper threads that search beside it (none by default).
HelperPool& Helpers();

// Sets the engine events to their start (none signalled) before the engine thread starts.
void ResetEngineEvents();
void StartEngineThread();
void JoinEngineThread();
// Ends the idle engine thread for good and waits for it (the program is about to end).
void EndEngineThread();
// Starts the engine thread on the search as set up in Searcher().
void StartEngine();
// Stops the search at once (its answer is not wanted) and waits until the thread is idle.
void StopEngine();
// Stops with the given kind of stop (StopFlag) and waits until the thread is idle.
void StopEngineNow(uint8_t stop);
// The longest the engine's move may take, from when its clock began (NoClockLimit: none).
uint32_t HardLimitMs();
// Waits up to ms milliseconds for the engine thread to be idle; true when it is.
bool WaitEngineStopped(uint32_t ms);
