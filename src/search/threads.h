// The helper threads of a search (Lazy SMP): each owns a search thread of its own and searches
// the main thread's root beside it, sharing only the transposition table; the main thread's
// answer is played.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "search/search.h"

class HelperPool {
 public:
  HelperPool();
  ~HelperPool();
  HelperPool(const HelperPool&) = delete;
  HelperPool& operator=(const HelperPool&) = delete;

  // Sets how many helpers search beside the main thread (the threads of a search less one).
  // Only while no search runs. False, with the old count kept, when the memory or the threads
  // cannot be had.
  bool Resize(int helpers);
  int Count() const { return int(Workers.size()); }
  // Starts every helper on a copy of main's root position and limits.
  void Start(const SearchThread& main);
  // Waits until every helper has finished its search.
  void Wait();
  // Nodes the helpers have visited in the running (or last) search.
  uint64_t Nodes() const;
  // A new game: every helper's history, killers and pawn cache start afresh.
  void Clear();

 private:
  struct Worker;
  std::vector<std::unique_ptr<Worker>> Workers;
};

// The search of main's position with the helpers beside it: they start with it and are
// stopped at once when it ends. The answer is main's.
Move SearchWithHelpers(SearchThread& main, HelperPool& helpers);
