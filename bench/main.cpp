// horvel-bench: the engine's yardstick, outside the protocol.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bench.h"
#include "base/tables.h"
#include "position/setup.h"
#include "search/tt.h"

Position& BenchPosition() {
  static Position position;
  return position;
}

bool BenchSetup(const char* fen) {
  if (SetupPosition(BenchPosition(), fen ? fen : StartFen)) return true;
  std::fprintf(stderr, "rejected position: %s\n", fen ? fen : "");
  return false;
}

int main(int argc, char** argv) {
  InitTables();
  if (argc >= 2) {
    const char* cmd = argv[1];
    for (const char* name : {"perft", "divide", "perft-suite", "moves", "captures"})
      if (std::strcmp(cmd, name) == 0) return BenchPerft(argc, argv);
    for (const char* name : {"search", "eval", "think", "zobrist"})
      if (std::strcmp(cmd, name) == 0) return BenchSearch(argc, argv);
    if (std::strcmp(cmd, "tune") == 0) return BenchTune(argc, argv);
  }
  std::fprintf(stderr,
               "usage: horvel-bench perft DEPTH [FEN] | divide DEPTH [FEN] | perft-suite FILE |\n"
               "       moves [FEN] | captures [FEN] | search [--style classic|strong] [DEPTH] [--threads N] |\n"
               "       eval [FEN] | think DEPTH [FEN] | zobrist | tune DATA OUTPUT.cpp [EPOCHS]\n");
  return 2;
}
