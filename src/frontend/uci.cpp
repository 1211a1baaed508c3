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
#include "frontend/options.h"
#include "frontend/report.h"
#include "frontend/wait.h"
#include "game/engine.h"
#include "position/notation.h"
#include "search/search.h"

namespace {

constexpr const char* EngineVersion = HORVEL_VERSION;  // the project's version, from the build
constexpr uint64_t MsPerSecond = 1000;
// A "position" never holds more moves than the game record can rebuild with the engine's own
// move added.
constexpr size_t MaxPositionMoves = GameMovesCapacity - 1;


// The search a "go" started while its bestmove is owed.
struct PendingSearch {
  bool Active = false;
  bool Infinite = false;   // "go infinite": the bestmove waits for "stop"
  bool Pondering = false;  // "go ponder" before "ponderhit"
  bool Timed = false;      // a clock or a move time gives the move a deadline
  SearchLimits Limits;     // what the search may do (kept for "ponderhit")
};

// The text may hold words of the input: it is shown as PrintableText.
void PrintInfoString(const std::string& text) {
  const std::string shown = PrintableText(text);
  std::printf("info string %s\n", shown.c_str());
  LogFormat("-M: %s", shown.c_str());
}

std::string MoveText(Move move) {
  char text[8];
  MoveToText(text, move);
  return text;
}

void PrintIdentity() {
  std::printf("id name Horvel %s\n", EngineVersion);
  std::printf("id author The Horvel developers\n");
  PrintOptions(Protocol::Uci);
  std::printf("uciok\n");
}

void PrintBestMove(Move move, Move ponder) {
  const std::string text = move ? MoveText(move) : "0000";
  if (ponder)
    std::printf("bestmove %s ponder %s\n", text.c_str(), MoveText(ponder).c_str());
  else
    std::printf("bestmove %s\n", text.c_str());
  LogFormat("-M: bestmove %s", text.c_str());
}

// The limits of a "go" as read from its words.
struct GoLimits {
  int64_t Time[2] = {-1, -1};  // by colour; -1: none given (a negative clock is taken as 0)
  int64_t Increment[2] = {0, 0};
  int64_t MovesToGo = 0;
  int64_t MoveTime = 0;
  int64_t Depth = 0;
  int64_t Nodes = 0;
  bool HasTime[2] = {false, false};
  bool Infinite = false;
  bool Ponder = false;
  int SearchMoves = 0;  // legal moves named after "searchmoves"
  Move RootMoves[MaxMoves] = {};
};

// Reads the number after words[i] into value and steps over it; a word that is no number
// leaves that field unset and is read as the next word of the command.
bool ReadGoNumber(const std::vector<std::string>& words, size_t& i, int64_t& value) {
  if (i + 1 < words.size() && ParseInteger(words[i + 1], value)) {
    ++i;
    return true;
  }
  PrintInfoString("go: " + words[i] + " needs a number; ignored");
  return false;
}

// One UCI session: the search a "go" started while its bestmove is owed, and the engine it
// drives.
class UciSession {
 public:
  UciSession(Engine& engine, Input& input) : E(engine), In(input) {}

// Search reports (on the main search thread): after each iteration and on a new best root move.
  void PrintSearchInfo(const SearchInfo& info) {
    const uint32_t ms = ElapsedMs() - E.Progress().StartMs.load(std::memory_order_relaxed);
    const uint64_t nps = info.Nodes * MsPerSecond / (ms > 0 ? ms : 1);
    char score[32];
    if (info.Score >= MateThreshold || info.Score <= -MateThreshold)
      std::snprintf(score, sizeof score, "mate %d", MateInMoves(info.Score));
    else
      std::snprintf(score, sizeof score, "cp %d", info.Score);
    std::string pv;
    for (int i = 0; i < info.PvLength; ++i) pv += (i ? " " : " pv ") + MoveText(info.Pv[i]);
    char line[24] = "";
    if (info.MultiPv > 0) std::snprintf(line, sizeof line, " multipv %d", info.MultiPv);
    std::printf("info depth %d%s score %s nodes %" PRIu64 " nps %" PRIu64 " time %u%s\n", info.Depth, line, score,
                info.Nodes, nps, ms, pv.c_str());
  }

  // After a search: the nodes it visited in all, also past its last report.
  void PrintSearchTotal(uint64_t nodes) {
    const uint32_t ms = ElapsedMs() - E.Progress().StartMs.load(std::memory_order_relaxed);
    const uint64_t nps = nodes * MsPerSecond / (ms > 0 ? ms : 1);
    std::printf("info nodes %" PRIu64 " nps %" PRIu64 " time %u\n", nodes, nps, ms);
  }

  // A setup of the game from text; a missing book is told to the user.
  SetupOutcome Setup(const char* text) {
    const SetupOutcome outcome = E.SetupGame(text, E.Settings().OwnBook);
    if (outcome == SetupOutcome::BookMissing) PrintInfoString(std::string("no opening book: ") + BookFileName + " is missing or broken");
    return outcome;
  }

  // Back to a game kept before a command changed it. setUpAgain: the command set up another
  // game, so the table and the book are made as that game's own setup made them.
  void RestoreGame(const GameSinceSetup& kept, bool setUpAgain) { E.RestoreGame(kept, setUpAgain); }

  // Ends the owed search and sends its bestmove. moveNow: stopped by the front end; otherwise
  // it ended by itself or its allotment is used, and it is stopped as the engine's own move is
  // (extra time for a failing search, never past the clock).
  void EndSearch(bool moveNow) {
    if (moveNow) E.MoveNow();
    AwaitEngineMove(E);
    const EngineMoveResult result = E.FinishEngineMove(false);
    Search = PendingSearch{};
    PrintSearchTotal(result.Nodes);
    if (result.Best) {
      PrintBestMove(result.Best, result.Ponder);
      return;
    }
    // The game has ended by rule (or has no move). A UCI front end judges draws itself: it gets
    // the table's move, or any.
    Move move = E.ExpectedReply();
    if (!move) move = E.FirstLegalGameMove();
    PrintBestMove(move, 0);
  }

  // Waits while a search runs until input is there, ending the search when it has ended by
  // itself (not before "stop" or "ponderhit" when it must wait for them) or its time is up.
  void AwaitSearch() {
    if (!Search.Active) return;
    if (Search.Infinite || Search.Pondering) {
      while (!In.Ready()) In.WaitForInput(InputPollMs);
      return;
    }
    if (AwaitEngineMoveOrInput(E, In)) EndSearch(false);
  }

  // "setoption name NAME [value VALUE]": the options of the table in options.cpp.
  void SetOptionCommand() { SetOptionWords(In.ReadLineWords()); }
  void SetOptionWords(const std::vector<std::string>& words) {
    std::string name, value;
    size_t i = 0;
    if (i < words.size() && words[i] == "name") ++i;
    for (; i < words.size() && words[i] != "value"; ++i) name += (name.empty() ? "" : " ") + words[i];
    for (++i; i < words.size(); ++i) value += (value.empty() ? "" : " ") + words[i];
    std::string message;
    if (!SetOption(E, Protocol::Uci, name, value, message)) PrintInfoString(message + "; nothing changed");
  }

  // "position startpos|fen FEN [moves M1 M2 ...]": all or nothing. A game with the same setup
  // keeps its table and plays only the moves it does not have yet.
  void PositionCommand() {
    const std::vector<std::string> words = In.ReadLineWords();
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

    GameSinceSetup& kept = Kept;
    kept = E.Record();
    const GameSinceSetup& record = E.Record();
    const bool sameSetup = E.GameIsSetUp() && !record.Overflowed && text == record.SetupText;
    size_t next = first;
    if (sameSetup) {
      int common = 0;
      while (common < record.MoveCount && next < words.size() && words[next] == MoveText(record.Moves[common])) {
        ++common;
        ++next;
      }
      if (common < record.MoveCount) E.RebuildGame(common);
    } else if (Setup(text.c_str()) == SetupOutcome::Rejected) {
      PrintInfoString("FEN not accepted: " + text + "; position unchanged");
      RestoreGame(kept, false);
      return;
    }
    for (; next < words.size(); ++next) {
      const Move move = E.ParseGameMove(words[next].c_str());
      if (move == 0 || !E.IsLegalGameMove(move)) {
        PrintInfoString("illegal move " + words[next] + "; position unchanged");
        RestoreGame(kept, !sameSetup);
        return;
      }
      E.PlayMove(move);
    }
  }

  GoLimits ReadGoLimits(const std::vector<std::string>& words) {
    GoLimits go;
    int64_t n;
    for (size_t i = 0; i < words.size(); ++i) {
      const std::string& w = words[i];
      const int colour = w[0] == 'w' ? White : Black;
      if (w == "wtime" || w == "btime") {
        if (ReadGoNumber(words, i, n)) {
          go.Time[colour] = n;
          go.HasTime[colour] = true;
        }
      } else if (w == "winc" || w == "binc") {
        if (ReadGoNumber(words, i, n)) go.Increment[colour] = n;
      } else if (w == "movestogo") {
        if (ReadGoNumber(words, i, n) && n > 0) go.MovesToGo = n;
      } else if (w == "movetime") {
        if (ReadGoNumber(words, i, n) && n > 0) go.MoveTime = n;
      } else if (w == "depth") {
        if (ReadGoNumber(words, i, n) && n > 0) go.Depth = n;
      } else if (w == "nodes") {
        if (ReadGoNumber(words, i, n) && n > 0) go.Nodes = n;
      } else if (w == "infinite") {
        go.Infinite = true;
      } else if (w == "ponder") {
        go.Ponder = true;
      } else if (w == "searchmoves") {
        // Every following word with the shape of a move; only the legal ones count.
        for (; i + 1 < words.size(); ++i) {
          const Move move = E.ParseGameMove(words[i + 1].c_str());
          if (move == 0) break;
          if (!E.IsLegalGameMove(move))
            PrintInfoString("searchmoves: " + words[i + 1] + " is not legal here; ignored");
          else if (go.SearchMoves < MaxMoves)
            go.RootMoves[go.SearchMoves++] = move;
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
    const int side = int(E.GamePosition().SideToMove);
    int64_t increment = go.Increment[side];
    if (increment < 0) increment = 0;
    if (increment > MaxMoveTimeMs) increment = MaxMoveTimeMs;
    E.SetMovesToGo(go.MovesToGo, uint32_t(increment));  // also ends the last go's fixed move time
    if (go.HasTime[side])
      E.SetClock(go.Time[side] < 0 ? -1 : go.Time[side]);
    else
      E.ForgetClock();
    if (go.MoveTime) E.SetFixedMoveTime(uint32_t(go.MoveTime > MaxMoveTimeMs ? MaxMoveTimeMs : go.MoveTime));
    SearchLimits limits = E.DefaultLimits();
    limits.Depth = go.Depth ? uint32_t(go.Depth > MaxSearchDepth ? MaxSearchDepth : go.Depth) : MaxSearchDepth;
    if (go.Nodes) limits.Nodes = uint64_t(go.Nodes);
    limits.RootMoveCount = go.SearchMoves;
    for (int i = 0; i < go.SearchMoves; ++i) limits.RootMoves[i] = go.RootMoves[i];
    return limits;
  }

  void GoCommand() {
    const std::vector<std::string> words = In.ReadLineWords();
    if (!E.GameIsSetUp()) {
      PrintInfoString("no position to search");
      PrintBestMove(0, 0);
      return;
    }
    const GoLimits go = ReadGoLimits(words);
    const SearchLimits limits = ApplyGoLimits(go);
    // A book position is answered at once, unless the front end wants a search.
    if (E.Settings().OwnBook && !go.Infinite && !go.Ponder && !go.SearchMoves) {
      if (const Move move = E.PlayBookMove(false)) {
        PrintInfoString("book move");
        PrintBestMove(move, 0);
        return;
      }
    }
    Search.Active = true;
    Search.Infinite = go.Infinite;
    Search.Pondering = go.Ponder;
    Search.Timed = !go.Infinite && (go.HasTime[E.GamePosition().SideToMove] || go.MoveTime);
    Search.Limits = limits;
    if (go.Ponder)
      E.StartPonderSearch(limits);
    else
      E.BeginEngineMove(limits, Search.Timed);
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
    E.AcceptPonderHit();
    E.BeginEngineMove(Search.Limits, Search.Timed);
  }

  void NewGame() {
    Setup(StartFen);
    E.ForgetClock();
    E.ForgetBookBonus();
  }

  

  // Runs the protocol until "quit" or the end of the input.
  void Run() {
    LogLine("::cmd:: uci");
    E.SetReporter([this](const SearchInfo& info) { PrintSearchInfo(info); });
    E.SetInfoWanted(true);
    E.SetPondering(false);
    PrintIdentity();
    Setup(StartFen);

    std::string word;
    for (;;) {
      AwaitSearch();
      // The end of the input ends the program as "quit" does; a search still owed its bestmove
      // moves now.
      if (!In.ReadWord(word)) {
        LogLine("-M: end of input");
        if (Search.Active) EndSearch(true);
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
        In.ReadLineWords();  // accepted, nothing to do
        continue;
      }
      const bool known = word == "uci" || word == "ucinewgame" || word == "setoption" || word == "position" || word == "go";
      if (!known) {
        LogFormat("-M: %s not understood, ignored", PrintableText(word).c_str());
        continue;
      }
      // Options wait for the search: a running search keeps its tables and threads.
      // The playing strength is the exception: the search goes on, the next one plays at it.
      if (word == "setoption" && Search.Active) {
        const std::vector<std::string> words = In.ReadLineWords();
        if (words.size() >= 2 && words[0] == "name" && OptionAppliesAtNextSearch(words[1]))
          SetOptionWords(words);
        else
          PrintInfoString("options cannot change while the engine searches; nothing changed");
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
    E.Quit();
  }

 private:
  Engine& E;
  Input& In;
  PendingSearch Search;
  // The game as it was before a "position" command, for going back to it when the command
  // fails half-way.
  GameSinceSetup Kept;
};

}  // namespace

void RunUciLoop(Engine& engine, Input& input) {
  UciSession session(engine, input);
  session.Run();
}
