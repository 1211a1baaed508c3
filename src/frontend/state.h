// The front end's settings and the engine state word. Written by the main thread only;
// EngineState is also read by the engine thread, hence atomic.
#pragma once
#include <atomic>
#include <cstdint>

enum : uint32_t { EngineIdle = 0, EngineThinking = 1, EnginePondering = 2, EngineWaiting = 3, EngineQuit = 4 };

inline std::atomic<uint32_t> EngineState{EngineIdle};
inline uint8_t PonderEnabled = 1;
inline uint32_t MovesPerControl = 40;
inline uint32_t IncrementMs = 0;
inline uint32_t MoveTimeMs = 0;
// The longest the engine's next move may take, all extra time included, without running out of
// clock: the remaining clock less a reserve, from the last "time". NoClockLimit until a clock
// arrives and after a new game is set up.
constexpr uint32_t NoClockLimit = 0xffffffffu;
inline uint32_t ClockLimitMs = NoClockLimit;
// When the engine's clock began running for the move being searched (ElapsedMs).
inline uint32_t MoveClockStartMs = 0;
