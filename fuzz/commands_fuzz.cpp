// The protocol's command stream: any bytes as the engine's standard input, from the handshake
// to the end of the input (which ends the loop as "quit" does).
//
// Two things are changed so that a run stays fast and harmless:
// - The converter commands take file names from the input and write files; their names are
//   spoiled ("game2" and "2game" lose their digit), so they stay ordinary ignored words. The
//   converters have fuzz targets of their own.
// - A watchdog thread raises StopFlag whenever the engine thread searches or ponders. The search
//   honours it after its depth-2 iteration, so every "go", "test" or ponder ends within
//   milliseconds whatever "time" and "level" said, and the main thread's wait ends early.
// Between inputs the front end's settings go back to their start values and the position is
// cleared by a rejected setup, as in a freshly started engine.
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <thread>

#include "book/book.h"
#include "frontend/commands.h"
#include "game/engine.h"
#include "game/game.h"
#include "base/log.h"
#include "game/state.h"
#include "position/setup.h"
#include "support.h"

namespace {

void Watchdog() {
  for (;;) {
    const uint32_t state = EngineState.load(std::memory_order_relaxed);
    if (state == EngineThinking || state == EnginePondering) StopFlag.store(1, std::memory_order_relaxed);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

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
  std::thread(Watchdog).detach();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Bounded so that even an input made only of "go" or "new" runs in a few seconds.
  if (size > 2048) return -1;
  std::string text(reinterpret_cast<const char*>(data), size);
  SpoilFileCommands(text);
  if (text.empty()) text = "\n";  // fmemopen needs at least one byte

  (SetupGame("", false) != SetupOutcome::Rejected);
  PonderMove = 0;
  BookMovePlayed = 0;
  MovesPerControl = 40;
  IncrementMs = 0;
  MoveTimeMs = 0;

  FILE* in = fmemopen(text.data(), text.size(), "r");
  if (!in) {
    perror("fmemopen");
    abort();
  }
  OpenLog();
  CommandInput = in;
  RunCommandLoop();
  CommandInput = stdin;
  fclose(in);
  CloseLog();
  CheckPosition("after the command stream");
  return 0;
}
