// The search threads: a pool whose worker 0 is the main search thread and whose other workers
// are its helpers (Lazy SMP). Each worker owns a search thread of its own (position, stacks,
// histories, caches); they share the transposition table and the pool's control (the stop,
// the reports, the progress). Every worker sleeps until a search is handed over, searches and
// reports that it is idle again: one hand-over for all.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "search/worker.h"

class ThreadPool {
 public:
  // One worker (the main search thread), idle, searching with table.
  explicit ThreadPool(TranspositionTable& table);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Sets how many threads search (the main one and its helpers). Only while no search runs.
  // False, with the old count kept, when the memory or the threads cannot be had.
  bool Resize(int threads);
  int Count() const { return int(Workers.size()); }
  // The style the threads will search in. Strong: every worker's strong tables are made now, and
  // with each worker Resize adds, so that no search makes them on its clock (with many threads
  // that took seconds of the first move). Classic: they are released; a classic player does not
  // keep the strong search's memory. Only while no search runs. False, the tables released,
  // when the memory cannot be had.
  bool SetStyle(SearchStyle style);
  // The worker of the given index (0: the main search thread).
  const Worker& At(int index) const;
  // The main search thread: its answer is the search's (RootList()[0], LastLine()).
  Worker& Main();
  const Worker& Main() const;
  SearchControl& Control() { return Control_; }
  const SearchControl& Control() const { return Control_; }

  // Starts a search of pos within limits and returns at once: the main thread searches, the
  // helpers search the same root beside it and are stopped at once when it ends.
  void Start(const Position& pos, const SearchLimits& limits);
  // Waits up to ms milliseconds for the search to end; true when the pool is idle.
  bool WaitIdle(uint32_t ms);
  // Stops the running search with the given kind of stop (an answer after the first
  // iteration, or at once) and waits until the pool is idle.
  void Stop(uint8_t stop);
  // Nodes every thread has visited in the running (or last) search.
  uint64_t Nodes() const;
  // A new game: every thread's history, killers and caches start afresh.
  void Clear();

 private:
  // A worker and the thread it searches on.
  struct Slot;
  void RunMain();
  void MarkIdle();
  std::vector<std::unique_ptr<Slot>> Workers;
  TranspositionTable& Table;
  SearchStyle Style_ = SearchStyle::Classic;
  SearchControl Control_;
  // Guards Searching, which is true from a search's hand-over until every worker is idle.
  std::mutex Mutex;
  std::condition_variable Idle;
  bool Searching = false;
};
