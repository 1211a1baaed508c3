// horvel-bench: the engine's yardstick, outside the protocol.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bench.h"
#include "base/tables.h"
#include "position/setup.h"
#include "search/tt.h"

// A function-local static holds the one Position that BenchSetup fills and every sub-command
// reads, so they all work on the same object, which is built on the first call.
Position& BenchPosition() {
  static Position position;
  return position;
}

// Positions are Chess960 ones (castling fields in Shredder-FEN or X-FEN) after --chess960.
static bool BenchChess960 = false;

bool BenchSetup(const char* fen) {
  // A null fen sets up StartFen. The Chess960 flag is read at each setup, so main must strip
  // --chess960 from the arguments before any command runs.
  if (SetupPosition(BenchPosition(), fen ? fen : StartFen, nullptr, BenchChess960)) return true;
  std::fprintf(stderr, "rejected position: %s\n", fen ? fen : "");
  return false;
}

int main(int argc, char** argv) {
  InitTables();
  // --chess960 anywhere after the command: taken out of the arguments.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    // The test i >= 2 keeps argv[1] as the command. For example, "perft --chess960 3 FEN" becomes
    // "perft 3 FEN" with argc 4 and the flag set.
    if (i >= 2 && std::strcmp(argv[i], "--chess960") == 0) BenchChess960 = true;
    else argv[kept++] = argv[i];
  }
  argc = kept;
  if (argc >= 2) {
    const char* cmd = argv[1];
    for (const char* name : {"perft", "divide", "perft-suite", "moves", "captures"})
      if (std::strcmp(cmd, name) == 0) return BenchPerft(argc, argv);
    for (const char* name : {"search", "eval", "think", "zobrist"})
      if (std::strcmp(cmd, name) == 0) return BenchSearch(argc, argv);
    if (std::strcmp(cmd, "tune") == 0) return BenchTune(argc, argv);
  }
  // An unknown command or a missing one falls through to the usage text and exit status 2.
  std::fprintf(stderr,
               "usage: horvel-bench perft DEPTH [FEN] | divide DEPTH [FEN] | perft-suite FILE |\n"
               "       (each of these and moves/captures with --chess960 for Chess960 positions) |\n"
               "       moves [FEN] | captures [FEN] | search [--style classic|strong] [DEPTH] [--threads N] |\n"
               "       eval [FEN] | think DEPTH [FEN] | zobrist | tune DATA OUTPUT.cpp [EPOCHS [REG [LAMBDA]]]\n");
  return 2;
}
