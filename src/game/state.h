// The game layer's state: the engine state word, the clock settings, the book and ponder
// flags and the record of the game since its last setup. Written by the main thread only;
// EngineState is also read by the engine thread, hence atomic.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/types.h"
#include "search/search.h"

enum : uint32_t {
  EngineIdle = 0, EngineThinking = 1, EnginePondering = 2, EngineWaiting = 3, EngineQuit = 4,
  EngineAnalyzing = 5,
};

inline std::atomic<uint32_t> EngineState{EngineIdle};

// No limit on the engine's next move yet (no clock has arrived since the game began).
constexpr uint32_t NoClockLimit = 0xffffffffu;
// Moves per control when a level gives none (an incremental or sudden-death control).
constexpr uint32_t DefaultMovesPerControl = 40;
// No allotment is longer than this, whatever the clock and the increment say.
constexpr uint32_t MaxMoveTimeMs = 60 * 60 * 1000;
// The deepest iteration a search may reach.
constexpr uint32_t MaxSearchDepth = MaxPly;
// The most search threads and lines one may ask for.
constexpr int MaxSearchThreads = 256;
constexpr int MaxMultiPv = 64;
// The memory of one search thread's own tables, in MB, rounded up.
constexpr uint64_t SearchThreadMB = (sizeof(SearchThread) >> 20) + 1;

struct GameSettings {
  uint8_t PonderEnabled = 1;
  // The book's moves are played (and the book is loaded at the standard start).
  uint8_t OwnBook = 1;
  uint32_t MovesPerControl = DefaultMovesPerControl;
  uint32_t IncrementMs = 0;
  // The allotment of the engine's next move.
  uint32_t MoveTimeMs = 0;
  // The longest the engine's next move may take, all extra time included, without running out
  // of clock: the remaining clock less a reserve, from the last clock. NoClockLimit until a
  // clock arrives and after a new game is set up.
  uint32_t ClockLimitMs = NoClockLimit;
  // When the engine's clock began running for the move being searched (ElapsedMs).
  uint32_t MoveClockStartMs = 0;
  // When the running search was started (ElapsedMs); 0 once it has been stopped.
  uint32_t SearchStartMs = 0;
  // The last move came from the book: the first searched move gets the out-of-book bonus.
  uint8_t BookMovePlayed = 0;
  // A fixed time for every move instead of the clock's allotment (0: none).
  uint32_t FixedMoveTimeMs = 0;
  // The deepest iteration of every search.
  uint32_t DepthLimit = MaxSearchDepth;
  // Search threads, and the lines a search shows.
  uint32_t Threads = 1;
  uint32_t MultiPv = 1;
  // How every search plays (the front ends' Style option).
  SearchStyle Style = SearchStyle::Classic;
};
inline GameSettings Game;

// The game since its last setup: the setup text and every move played since, so that any
// earlier position can be set up again exactly (board, keys, history and draw counters).
constexpr int SetupTextSize = 256;
// More plies than any game can have before the fifty-move rule ends it.
constexpr int GameMovesCapacity = 12288;
struct GameSinceSetupState {
  char SetupText[SetupTextSize] = {};
  Move Moves[GameMovesCapacity] = {};
  int MoveCount = 0;
  // More moves were played than the record holds: earlier positions can no longer be rebuilt.
  bool Overflowed = false;
  // The setup was the standard start: the moves are a path the book's lines may share.
  bool FromStandardStart = false;
};
inline GameSinceSetupState GameSinceSetup;
