// What every fuzz target shares: a scratch working directory, a silenced standard output, and
// the checks run on the position after each input.
#pragma once
#include <cstddef>
#include <cstdint>

// Once per process, from LLVMFuzzerInitialize with its arguments: makes a fresh directory under
// $TMPDIR (or /tmp) the working directory, so the log, books and converter outputs land there,
// after turning relative paths among the fuzzer's arguments (corpora, inputs, artifact prefix)
// into absolute ones; sends standard output to /dev/null (libFuzzer reports on standard error);
// fills the precomputed tables.
void PrepareFuzzProcess(int* argc, char*** argv);

// Creates or truncates name in the working directory and writes size bytes into it.
void WriteFile(const char* name, const uint8_t* data, size_t size);

// Prints what went wrong and the position's FEN on standard error, then aborts (a finding).
[[noreturn]] void FuzzFailure(const char* what);

// When a position is set up: its board, bitboards and keys must agree (PositionInvariantsHold).
void CheckPosition(const char* where);

// When a position is set up: walks every legal move to the given depth with make/unmake and
// checks that the generators never attack a king, that the all-moves and evasion lists agree
// on the legal moves in check, that KingLeftInCheck agrees with a plain board scan, that each
// position reached is consistent, and that unmake restores every field.
void CheckMoveTree(int depth);
