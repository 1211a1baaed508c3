/*
 * Every engine call here returns at once; WaitEngineStopped always reports idle.
 */
#include "frontend/engine.h"

void CreateEngineEvents() {}
void StartEngineThread() {}
void JoinEngineThread() {}
void StartEngine(uint8_t) {}
void StopEngine() {}
void StopEngineConditional() {}
bool WaitEngineStopped(uint32_t) { return true; }
