// FEN/EPD text, as "setboard" and the bench hand it to the setup. A rejected text must leave no
// usable position; a position that was set up must be consistent, give back its own FEN, and
// survive a two-ply walk of every legal move.
#include <cstring>
#include <string>

#include "base/position.h"
#include "position/setup.h"
#include "support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PrepareFuzzProcess(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return -1;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // False with a valid position is an EPD operation whose move could not be read: the position
  // itself is set up and must hold up like any other.
  const bool accepted = SetupPosition(text.c_str());
  if (!PositionIsValid()) {
    if (accepted) FuzzFailure("an accepted setup left no valid position");
    return 0;
  }
  CheckPosition("after setup");

  char fen[128] = {};
  PositionToFen(fen);
  const uint64_t key = HashKey;
  const uint32_t pawnKey = PawnHashKey;
  if (!SetupPosition(fen)) FuzzFailure("the engine rejects its own FEN");
  char again[128] = {};
  PositionToFen(again);
  if (strcmp(fen, again) != 0) FuzzFailure("FEN round trip changes the text");
  if (HashKey != key || PawnHashKey != pawnKey) FuzzFailure("FEN round trip changes the keys");

  CheckMoveTree(2);
  return 0;
}
