// The engine thread and the three events through which the main thread drives it.
//
// EvEngineStart   (auto reset)   main -> engine: work in the current EngineState.
// EvEngineStarted (auto reset)   engine -> main: the start was taken, EvEngineStopped is reset.
// EvEngineStopped (manual reset) the engine thread is idle; stays set while it stays idle.
//
// The mutex inside each event also orders the plain position data between the threads: the
// main thread writes the position before setting EvEngineStart, and reads the search's answer
// only after it has seen EvEngineStopped.
#include "game/engine.h"

#include <chrono>
#include <new>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/log.h"
#include "base/platform.h"
#include "game/state.h"
#include "search/search.h"

namespace {

class Event {
 public:
  explicit Event(bool manualReset) : manualReset_(manualReset) {}

  void Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
    cv_.notify_all();
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return signalled_; });
    if (!manualReset_) signalled_ = false;
  }
  // Waits at most ms milliseconds on the monotonic clock; true when the event was set.
  bool WaitFor(uint64_t ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_until(lock, deadline, [this] { return signalled_; })) return false;
    if (!manualReset_) signalled_ = false;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false;
  const bool manualReset_;
};

Event EvEngineStart(false);
Event EvEngineStarted(false);
Event EvEngineStopped(true);
std::thread EngineThread;

void EngineThreadMain() {
  for (;;) {
    LogFormat("-------------- STOPPED%u", ElapsedMs());
    EvEngineStopped.Set();
    EvEngineStart.Wait();
    EvEngineStopped.Reset();
    const uint32_t state = EngineState.load(std::memory_order_relaxed);
    if (state == EngineThinking || state == EnginePondering || state == EngineAnalyzing) {
      LogFormat("-------------- STARTED%u", ElapsedMs());
      EvEngineStarted.Set();
      SearchWithHelpers(Searcher(), Helpers());
    } else {
      LogFormat("-------------- ELSE  %u", ElapsedMs());
    }
    if (EngineState.load(std::memory_order_relaxed) == EngineQuit) break;
  }
  LogLine("-------------- STARTED");
  EvEngineStarted.Set();
}

}  // namespace

SearchThread& Searcher() {
  // Made once and kept to the end, in memory of its own from the system: its few MB come as
  // two huge pages rather than the heap's hundreds of small ones, each a page fault when first
  // written (they were most of the time the first new game took).
  static SearchThread* const search = [] {
    const ZeroedMemory memory = AllocateZeroed(sizeof(SearchThread));
    return memory.Address ? new (memory.Address) SearchThread() : new SearchThread();
  }();
  return *search;
}

HelperPool& Helpers() {
  static HelperPool helpers;
  return helpers;
}

// Called once per command-loop run, before the thread starts: every event begins unset.
void ResetEngineEvents() {
  EvEngineStopped.Reset();
  EvEngineStarted.Reset();
}

void StartEngineThread() {
  EvEngineStart.Reset();
  EngineThread = std::thread(EngineThreadMain);
}

void JoinEngineThread() {
  if (EngineThread.joinable()) EngineThread.join();
}

void EndEngineThread() {
  EngineState.store(EngineQuit, std::memory_order_relaxed);
  StartEngine();
  JoinEngineThread();
}

void StartEngine() {
  LogLine("-M: entered StartEngine");
  StopFlag.store(0, std::memory_order_relaxed);
  Game.SearchStartMs = ElapsedMs();
  Progress.StartMs.store(Game.SearchStartMs, std::memory_order_relaxed);
  // Nothing of the last search's status may show for this one's position.
  Progress.Depth.store(0, std::memory_order_relaxed);
  Progress.MovesSearched.store(0, std::memory_order_relaxed);
  Progress.MoveCount.store(0, std::memory_order_relaxed);
  Progress.CurrentMove.store(0, std::memory_order_relaxed);
  Progress.Nodes.store(0, std::memory_order_relaxed);
  EvEngineStart.Set();
  EvEngineStarted.Wait();
  LogLine("-M: exited StartEngine");
}

void StopEngineNow(uint8_t stop) {
  LogLine("-M: entered StopEngine");
  EngineState.store(EngineIdle, std::memory_order_relaxed);
  Game.SearchStartMs = 0;
  StopFlag.store(stop, std::memory_order_relaxed);
  EvEngineStopped.Wait();
  LogLine("-M: exited StopEngine");
}

// A search whose answer nobody waits for stops at once.
void StopEngine() { StopEngineNow(StopAtOnce); }

bool WaitEngineStopped(uint32_t ms) { return EvEngineStopped.WaitFor(ms); }

uint32_t HardLimitMs() {
  uint32_t limit = Game.ClockLimitMs;
  if (Game.FixedMoveTimeMs && Game.FixedMoveTimeMs < limit) limit = Game.FixedMoveTimeMs;
  return limit;
}
