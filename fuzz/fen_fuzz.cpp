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

  // The same text as Chess960 (Shredder-FEN or X-FEN castling): a setup is consistent and gives
  // back its own FEN with the same keys. (The move walk's rules model knows standard castling
  // only; the Chess960 perft table checks its moves.)
  static Position chess960;
  if (!SetupPosition(chess960, text.c_str(), nullptr, true)) {
    if (chess960.IsValid) FuzzFailure("a rejected Chess960 setup left a valid position", &chess960);
    return 0;
  }
  CheckPosition(chess960, "after a Chess960 setup");
  PositionToFen(chess960, fen);
  const uint64_t key960 = chess960.HashKey;
  if (!SetupPosition(chess960, fen, nullptr, true)) FuzzFailure("the engine rejects its own Chess960 FEN", &chess960);
  PositionToFen(chess960, again);
  if (strcmp(fen, again) != 0) FuzzFailure("Chess960 FEN round trip changes the text", &chess960);
  if (chess960.HashKey != key960) FuzzFailure("Chess960 FEN round trip changes the key", &chess960);
  return 0;
}
