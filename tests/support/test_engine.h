// The engine the unit tests drive the game through: one for the whole test program, made on
// first use (after the constant tables).
#pragma once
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
