// The protocol's command stream: any bytes as the engine's standard input, from the handshake
// to the end of the input (which ends the loop as "quit" does).
//
// Two things are changed so that a run stays fast and harmless:
// - The converter commands take file names from the input and write files; their names are
//   spoiled ("game2" and "2game" lose their digit), so they stay ordinary ignored words. The
//   converters have fuzz targets of their own.
// - Every search has a small node budget, so every "go", "test", ponder or analysis ends within
//   milliseconds whatever "time", "level", "st" and "sd" said, and the main thread's wait ends
//   early.
// Between inputs the command loop puts the front end's settings back to their start values, and
// the position is cleared by a rejected setup, as in a freshly started engine.
#include <cstdio>
#include <initializer_list>
#include <string>

#include "book/book.h"
#include "frontend/xboard.h"
#include "game/engine.h"
#include "base/log.h"
#include "position/setup.h"
#include "search/search.h"
#include "support.h"

namespace {

// Nodes a search of the fuzzer's may visit: enough for the first iterations of most positions.
constexpr uint64_t SearchNodeBudget = 3000;

void SpoilFileCommands(std::string& text) {
  for (const char* word : {"game2", "2game"})
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
      text[at + (word[0] == '2' ? 0 : 4)] = '_';
}

// A two-line book (1. e4 e5 and 1. d4 d5) so that "new" loads and plays book moves.
void WriteSmallBook() {
  const uint8_t book[] = {'2', '\n', 2, 0x24, 0x0d, 0x1c, 0x03, 2, 0xe3, 0x0c, 0xdb, 0x02};
  WriteFile("Horvel.book", book, sizeof book);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PrepareFuzzProcess(argc, argv);
  WriteSmallBook();
  FuzzEngine().SetNodeCap(SearchNodeBudget);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Bounded so that even an input made only of "go" or "new" runs in a few seconds.
  if (size > 2048) return -1;
  std::string text(reinterpret_cast<const char*>(data), size);
  SpoilFileCommands(text);
  if (text.empty()) text = "\n";  // fmemopen needs at least one byte

  FuzzEngine().SetupGame("", false);  // rejected: no position, as at start-up
  FuzzEngine().SetNodeCap(SearchNodeBudget);

  FILE* in = fmemopen(text.data(), text.size(), "r");
  if (!in) {
    perror("fmemopen");
    abort();
  }
  OpenLog();
  RunCommandLoop(FuzzEngine(), in);
  fclose(in);
  CloseLog();
  CheckPosition(FuzzEngine().GamePosition(), "after the command stream");
  return 0;
}
