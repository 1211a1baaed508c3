// The engine the unit tests drive the game through: one for the whole test program, made on
// first use (after the constant tables).
#pragma once
#include <memory>

#include "game/engine.h"

inline Engine& TestEngine() {
  static Engine engine;
  return engine;
}

// The table the unit tests probe and store in directly, and give to the workers they drive.
inline TranspositionTable& TestTable() {
  static TranspositionTable table;
  return table;
}

// The search thread a test program drives directly (a few MB: made once, on the heap), on the
// tests' table.
inline Worker& TestWorker() {
  static const std::unique_ptr<Worker> thread = [] {
    auto worker = std::make_unique<Worker>();
    worker->TT = &TestTable();
    return worker;
  }();
  return *thread;
}
