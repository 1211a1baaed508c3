// The engine thread and the words it shares with the main thread.
#pragma once
#include <atomic>
#include <cstdint>

// Sets the engine events to their start (none signalled) before the engine thread starts.
void ResetEngineEvents();
void StartEngineThread();
void JoinEngineThread();
// Ends the idle engine thread for good and waits for it (the program is about to end).
void EndEngineThread();
void StartEngine(uint8_t depth);
// Stops the search at once (its answer is not wanted) and waits until the thread is idle.
void StopEngine();
// Stops with the given kind of stop (StopFlag) and waits until the thread is idle.
void StopEngineNow(uint8_t stop);
// The longest the engine's move may take, from when its clock began (NoClockLimit: none).
uint32_t HardLimitMs();
void StopEngineConditional();
// Waits up to ms milliseconds for the engine thread to be idle; true when it is.
bool WaitEngineStopped(uint32_t ms);
