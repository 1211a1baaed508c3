// GAME files: any bytes as the input of "game2pgn", "game2pos" and the book builder, and the
// book it builds loaded from the standard start. Corrupt files must give messages, never a
// crash, and leave the game's position consistent (the converters work on boards of their own).
#include <cstdio>
#include <initializer_list>

#include "position/setup.h"
#include "base/types.h"
#include "support.h"
#include "tools/converters.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PrepareFuzzProcess(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return -1;
  WriteFile("in.game", data, size);
  for (const char* out : {"out.pgn", "out.pos", "Horvel.book"}) std::remove(out);
  Game2Pgn("in.game", "out.pgn");
  CheckPosition(FuzzEngine().GamePosition(), "after game2pgn");
  Game2Pos("in.game", "out.pos");
  CheckPosition(FuzzEngine().GamePosition(), "after game2pos");
  Game2Book("in.game", "Horvel.book");
  CheckPosition(FuzzEngine().GamePosition(), "after game2book");
  // Whatever the builder wrote, the standard start loads it as the engine's book.
  if (FuzzEngine().SetupGame(StartFen, true) == SetupOutcome::Rejected) FuzzFailure("the standard start is rejected");
  CheckPosition(FuzzEngine().GamePosition(), "after loading the built book");
  return 0;
}
