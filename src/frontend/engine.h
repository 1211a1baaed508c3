// The engine thread and the words it shares with the main thread.
#pragma once
#include <atomic>
#include <cstdint>

// Written by the main thread; polled by the search.
inline std::atomic<uint8_t> StopFlag{0};
inline std::atomic<uint32_t> MaxDepth{127};
// Written by the main thread in StartEngine and the stops; read by ThinkAndMove.
inline uint32_t SearchStartMs;
// Written by the search: -1 while re-searching a fail low, 1 a fail high, else 0.
inline std::atomic<int32_t> RootFailState{0};

void CreateEngineEvents();
void StartEngineThread();
void JoinEngineThread();
void StartEngine(uint8_t depth);
void StopEngine();
void StopEngineConditional();
// Waits up to ms milliseconds for the engine thread to be idle; true when it is.
bool WaitEngineStopped(uint32_t ms);
