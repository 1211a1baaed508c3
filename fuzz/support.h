// What every fuzz target shares: a scratch working directory, a silenced standard output, and
// the checks run on the position after each input.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/position.h"
#include "board/invariants.h"
#include "game/engine.h"

// Once per process, from LLVMFuzzerInitialize with its arguments: makes a fresh directory under
// $TMPDIR (or /tmp) the working directory, so the log, books and converter outputs land there,
// after turning relative paths among the fuzzer's arguments (corpora, inputs, artifact prefix)
// into absolute ones; sends standard output to /dev/null (libFuzzer reports on standard error);
// fills the precomputed tables.
void PrepareFuzzProcess(int* argc, char*** argv);

// Creates or truncates name in the working directory and writes size bytes into it.
void WriteFile(const char* name, const uint8_t* data, size_t size);

// Prints what went wrong and, when given, the position's FEN on standard error, then aborts
// (a finding).
[[noreturn]] void FuzzFailure(const char* what, const Position* pos = nullptr);

// When pos is set up: its board, bitboards and keys must agree (PositionInvariantsHold).
void CheckPosition(const Position& pos, const char* where);

// When pos is set up: walks every legal move of a copy of it to the given depth with
// make/unmake and checks that the wire notation gives back each move of its first ply, that the
// generators never attack a king, that the all-moves and evasion lists agree on the legal moves
// in check, that KingLeftInCheck agrees with a plain board scan, that each position reached is
// consistent, and that unmake restores every field.
void CheckMoveTree(const Position& pos, int depth);

// The engine a fuzz target drives: one for the whole process, made on first use.
inline Engine& FuzzEngine() {
  static Engine engine;
  return engine;
}
