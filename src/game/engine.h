// The engine thread and the words it shares with the main thread.
#pragma once
#include <atomic>
#include <cstdint>

// Sets the engine events to their start (none signalled) before the engine thread starts.
void ResetEngineEvents();
void StartEngineThread();
void JoinEngineThread();
void StartEngine(uint8_t depth);
void StopEngine();
void StopEngineConditional();
// Waits up to ms milliseconds for the engine thread to be idle; true when it is.
bool WaitEngineStopped(uint32_t ms);
