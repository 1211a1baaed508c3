// The UCI protocol. The game layer does the work as it does for xboard (the same clock rule,
// book, search limits, stops and pondering); this file turns UCI's words into those calls and
// writes every line a UCI front end sees.
//
// The game position is always the one the last "position" command set: the engine's move is
// reported, never played. While a search runs the main thread keeps reading the input, so that
// "isready", "stop", "ponderhit" and "quit" act at once.
#include "frontend/uci.h"

#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/log.h"
#include "book/format.h"
#include "frontend/input.h"
#include "frontend/report.h"
#include "frontend/wait.h"
#include "game/engine.h"
#include "game/game.h"
#include "game/state.h"
#include "position/notation.h"
#include "search/search.h"

namespace {

constexpr const char* EngineVersion = HORVEL_VERSION;  // the project's version, from the build
// How long the main thread waits for input at a time while a search without deadline runs.
constexpr uint32_t InputPollMs = 10;
constexpr uint64_t MsPerSecond = 1000;
// A "position" never holds more moves than the game record can rebuild with the engine's own
// move added.
constexpr size_t MaxPositionMoves = GameMovesCapacity - 1;

// The options: Ponder is kept in Game.PonderEnabled.
bool OwnBook = true;

// The search a "go" started while its bestmove is owed.
struct PendingSearch {
  bool Active = false;
  bool Infinite = false;   // "go infinite": the bestmove waits for "stop"
  bool Pondering = false;  // "go ponder" before "ponderhit"
  bool Timed = false;      // a clock or a move time gives the move a deadline
  SearchLimits Limits;     // what the search may do (kept for "ponderhit")
};
PendingSearch Search;

// The text may hold words of the input: it is shown as PrintableText.
void PrintInfoString(const std::string& text) {
  const std::string shown = PrintableText(text);
  std::printf("info string %s\n", shown.c_str());
  LogFormat("-M: %s", shown.c_str());
}

bool ParseNumber(const std::string& word, int64_t& value) {
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  return error == std::errc() && stop == end;
}

bool EqualIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && !b[i];
}

std::string MoveText(Move move) {
  char text[8];
  MoveToText(text, move);
  return text;
}

void PrintIdentity() {
  std::printf("id name Horvel %s\n", EngineVersion);
  std::printf("id author The Horvel developers\n");
  std::printf("option name Ponder type check default false\n");
  std::printf("option name OwnBook type check default true\n");
  std::printf("option name Style type combo default Classic var Classic var Strong\n");
  std::printf("uciok\n");
}

// Search reports (engine thread): after each iteration and on a new best root move.
void PrintSearchInfo(const SearchInfo& info) {
  const uint32_t ms = ElapsedMs() - Progress.StartMs.load(std::memory_order_relaxed);
  const uint64_t nps = info.Nodes * MsPerSecond / (ms > 0 ? ms : 1);
  char score[32];
  if (info.Score >= MateThreshold || info.Score <= -MateThreshold)
    std::snprintf(score, sizeof score, "mate %d", MateInMoves(info.Score));
  else
    std::snprintf(score, sizeof score, "cp %d", info.Score);
  std::string pv;
  for (int i = 0; i < info.PvLength; ++i) pv += (i ? " " : " pv ") + MoveText(info.Pv[i]);
  std::printf("info depth %d score %s nodes %" PRIu64 " nps %" PRIu64 " time %u%s\n", info.Depth, score,
              info.Nodes, nps, ms, pv.c_str());
}

// After a search: the nodes it visited in all, also past its last report.
void PrintSearchTotal(uint64_t nodes) {
  const uint32_t ms = ElapsedMs() - Progress.StartMs.load(std::memory_order_relaxed);
  const uint64_t nps = nodes * MsPerSecond / (ms > 0 ? ms : 1);
  std::printf("info nodes %" PRIu64 " nps %" PRIu64 " time %u\n", nodes, nps, ms);
}

void PrintBestMove(Move move, Move ponder) {
  const std::string text = move ? MoveText(move) : "0000";
  if (ponder)
    std::printf("bestmove %s ponder %s\n", text.c_str(), MoveText(ponder).c_str());
  else
    std::printf("bestmove %s\n", text.c_str());
  LogFormat("-M: bestmove %s", text.c_str());
}

// A setup of the game from text; a missing book is told to the user.
SetupOutcome Setup(const char* text) {
  const SetupOutcome outcome = SetupGame(text, OwnBook);
  if (outcome == SetupOutcome::BookMissing) PrintInfoString(std::string("no opening book: ") + BookFileName + " is missing or broken");
  return outcome;
}

// Back to a game kept before a command changed it. setUpAgain: the command set up another
// game, so the table and the book are made as that game's own setup made them.
void RestoreGame(const GameSinceSetupState& kept, bool setUpAgain) {
  if (setUpAgain) SetupGame(kept.SetupText, OwnBook);
  GameSinceSetup = kept;
  if (!RebuildGame(kept.MoveCount)) LogLine("-M: the game could not be set up again");
}

// Ends the owed search and sends its bestmove. moveNow: stopped by the front end; otherwise
// it ended by itself or its allotment is used, and it is stopped as the engine's own move is
// (extra time for a failing search, never past the clock).
void EndSearch(bool moveNow) {
  if (moveNow) MoveNow();
  AwaitEngineMove();
  const EngineMoveResult result = FinishEngineMove(false);
  Search = PendingSearch{};
  PrintSearchTotal(result.Nodes);
  if (result.Best) {
    PrintBestMove(result.Best, result.Ponder);
    return;
  }
  // The game has ended by rule (or has no move). A UCI front end judges draws itself: it gets
  // the table's move, or any.
  Move move = ExpectedReply();
  if (!move) move = FirstLegalGameMove();
  PrintBestMove(move, 0);
}

// Waits while a search runs until input is there, ending the search when it has ended by
// itself (not before "stop" or "ponderhit" when it must wait for them) or its time is up.
void AwaitSearch() {
  if (!Search.Active) return;
  if (Search.Infinite || Search.Pondering) {
    while (!InputReady()) WaitForInput(InputPollMs);
    return;
  }
  if (AwaitEngineMoveOrInput()) EndSearch(false);
}

// The Style combo: Classic or Strong; any other value is refused and changes nothing.
void SetStyleOption(const std::string& value) {
  if (EqualIgnoringCase(value, "Classic") || EqualIgnoringCase(value, "Strong")) {
    Game.Style = EqualIgnoringCase(value, "Strong") ? SearchStyle::Strong : SearchStyle::Classic;
    LogFormat("-M: option Style %s", Game.Style == SearchStyle::Strong ? "Strong" : "Classic");
  } else {
    PrintInfoString("option Style takes Classic or Strong, not \"" + value + "\"; nothing changed");
  }
}

// "setoption name NAME [value VALUE]": the two check options and the Style combo.
void SetOptionCommand() {
  const std::vector<std::string> words = ReadLineWords();
  std::string name, value;
  size_t i = 0;
  if (i < words.size() && words[i] == "name") ++i;
  for (; i < words.size() && words[i] != "value"; ++i) name += (name.empty() ? "" : " ") + words[i];
  const bool hasValue = i < words.size();
  for (++i; i < words.size(); ++i) value += (value.empty() ? "" : " ") + words[i];

  if (EqualIgnoringCase(name, "Style")) {
    SetStyleOption(value);
    return;
  }
  const bool ponder = EqualIgnoringCase(name, "Ponder");
  if (!ponder && !EqualIgnoringCase(name, "OwnBook")) {
    PrintInfoString("unknown option \"" + name + "\", nothing changed");
    return;
  }
  const bool on = EqualIgnoringCase(value, "true");
  if (!hasValue || (!on && !EqualIgnoringCase(value, "false"))) {
    PrintInfoString("option " + name + " takes true or false, not \"" + value + "\"; nothing changed");
    return;
  }
  if (ponder)
    Game.PonderEnabled = on;
  else
    OwnBook = on;
  LogFormat("-M: option %s %s", ponder ? "Ponder" : "OwnBook", on ? "on" : "off");
}

// "position startpos|fen FEN [moves M1 M2 ...]": all or nothing. A game with the same setup
// keeps its table and plays only the moves it does not have yet.
void PositionCommand() {
  const std::vector<std::string> words = ReadLineWords();
  StopThinking();
  std::string text;
  size_t i = 0;
  if (i < words.size() && words[i] == "startpos") {
    text = StartFen;
    ++i;
  } else if (i < words.size() && words[i] == "fen") {
    for (++i; i < words.size() && words[i] != "moves"; ++i) text += (text.empty() ? "" : " ") + words[i];
  } else {
    PrintInfoString("position needs startpos or fen; position unchanged");
    return;
  }
  while (i < words.size() && words[i] != "moves") ++i;
  const size_t first = i < words.size() ? i + 1 : i;
  if (text.size() >= size_t(SetupTextSize)) {
    PrintInfoString("FEN longer than " + std::to_string(SetupTextSize - 1) + " characters; position unchanged");
    return;
  }
  if (words.size() - first > MaxPositionMoves) {
    PrintInfoString("more than " + std::to_string(MaxPositionMoves) + " moves; position unchanged");
    return;
  }

  static GameSinceSetupState kept;  // large: kept off the stack
  kept = GameSinceSetup;
  const bool sameSetup = GameIsSetUp() && !GameSinceSetup.Overflowed && text == GameSinceSetup.SetupText;
  size_t next = first;
  if (sameSetup) {
    int common = 0;
    while (common < GameSinceSetup.MoveCount && next < words.size() &&
           words[next] == MoveText(GameSinceSetup.Moves[common])) {
      ++common;
      ++next;
    }
    if (common < GameSinceSetup.MoveCount) RebuildGame(common);
  } else if (Setup(text.c_str()) == SetupOutcome::Rejected) {
    PrintInfoString("FEN not accepted: " + text + "; position unchanged");
    RestoreGame(kept, false);
    return;
  }
  for (; next < words.size(); ++next) {
    const Move move = ParseGameMove(words[next].c_str());
    if (move == 0 || !IsLegalGameMove(move)) {
      PrintInfoString("illegal move " + words[next] + "; position unchanged");
      RestoreGame(kept, !sameSetup);
      return;
    }
    PlayMove(move);
  }
}

// The limits of a "go" as read from its words.
struct GoLimits {
  int64_t time[2] = {-1, -1};  // by colour; -1: none given (a negative clock is taken as 0)
  int64_t increment[2] = {0, 0};
  int64_t movesToGo = 0;
  int64_t moveTime = 0;
  int64_t depth = 0;
  int64_t nodes = 0;
  bool hasTime[2] = {false, false};
  bool infinite = false;
  bool ponder = false;
  int searchMoves = 0;  // legal moves named after "searchmoves"
  Move rootMoves[MaxMoves] = {};
};

// Reads the number after words[i] into value and steps over it; a word that is no number
// leaves that field unset and is read as the next word of the command.
bool ReadGoNumber(const std::vector<std::string>& words, size_t& i, int64_t& value) {
  if (i + 1 < words.size() && ParseNumber(words[i + 1], value)) {
    ++i;
    return true;
  }
  PrintInfoString("go: " + words[i] + " needs a number; ignored");
  return false;
}

GoLimits ReadGoLimits(const std::vector<std::string>& words) {
  GoLimits go;
  int64_t n;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    const int colour = w[0] == 'w' ? White : Black;
    if (w == "wtime" || w == "btime") {
      if (ReadGoNumber(words, i, n)) {
        go.time[colour] = n;
        go.hasTime[colour] = true;
      }
    } else if (w == "winc" || w == "binc") {
      if (ReadGoNumber(words, i, n)) go.increment[colour] = n;
    } else if (w == "movestogo") {
      if (ReadGoNumber(words, i, n) && n > 0) go.movesToGo = n;
    } else if (w == "movetime") {
      if (ReadGoNumber(words, i, n) && n > 0) go.moveTime = n;
    } else if (w == "depth") {
      if (ReadGoNumber(words, i, n) && n > 0) go.depth = n;
    } else if (w == "nodes") {
      if (ReadGoNumber(words, i, n) && n > 0) go.nodes = n;
    } else if (w == "infinite") {
      go.infinite = true;
    } else if (w == "ponder") {
      go.ponder = true;
    } else if (w == "searchmoves") {
      // Every following word with the shape of a move; only the legal ones count.
      for (; i + 1 < words.size(); ++i) {
        const Move move = ParseGameMove(words[i + 1].c_str());
        if (move == 0) break;
        if (!IsLegalGameMove(move))
          PrintInfoString("searchmoves: " + words[i + 1] + " is not legal here; ignored");
        else if (go.searchMoves < MaxMoves)
          go.rootMoves[go.searchMoves++] = move;
      }
    } else {
      LogFormat("-M: go: %s not understood, ignored", PrintableText(w).c_str());
    }
  }
  return go;
}

// Hands the clock to the game layer (the side to move's, with xboard's allotment rule, or a
// fixed move time) and turns the rest into the search's limits: a depth, a node budget, the
// allowed root moves.
SearchLimits ApplyGoLimits(const GoLimits& go) {
  const int side = int(GamePosition().SideToMove);
  int64_t increment = go.increment[side];
  if (increment < 0) increment = 0;
  if (increment > MaxMoveTimeMs) increment = MaxMoveTimeMs;
  SetLevel(go.movesToGo, uint32_t(increment));  // also ends the last go's fixed move time
  if (go.hasTime[side])
    SetClock(go.time[side] < 0 ? -1 : go.time[side]);
  else
    Game.ClockLimitMs = NoClockLimit;
  if (go.moveTime) SetFixedMoveTime(uint32_t(go.moveTime > MaxMoveTimeMs ? MaxMoveTimeMs : go.moveTime));
  SearchLimits limits;
  limits.Depth = go.depth ? uint32_t(go.depth > MaxSearchDepth ? MaxSearchDepth : go.depth) : MaxSearchDepth;
  if (go.nodes) limits.Nodes = uint64_t(go.nodes);
  limits.RootMoveCount = go.searchMoves;
  for (int i = 0; i < go.searchMoves; ++i) limits.RootMoves[i] = go.rootMoves[i];
  limits.Style = Game.Style;
  return limits;
}

void GoCommand() {
  const std::vector<std::string> words = ReadLineWords();
  StopThinking();
  if (!GameIsSetUp()) {
    PrintInfoString("no position to search");
    PrintBestMove(0, 0);
    return;
  }
  const GoLimits go = ReadGoLimits(words);
  const SearchLimits limits = ApplyGoLimits(go);
  // A book position is answered at once, unless the front end wants a search.
  if (OwnBook && !go.infinite && !go.ponder && !go.searchMoves) {
    if (const Move move = PlayBookMove(false)) {
      PrintInfoString("book move");
      PrintBestMove(move, 0);
      return;
    }
  }
  Search.Active = true;
  Search.Infinite = go.infinite;
  Search.Pondering = go.ponder;
  Search.Timed = !go.infinite && (go.hasTime[GamePosition().SideToMove] || go.moveTime);
  Search.Limits = limits;
  if (go.ponder)
    StartPonderSearch(limits);
  else
    BeginEngineMove(limits, Search.Timed);
}

// The expected reply was played: the ponder search goes on as the engine's own, on the clock
// of the "go ponder" that started it.
void PonderHit() {
  if (!Search.Active || !Search.Pondering) {
    LogLine("-M: ponderhit while not pondering, ignored");
    return;
  }
  LogLine("-GOOD PONDER");
  Search.Pondering = false;
  BeginEngineMove(Search.Limits, Search.Timed);
}

void NewGame() {
  StopThinking();
  Setup(StartFen);
  Game.ClockLimitMs = NoClockLimit;
  Game.BookMovePlayed = 0;
}

}  // namespace

void EnterUciMode() {
  LogLine("::cmd:: uci");
  ReportSearchInfo = PrintSearchInfo;
  SearchInfoWanted.store(true, std::memory_order_relaxed);
}

void RunUciLoop() {
  OwnBook = true;
  Game.PonderEnabled = 0;
  Search = PendingSearch{};
  PrintIdentity();
  Setup(StartFen);

  std::string word;
  for (;;) {
    AwaitSearch();
    // The end of the input ends the program as "quit" does.
    if (!ReadWord(word)) {
      LogLine("-M: end of input");
      break;
    }
    LogFormat("::cmd:: %s", PrintableText(word).c_str());
    if (word == "quit") break;
    if (word == "isready") {
      std::printf("readyok\n");
      continue;
    }
    if (word == "stop") {
      if (Search.Active) EndSearch(true);
      continue;
    }
    if (word == "ponderhit") {
      PonderHit();
      continue;
    }
    if (word == "debug" || word == "register") {
      ReadLineWords();  // accepted, nothing to do
      continue;
    }
    const bool known = word == "uci" || word == "ucinewgame" || word == "setoption" || word == "position" || word == "go";
    if (!known) {
      LogFormat("-M: %s not understood, ignored", PrintableText(word).c_str());
      continue;
    }
    // The rest change what a search would work on: a search still running ends first, with
    // its bestmove, as after "stop".
    if (Search.Active) EndSearch(true);
    if (word == "uci") {
      PrintIdentity();
    } else if (word == "ucinewgame") {
      NewGame();
    } else if (word == "setoption") {
      SetOptionCommand();
    } else if (word == "position") {
      PositionCommand();
    } else {
      GoCommand();
    }
  }
  StopThinking();
  EndEngineThread();
}
