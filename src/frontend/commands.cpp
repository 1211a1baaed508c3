// The xboard protocol: the handshake and the command loop of the main thread. Every line the
// front end sees comes from here: moves, claims, thinking output and the answers to its
// questions.
#include "frontend/commands.h"

#include <cctype>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/log.h"
#include "base/position.h"
#include "base/tables.h"
#include "book/book.h"
#include "frontend/input.h"
#include "frontend/report.h"
#include "frontend/uci.h"
#include "game/engine.h"
#include "game/game.h"
#include "game/state.h"
#include "position/notation.h"
#include "search/search.h"
#include "search/tt.h"
#include "tools/converters.h"

namespace {

// setboard takes at most this much of its line as the position's text.
constexpr size_t SetupTextLength = 254;
// How often the main thread looks at the input while the engine thinks on its own time.
constexpr uint32_t InputPollMs = 10;

// Thinking output was asked for ("post"); analysis shows it whatever post says.
bool PostThinking = false;
bool Analyzing = false;

// Parses a whole word as a decimal number with an optional minus sign.
bool ParseInteger(const char* word, int64_t& value) {
  const char* p = word;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (!std::isdigit((unsigned char)*p)) return false;
  int64_t v = 0;
  for (; std::isdigit((unsigned char)*p); ++p) {
    v = v * 10 + (*p - '0');
    if (v > 0xffffffffLL) return false;
  }
  if (*p) return false;
  value = negative ? -v : v;
  return true;
}

// Reads the next word as a number; a word that is no number is handed back to the loop.
bool ReadInteger(int64_t& value) {
  std::string word;
  if (!ReadWord(word)) return false;
  if (ParseInteger(word.c_str(), value)) return true;
  UnreadWord(word);
  return false;
}

// Seconds with an optional fraction ("3", "0.5") as whole milliseconds, rounded down.
bool ParseSecondsAsMs(const char* word, uint32_t& ms) {
  const char* p = word;
  if (!std::isdigit((unsigned char)*p) && *p != '.') return false;
  uint64_t whole = 0;
  for (; std::isdigit((unsigned char)*p); ++p) {
    whole = whole * 10 + (*p - '0');
    if (whole > 4000000) return false;
  }
  uint64_t fraction = 0;
  if (*p == '.') {
    ++p;
    int digits = 0;
    for (; std::isdigit((unsigned char)*p); ++p, ++digits)
      if (digits < 3) fraction = fraction * 10 + (*p - '0');
    for (; digits < 3; ++digits) fraction *= 10;
  }
  if (*p || (p == word + 1 && word[0] == '.')) return false;
  ms = uint32_t(whole * 1000 + fraction);
  return true;
}

// A base time: minutes, minutes:seconds or a decimal number of minutes.
bool ParseBaseTime(const char* word) {
  const char* p = word;
  if (!std::isdigit((unsigned char)*p)) return false;
  while (std::isdigit((unsigned char)*p)) ++p;
  if (*p == ':' || *p == '.') {
    ++p;
    if (!std::isdigit((unsigned char)*p)) return false;
    while (std::isdigit((unsigned char)*p)) ++p;
  }
  return *p == 0;
}

// "time N otim M": the engine's clock N in centiseconds gives the next move's allotment.
void TimeCommand() {
  int64_t clock;
  if (!ReadInteger(clock)) return;
  std::string word;
  if (ReadWord(word)) {
    int64_t opponent;
    if (word == "otim")
      ReadInteger(opponent);  // the opponent's clock is not used
    else
      UnreadWord(word);
  }
  SetClock(clock);
}

// "level MPS BASE INC": moves per control, base time (not used) and increment in seconds.
void LevelCommand() {
  int64_t moves;
  if (!ReadInteger(moves)) return;
  uint32_t incrementMs = Game.IncrementMs;
  std::string word;
  if (ReadWord(word)) {
    if (!ParseBaseTime(word.c_str())) {
      UnreadWord(word);
    } else if (ReadWord(word)) {
      uint32_t ms;
      if (ParseSecondsAsMs(word.c_str(), ms))
        incrementMs = ms;
      else
        UnreadWord(word);
    }
  }
  SetLevel(moves, incrementMs);
}

void UpdateThinkingOutput() { SearchInfoWanted.store(PostThinking || Analyzing, std::memory_order_relaxed); }

void PrintMove(Move move) {
  char text[8];
  MoveToText(text, move);
  std::printf("move %s\n", text);
}

// What a word that arrives while the engine thinks on its own time asks for.
enum class WhileThinking { Wait, MoveNow, Abandon };

// Acts at once on the commands that cannot wait for the engine's move: "?" moves now, "."
// reports, easy/hard switch pondering; force, new, result, quit and exit end the thinking
// without a move (the loop then runs them). Everything else waits in the input.
WhileThinking CheckInputWhileThinking() {
  std::string word;
  while (PeekWord(word)) {
    if (word == "?") {
      ReadWord(word);
      LogFormat("::cmd:: %s", word.c_str());
      return WhileThinking::MoveNow;
    }
    if (word == "." || word == "easy" || word == "hard") {
      ReadWord(word);
      LogFormat("::cmd:: %s", word.c_str());
      if (word == ".") PrintStatus();
      else Game.PonderEnabled = word == "hard";
      continue;
    }
    if (word == "force" || word == "new" || word == "result" || word == "quit" || word == "exit")
      return WhileThinking::Abandon;
    return WhileThinking::Wait;
  }
  return WhileThinking::Wait;
}

// The engine's own move after a search, its claim, and then pondering. The input is read
// while the engine thinks.
void ThinkAndPlay() {
  const uint32_t wait = BeginEngineMove();
  const uint32_t deadline = ElapsedMs() + wait;
  bool moveNow = false;
  for (;;) {
    const uint32_t now = ElapsedMs();
    if (int32_t(deadline - now) <= 0) break;
    // Sleep on the engine a little at a time; between the naps, look at the input.
    if (WaitEngineStopped(deadline - now < InputPollMs ? deadline - now : InputPollMs)) break;
    if (!InputReady()) continue;
    const WhileThinking action = CheckInputWhileThinking();
    if (action == WhileThinking::MoveNow) {
      moveNow = true;
      break;
    }
    if (action == WhileThinking::Abandon) {
      LogLine("-M: thinking abandoned");
      return;  // the command that ended it stops the engine
    }
  }
  const EngineReply reply = FinishEngineMove(moveNow);
  if (reply.move) PrintMove(reply.move);
  if (reply.claim[0]) {
    std::fputs(reply.claim, stdout);
    LogLine("- NO ponder move");
    return;
  }
  StartPondering();
}

// The engine's turn: a book move, or a search.
void EngineTurn() {
  if (!GameIsSetUp()) {
    LogLine("-M: no valid position, not thinking");
    return;
  }
  if (const Move move = PlayBookMove()) {
    PrintMove(move);
    return;
  }
  ThinkAndPlay();
}

// A setup of the game. A missing book is reported to the user once: every later game would
// open the same error dialog again.
bool Setup(const char* text) {
  static bool bookErrorShown = false;
  const SetupOutcome outcome = SetupGame(text, true);
  if (outcome == SetupOutcome::BookMissing) {
    if (!bookErrorShown) {
      std::printf("tellusererror BOOK ERROR!\n");
      LogLine("-\ttellusererror BOOK ERROR!\n");  // the entry ends in its own newline
      bookErrorShown = true;
    } else {
      LogLine("-M: no book (reported before)");
    }
  }
  return outcome != SetupOutcome::Rejected;
}

// Analysis of the game position as it stands; until its first line, the hint names nothing
// (never the last position's move).
void AnalyzeGamePosition() {
  StopThinking();
  ForgetBestMove();
  StartAnalysis();
}

// Analysis follows every change of the game position.
void RestartAnalysis() {
  if (Analyzing) AnalyzeGamePosition();
}

void SetupStart() {
  StopThinking();
  Setup(StartFen);
  EngineState.store(EngineWaiting, std::memory_order_relaxed);
  Game.ClockLimitMs = NoClockLimit;  // the last game's clock says nothing about this one
  Game.DepthLimit = MaxSearchDepth;
  RestartAnalysis();
}

// An opponent's move word: played only if legal in the game position.
void MoveWord(Move move, const std::string& word) {
  const uint32_t state = EngineState.load(std::memory_order_relaxed);
  if (IsPonderHit(move)) {
    LogLine("-GOOD PONDER");
    ThinkAndPlay();
    return;
  }
  if (state == EnginePondering) {
    LogLine("-BAD PONDER");
    StopThinking();
  }
  if (state == EngineAnalyzing) StopThinking();
  if (!IsLegalGameMove(move)) {
    std::printf("Illegal move: %s\n", word.c_str());
    LogFormat("-M: illegal move %s", word.c_str());
    // The predicted reply is gone; wait for the opponent's real move.
    if (state == EnginePondering) EngineState.store(EngineWaiting, std::memory_order_relaxed);
    RestartAnalysis();
    return;
  }
  PlayMove(move);
  if (state == EngineIdle) return;
  if (state == EngineAnalyzing) {
    AnalyzeGamePosition();
  } else if (state == EngineWaiting) {
    EngineTurn();
  } else {
    ThinkAndPlay();
  }
}

// "undo" and "remove": the engine stops first; then the game goes back.
void TakeBack(int plies) {
  const uint32_t state = EngineState.load(std::memory_order_relaxed);
  StopThinking();
  if (TakeBackMoves(plies)) LogFormat("-M: took back %d moves", plies);
  // An engine playing a side goes on playing it: it answers the user's next move.
  if (state == EngineWaiting || state == EnginePondering)
    EngineState.store(EngineWaiting, std::memory_order_relaxed);
  RestartAnalysis();
}

// A converter command: two file-name words, then the converter. The converters use the board
// for their games; the game is set up again as it was afterwards.
void Converter(void (*convert)(const char*, const char*)) {
  StopThinking();
  std::string input, output;
  if (!ReadWord(input) || !ReadWord(output)) return;
  convert(input.c_str(), output.c_str());
  if (!RebuildGame(GameSinceSetup.MoveCount)) LogLine("-M: the game could not be set up again");
  RestartAnalysis();
}

void Quit() {
  StopThinking();
  EngineState.store(EngineQuit, std::memory_order_relaxed);
  StartEngine(MaxSearchDepth);
  JoinEngineThread();
}

// "sd N": the depth of every later search. A word that is no number changes nothing and
// stays in the input; the number is looked for on the command's own line only.
void DepthCommand() {
  std::string word;
  if (!ReadWordInLine(word)) return;
  int64_t depth;
  if (ParseInteger(word.c_str(), depth) && depth > 0)
    SetDepthLimit(uint32_t(depth > MaxSearchDepth ? MaxSearchDepth : depth));
  else
    UnreadWord(word);
}

// "st T": T seconds (decimals allowed) for every move.
void MoveTimeCommand() {
  std::string word;
  if (!ReadWordInLine(word)) return;
  uint32_t ms;
  if (ParseSecondsAsMs(word.c_str(), ms) && ms > 0)
    SetFixedMoveTime(ms);
  else
    UnreadWord(word);
}

bool BeginsWith(const std::string& word, const char* name) {
  return word.compare(0, std::strlen(name), name) == 0;
}

}  // namespace

bool Handshake() {
  Game.BookMovePlayed = 0;
  EngineState.store(EngineWaiting, std::memory_order_relaxed);
  // Every line must reach the front end at once. A stream's buffering can be set only before
  // its first use, so once per process (the loop may run again, e.g. under a fuzzer).
  static bool unbuffered = false;
  if (!unbuffered) {
    unbuffered = true;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  }
  std::fflush(stdout);
  std::string word;
  const bool uci = ReadWord(word) && word == "uci";
  if (uci) {
    EnterUciMode();
  } else {
    if (word.compare(0, 6, "xboard") != 0) std::printf("Engine works only with xboard protocol ver. 2\n");
    std::printf("\n");
    std::printf("feature %s=%s\n", "done", "0");
    std::printf("feature %s=%s\n", "setboard", "1");
  }
  EngineState.store(EngineWaiting, std::memory_order_relaxed);
  ResetEngineEvents();
  CurrentRecord = PlyRecords;
  StartEngineThread();
  InitTables();
  ClearTT();
  if (uci) return false;
  std::printf("feature done=1\n");
  return true;
}

void RunCommandLoop() {
  PonderMove = 0;
  Game = GameSettings{};
  PostThinking = false;
  Analyzing = false;
  UpdateThinkingOutput();
  ReportSearchInfo = PrintThinking;
  EngineState.store(EngineIdle, std::memory_order_relaxed);
  StartInput(CommandInput);
  if (!Handshake()) {
    RunUciLoop();
    FinishInput();
    return;
  }

  std::string word;
  for (;;) {
    // The end of the input ends the program as "quit" does.
    if (!ReadWord(word)) {
      LogLine("-M: end of input");
      Quit();
      break;
    }
    LogFormat("::cmd:: %s", word.c_str());

    if (BeginsWith(word, "time")) {
      TimeCommand();
      continue;
    }
    const uint32_t state = EngineState.load(std::memory_order_relaxed);
    if (state == EngineIdle || state == EnginePondering || state == EngineWaiting ||
        state == EngineAnalyzing) {
      if (Move move = ParseCoordinateMove(word.c_str())) {
        if (GameIsSetUp()) {
          MoveWord(move, word);
        } else {
          std::printf("Illegal move: %s\n", word.c_str());
          LogFormat("-M: illegal move %s (no position)", word.c_str());
        }
        continue;
      }
    }

    if (word == "accepted" || word == "rejected") {
      // The front end's answer to a feature ("accepted setboard"): the feature's name is no
      // command.
      ReadLineWords();  // logged, never acted on
    } else if (BeginsWith(word, "go")) {
      Analyzing = false;
      UpdateThinkingOutput();
      StopThinking();
      EngineTurn();
    } else if (BeginsWith(word, "new")) {
      SetupStart();
    } else if (BeginsWith(word, "result")) {
      // The result and its comment are logged, never acted on: "{White wins on time}" holds
      // "time}", a forfeit comment can hold a move.
      ReadLineWords();  // logged, never acted on
      SetupStart();
    } else if (BeginsWith(word, "level")) {
      LevelCommand();
    } else if (BeginsWith(word, "force")) {
      StopThinking();
    } else if (BeginsWith(word, "setboard")) {
      StopThinking();
      std::string text = ReadRestOfLine();
      if (text.size() > SetupTextLength) {
        LogFormat("-M: setboard text longer than %zu characters, the rest dropped", SetupTextLength);
        text.resize(SetupTextLength);
      }
      LogFormat("setboard %s\n", text.c_str());
      if (!Setup(text.c_str())) LogLine("-M: tellusererror Illegal position");
      RestartAnalysis();
    } else if (word == "easy") {
      Game.PonderEnabled = 0;
    } else if (word == "hard") {
      Game.PonderEnabled = 1;
    } else if (BeginsWith(word, "quit")) {
      Quit();
      break;
    } else if (BeginsWith(word, "white")) {
      StopThinking();
      SetSideToMove(White);
      RestartAnalysis();
    } else if (BeginsWith(word, "black")) {
      StopThinking();
      SetSideToMove(Black);
      RestartAnalysis();
    } else if (word == "post") {
      PostThinking = true;
      UpdateThinkingOutput();
    } else if (word == "nopost") {
      PostThinking = false;
      UpdateThinkingOutput();
    } else if (word == "analyze") {
      Analyzing = true;
      UpdateThinkingOutput();
      if (GameIsSetUp())
        AnalyzeGamePosition();
      else
        LogLine("-M: no valid position, analysis waits for a setup");
    } else if (word == "exit") {
      if (Analyzing) {
        Analyzing = false;
        UpdateThinkingOutput();
        StopThinking();
      }
    } else if (word == ".") {
      PrintStatus();
    } else if (word == "undo") {
      TakeBack(1);
    } else if (word == "remove") {
      TakeBack(2);
    } else if (word == "?") {
      // Move now: only a search on the engine's own time has a move to play, and that one
      // reads "?" while it thinks.
    } else if (word == "sd") {
      DepthCommand();
    } else if (word == "st") {
      MoveTimeCommand();
    } else if (word == "hint") {
      PrintHint();
    } else if (word == "bk") {
      PrintBookMoves();
    } else if (word == "ping") {
      // Everything before it has been handled: the loop takes one command at a time.
      std::string number;
      if (ReadWordInLine(number)) std::printf("pong %s\n", number.c_str());
    } else if (std::strcmp(word.c_str(), "pgn2game") == 0) {
      Converter(Pgn2Game);
    } else if (word == "pgnlist2game") {
      Converter(PgnList2Game);
    } else if (word == "game2pgn") {
      Converter(Game2Pgn);
    } else if (word == "game2pos") {
      Converter(Game2Pos);
    } else if (word == "game2book") {
      Converter(Game2Book);
    } else if (word == "benchmark") {
      StopThinking();
      RunBenchmark("ben.epd", 6, 1);
    } else if (word == "test") {
      SetupStart();
      uint64_t ms = Game.IncrementMs + (uint64_t(4123456689u) / Game.MovesPerControl) * 10;
      Game.MoveTimeMs = uint32_t(ms > MaxMoveTimeMs ? MaxMoveTimeMs : ms);
      StopThinking();
      EngineTurn();
    }
  }
  FinishInput();
}

void RunBenchmark(const char*, int, int) { std::printf("Define __STAT\n"); }
