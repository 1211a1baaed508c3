// PGN text: the reader on a memory stream game after game, then the same bytes as a file through
// "pgn2game" into a GAME file, whose games "game2pgn" must write back. Reading errors are
// ordinary results; crashes, hangs, sanitizer reports and an inconsistent position are findings.
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "position/setup.h"
#include "support.h"
#include "tools/converters.h"
#include "tools/pgn.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PrepareFuzzProcess(argc, argv);
  return 0;
}

static GameRecord Record;

// The reader's board: the standard start, where every game that is read begins and ends.
static ToolBoard& Board() {
  static const std::unique_ptr<ToolBoard> board = [] {
    auto b = std::make_unique<ToolBoard>();
    if (!SetupPosition(b->Pos, StartFen)) FuzzFailure("the standard start is rejected");
    return b;
  }();
  return *board;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return -1;
  {
    ToolBoard& board = Board();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    // Each call reads one game or fails; the stream only moves forward, so this ends.
    for (int games = 0; games < 1000 && in.good(); ++games) {
      try {
        ReadGame(board, in, Record);
      } catch (...) {
        // A reading error: the converters report it and go on with the next file.
      }
      CheckPosition(board.Pos, "after ReadGame");
      char fen[128] = {};
      PositionToFen(board.Pos, fen);
      if (std::strcmp(fen, StartFen) != 0) FuzzFailure("ReadGame does not take its moves back", &board.Pos);
      if (in.eof()) break;
    }
  }
  WriteFile("in.pgn", data, size);
  std::remove("out.game");
  std::remove("out.pgn");
  Pgn2Game("in.pgn", "out.game");
  CheckPosition(FuzzEngine().GamePosition(), "after pgn2game");
  Game2Pgn("out.game", "out.pgn");
  CheckPosition(FuzzEngine().GamePosition(), "after game2pgn");
  return 0;
}
