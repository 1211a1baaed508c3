// The search threads: each worker sleeps until a search is handed over, searches, and says
// that it is idle. The main worker hands the root to the helpers and stops them when it ends.
#include "search/threads.h"

#include <chrono>
#include <new>
#include <system_error>
#include <thread>

#include "base/log.h"
#include "base/platform.h"
#include "search/strong_search.h"

namespace {

// A search object in memory of its own from the system: a few huge pages instead of the heap's
// many small ones (the search runs faster on them, and the first search does not fault in
// hundreds of pages).
struct WorkerMemory {
  ZeroedMemory Memory;
  void operator()(Worker* search) {
    search->~Worker();
    if (Memory.Address) ReleaseZeroed(Memory);
    else ::operator delete(search);
  }
};
using WorkerPtr = std::unique_ptr<Worker, WorkerMemory>;

WorkerPtr MakeWorker() {
  WorkerMemory owner{AllocateZeroed(sizeof(Worker))};
  void* place = owner.Memory.Address ? owner.Memory.Address : ::operator new(sizeof(Worker));
  return WorkerPtr(new (place) Worker(), owner);
}

}  // namespace

struct ThreadPool::Slot {
  WorkerPtr Search;
  std::thread Thread;
  std::mutex Mutex;
  std::condition_variable Wake;
  bool Searching = false;  // a search was handed over and has not finished
  bool Quit = false;

  // Sleeps until a search is handed over, then runs it with job, and once it is marked idle
  // again calls done; until told to quit.
  template <typename Job, typename Done>
  void Loop(Job job, Done done) {
    std::unique_lock<std::mutex> lock(Mutex);
    for (;;) {
      Wake.wait(lock, [this] { return Searching || Quit; });
      if (Quit) return;
      lock.unlock();
      job();
      lock.lock();
      Searching = false;
      Wake.notify_all();
      lock.unlock();
      done();
      lock.lock();
    }
  }
  void HandOver() {
    std::lock_guard<std::mutex> lock(Mutex);
    Searching = true;
    Wake.notify_all();
  }
  void WaitDone() {
    std::unique_lock<std::mutex> lock(Mutex);
    Wake.wait(lock, [this] { return !Searching; });
  }
  void End() {
    {
      std::lock_guard<std::mutex> lock(Mutex);
      Quit = true;
      Wake.notify_all();
    }
    Thread.join();
  }
};

ThreadPool::ThreadPool(TranspositionTable& table) : Table(table) {
  if (!Resize(1)) throw std::bad_alloc();
}

ThreadPool::~ThreadPool() {
  while (!Workers.empty()) {
    Workers.back()->End();
    Workers.pop_back();
  }
}

Worker& ThreadPool::Main() { return *Workers[0]->Search; }
const Worker& ThreadPool::Main() const { return *Workers[0]->Search; }
const Worker& ThreadPool::At(int index) const { return *Workers[size_t(index)]->Search; }

bool ThreadPool::Resize(int threads) {
  if (threads < 1) return false;
  while (int(Workers.size()) > threads) {
    Workers.back()->End();
    Workers.pop_back();
  }
  while (int(Workers.size()) < threads) {
    try {
      auto w = std::make_unique<Slot>();
      w->Search = MakeWorker();
      w->Search->Index = int(Workers.size());
      w->Search->Pool = this;
      w->Search->Control = &Control_;
      w->Search->TT = &Table;
      if (Style_ == SearchStyle::Strong) MakeStrongTables(*w->Search);
      Slot* const raw = w.get();
      if (Workers.empty())
        w->Thread = std::thread([this, raw] { raw->Loop([this] { RunMain(); }, [this] { MarkIdle(); }); });
      else
        w->Thread = std::thread([raw] { raw->Loop([raw] { raw->Search->Think(); }, [] {}); });
      Workers.push_back(std::move(w));
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const std::system_error&) {
      return false;
    }
  }
  return true;
}

bool ThreadPool::SetStyle(SearchStyle style) {
  Style_ = style;
  if (style == SearchStyle::Strong) {
    try {
      for (auto& w : Workers) MakeStrongTables(*w->Search);
      return true;
    } catch (const std::bad_alloc&) {
      Style_ = SearchStyle::Classic;
    }
  }
  for (auto& w : Workers) w->Search->Strong.reset();
  return Style_ == style;
}

// The main worker's search: the helpers start on its root, are stopped at once when it ends,
// and the pool is idle once every one of them has finished.
void ThreadPool::RunMain() {
  LogFormat("-------------- STARTED%u", ElapsedMs());
  Worker& main = Main();
  // A search at a chosen strength plays as one player thinks: on one thread, whatever the count.
  const size_t helpers = main.Limits.Level.Elo ? 1 : Workers.size();
  for (size_t i = 1; i < helpers; ++i) {
    Worker& helper = *Workers[i]->Search;
    helper.Pos = main.Pos;
    helper.Limits = main.Limits;
    // The main thread alone keeps the budget, the root filter's lines and the reports.
    helper.Limits.Nodes = NoNodeLimit;
    helper.Limits.MultiPv = 1;
    helper.ResetNodes();
    Workers[i]->HandOver();
  }
  main.Think();
  // The main thread is done: whatever it was told, the helpers stop now.
  if (helpers > 1) Control_.Stop.store(StopAtOnce, std::memory_order_relaxed);
  for (size_t i = 1; i < helpers; ++i) Workers[i]->WaitDone();
  LogFormat("-------------- STOPPED%u", ElapsedMs());
}

// The main worker is ready for the next hand-over: the pool is idle.
void ThreadPool::MarkIdle() {
  std::lock_guard<std::mutex> lock(Mutex);
  Searching = false;
  Idle.notify_all();
}

void ThreadPool::Start(const Position& pos, const SearchLimits& limits) {
  Worker& main = Main();
  main.Pos = pos;
  main.Limits = limits;
  for (auto& w : Workers) w->Search->ResetNodes();
  Control_.Begin(ElapsedMs());
  Control_.Pondering.store(limits.Ponder, std::memory_order_relaxed);
  Control_.SoftStartMs.store(limits.Time.StartMs, std::memory_order_relaxed);
  Control_.SoftMs.store(limits.Time.SoftMs, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(Mutex);
    Searching = true;
  }
  Workers[0]->HandOver();
}

bool ThreadPool::WaitIdle(uint32_t ms) {
  std::unique_lock<std::mutex> lock(Mutex);
  return Idle.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !Searching; });
}

void ThreadPool::Stop(uint8_t stop) {
  Control_.Stop.store(stop, std::memory_order_relaxed);
  std::unique_lock<std::mutex> lock(Mutex);
  Idle.wait(lock, [this] { return !Searching; });
}

uint64_t ThreadPool::Nodes() const {
  uint64_t nodes = 0;
  for (const auto& w : Workers) nodes += w->Search->Nodes();
  return nodes;
}

void ThreadPool::Clear() {
  for (auto& w : Workers) w->Search->Clear();
}
