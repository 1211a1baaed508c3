// Helper threads: each sleeps until a search starts, searches, and reports that it is idle.
#include "search/threads.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "base/platform.h"

namespace {

// A helper's search object in memory of its own from the system, as the main one's: a few huge
// pages instead of the heap's many small ones (the search runs faster on them).
struct SearchThreadMemory {
  ZeroedMemory Memory;
  void operator()(SearchThread* search) {
    search->~SearchThread();
    if (Memory.Address) ReleaseZeroed(Memory);
    else ::operator delete(search);
  }
};
using SearchThreadPtr = std::unique_ptr<SearchThread, SearchThreadMemory>;

SearchThreadPtr MakeSearchThread() {
  SearchThreadMemory owner{AllocateZeroed(sizeof(SearchThread))};
  void* place = owner.Memory.Address ? owner.Memory.Address : ::operator new(sizeof(SearchThread));
  return SearchThreadPtr(new (place) SearchThread(), owner);
}

}  // namespace

struct HelperPool::Worker {
  SearchThreadPtr Search;
  std::thread Thread;
  std::mutex Mutex;
  std::condition_variable Wake;
  bool Searching = false;  // a search was handed over and has not finished
  bool Quit = false;

  void Main() {
    std::unique_lock<std::mutex> lock(Mutex);
    for (;;) {
      Wake.wait(lock, [this] { return Searching || Quit; });
      if (Quit) return;
      lock.unlock();
      Search->Think();
      lock.lock();
      Searching = false;
      Wake.notify_all();
    }
  }
};

HelperPool::HelperPool() = default;

HelperPool::~HelperPool() { Resize(0); }

bool HelperPool::Resize(int helpers) {
  if (helpers < 0) return false;
  while (int(Workers.size()) > helpers) {
    Worker& w = *Workers.back();
    {
      std::lock_guard<std::mutex> lock(w.Mutex);
      w.Quit = true;
      w.Wake.notify_all();
    }
    w.Thread.join();
    Workers.pop_back();
  }
  while (int(Workers.size()) < helpers) {
    try {
      auto w = std::make_unique<Worker>();
      w->Search = MakeSearchThread();
      w->Search->HelperIndex = int(Workers.size()) + 1;
      w->Thread = std::thread(&Worker::Main, w.get());
      Workers.push_back(std::move(w));
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const std::system_error&) {
      return false;
    }
  }
  return true;
}

void HelperPool::Start(const SearchThread& main) {
  for (auto& w : Workers) {
    SearchThread& s = *w->Search;
    s.Pos = main.Pos;
    s.Limits = main.Limits;
    // The main thread alone keeps the budget, the root filter's lines and the reports.
    s.Limits.Nodes = NoNodeLimit;
    s.Limits.MultiPv = 1;
    s.ResetNodes();
    std::lock_guard<std::mutex> lock(w->Mutex);
    w->Searching = true;
    w->Wake.notify_all();
  }
}

void HelperPool::Wait() {
  for (auto& w : Workers) {
    std::unique_lock<std::mutex> lock(w->Mutex);
    w->Wake.wait(lock, [&w] { return !w->Searching; });
  }
}

uint64_t HelperPool::Nodes() const {
  uint64_t nodes = 0;
  for (const auto& w : Workers) nodes += w->Search->Nodes();
  return nodes;
}

void HelperPool::Clear() {
  for (auto& w : Workers) w->Search->Clear();
}

Move SearchWithHelpers(SearchThread& main, HelperPool& helpers) {
  if (helpers.Count() == 0) {
    main.Helpers = nullptr;
    return main.Think();
  }
  main.Helpers = &helpers;
  helpers.Start(main);
  const Move best = main.Think();
  // The main thread is done: whatever it was told, the helpers stop now.
  StopFlag.store(StopAtOnce, std::memory_order_relaxed);
  helpers.Wait();
  return best;
}
