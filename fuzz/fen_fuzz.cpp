// FEN/EPD text, as "setboard" and the bench hand it to the setup. A rejected text must leave no
// usable position, an accepted one a usable position whatever its EPD operation; a position that was set up must be consistent, give back its own FEN, and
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

// Each text is set up over the previous input's position, as "setboard" sets up over the game.
static Position Pos;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return -1;
  const std::string text(reinterpret_cast<const char*>(data), size);
  EpdOperation epd;
  const bool accepted = SetupPosition(Pos, text.c_str(), &epd);
  if (accepted != Pos.IsValid)
    FuzzFailure(accepted ? "an accepted setup left no valid position" : "a rejected setup left a valid position", &Pos);
  if (!accepted) return 0;
  CheckPosition(Pos, "after setup");

  char fen[128] = {};
  PositionToFen(Pos, fen);
  const uint64_t key = Pos.HashKey;
  const uint32_t pawnKey = Pos.PawnHashKey;
  if (!SetupPosition(Pos, fen)) FuzzFailure("the engine rejects its own FEN", &Pos);
  char again[128] = {};
  PositionToFen(Pos, again);
  if (strcmp(fen, again) != 0) FuzzFailure("FEN round trip changes the text", &Pos);
  if (Pos.HashKey != key || Pos.PawnHashKey != pawnKey) FuzzFailure("FEN round trip changes the keys", &Pos);

  CheckMoveTree(Pos, 2);
  return 0;
}
