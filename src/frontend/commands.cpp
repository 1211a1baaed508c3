// The protocol handshake and the command loop of the main thread.
#include "frontend/commands.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/position.h"
#include "base/tables.h"
#include "game/engine.h"
#include "game/game.h"
#include "game/state.h"
#include "position/notation.h"
#include "search/tt.h"
#include "tools/converters.h"

namespace {

constexpr int WordSize = 256;  // 255 characters and the terminator

// A word read ahead and handed back (a number that did not read as one).
char PendingWord[WordSize];
bool HasPendingWord = false;

// Reads the next whitespace-delimited word of at most 255 characters; the rest of a longer word
// is skipped. The delimiter stays in the stream, so a following rest-of-line read starts right
// after the word. False at the end of the input.
bool ReadWord(char* word) {
  if (HasPendingWord) {
    HasPendingWord = false;
    std::memcpy(word, PendingWord, WordSize);
    return true;
  }
  FILE* in = CommandInput;
  int c;
  do c = std::getc(in);
  while (c != EOF && std::isspace(c));
  if (c == EOF) return false;
  int n = 0;
  while (c != EOF && !std::isspace(c)) {
    if (n < WordSize - 1) word[n++] = char(c);
    c = std::getc(in);
  }
  word[n] = 0;
  if (c != EOF) std::ungetc(c, in);
  return true;
}

void UnreadWord(const char* word) {
  std::memcpy(PendingWord, word, WordSize);
  HasPendingWord = true;
}

// Reads the rest of the current line, newline included, into text (at most size - 1 chars).
void ReadRestOfLine(char* text, int size) {
  if (!std::fgets(text, size, CommandInput)) text[0] = 0;
}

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
  char word[WordSize];
  if (!ReadWord(word)) return false;
  if (ParseInteger(word, value)) return true;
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
  char word[WordSize];
  if (ReadWord(word)) {
    int64_t opponent;
    if (std::strcmp(word, "otim") == 0)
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
  char word[WordSize];
  if (ReadWord(word)) {
    if (!ParseBaseTime(word)) {
      UnreadWord(word);
    } else if (ReadWord(word)) {
      uint32_t ms;
      if (ParseSecondsAsMs(word, ms))
        incrementMs = ms;
      else
        UnreadWord(word);
    }
  }
  SetLevel(moves, incrementMs);
}

void PrintMove(Move move) {
  char text[8];
  MoveToText(text, move);
  std::printf("move %s\n", text);
}

// The engine's own move after a search, its claim, and then pondering.
void ThinkAndPlay() {
  const EngineReply reply = ThinkAndMove();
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

// A setup of the game; a missing book is reported to the user.
bool Setup(const char* text) {
  const SetupOutcome outcome = SetupGame(text, true);
  if (outcome == SetupOutcome::BookMissing) {
    std::printf("tellusererror BOOK ERROR!\n");
    LogLine("-\ttellusererror BOOK ERROR!\n");  // the entry ends in its own newline
  }
  return outcome != SetupOutcome::Rejected;
}

void SetupStart() {
  StopThinking();
  Setup(StartFen);
  EngineState.store(EngineWaiting, std::memory_order_relaxed);
  Game.ClockLimitMs = NoClockLimit;  // the last game's clock says nothing about this one
}

// An opponent's move word: played only if legal in the game position.
void MoveWord(Move move, const char* word) {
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
  if (!IsLegalGameMove(move)) {
    std::printf("Illegal move: %s\n", word);
    LogFormat("-M: illegal move %s", word);
    // The predicted reply is gone; wait for the opponent's real move.
    if (state == EnginePondering) EngineState.store(EngineWaiting, std::memory_order_relaxed);
    return;
  }
  PlayMove(move);
  if (state == EngineIdle) return;
  if (state == EngineWaiting) {
    EngineTurn();
  } else {
    ThinkAndPlay();
  }
}

// A converter command: two file-name words, then the converter.
void Converter(void (*convert)(const char*, const char*)) {
  StopThinking();
  char input[WordSize], output[WordSize];
  if (!ReadWord(input) || !ReadWord(output)) return;
  convert(input, output);
}

void Quit() {
  StopThinking();
  EngineState.store(EngineQuit, std::memory_order_relaxed);
  StartEngine(128);
  JoinEngineThread();
}

bool BeginsWith(const char* word, const char* name) { return std::strncmp(word, name, std::strlen(name)) == 0; }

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
    if (CommandInput == stdin) std::setvbuf(stdin, nullptr, _IONBF, 0);
  }
  std::fflush(nullptr);
  char word[WordSize];
  if (!ReadWord(word) || std::strncmp(word, "xboard", 6) != 0)
    std::printf("Engine works only with xboard protocol ver. 2\n");
  std::printf("\n");
  std::printf("feature %s=%s\n", "done", "0");
  std::printf("feature %s=%s\n", "setboard", "1");
  EngineState.store(EngineWaiting, std::memory_order_relaxed);
  ResetEngineEvents();
  CurrentRecord = PlyRecords;
  StartEngineThread();
  InitTables();
  ClearTT();
  std::printf("feature done=1\n");
  return true;
}

void RunCommandLoop() {
  HasPendingWord = false;
  PonderMove = 0;
  Game = GameSettings{};
  EngineState.store(EngineIdle, std::memory_order_relaxed);
  Handshake();

  char word[WordSize];
  for (;;) {
    // The end of the input ends the program as "quit" does.
    if (!ReadWord(word)) {
      LogLine("-M: end of input");
      Quit();
      return;
    }
    LogFormat("::cmd:: %s", word);

    if (BeginsWith(word, "time")) {
      TimeCommand();
      continue;
    }
    const uint32_t state = EngineState.load(std::memory_order_relaxed);
    if (state == EngineIdle || state == EnginePondering || state == EngineWaiting) {
      if (Move move = ParseCoordinateMove(word)) {
        if (GameIsSetUp()) {
          MoveWord(move, word);
        } else {
          std::printf("Illegal move: %s\n", word);
          LogFormat("-M: illegal move %s (no position)", word);
        }
        continue;
      }
    }

    if (BeginsWith(word, "go")) {
      StopThinking();
      EngineTurn();
    } else if (BeginsWith(word, "new")) {
      SetupStart();
    } else if (BeginsWith(word, "result")) {
      // The result and its comment are logged, never acted on: "{White wins on time}" holds
      // "time}", a forfeit comment can hold a move.
      char rest[WordSize];
      for (;;) {
        int c;
        do c = std::getc(CommandInput);
        while (c != EOF && c != '\n' && std::isspace(c));
        if (c == EOF || c == '\n') break;
        int n = 0;
        while (c != EOF && !std::isspace(c)) {
          if (n < WordSize - 1) rest[n++] = char(c);
          c = std::getc(CommandInput);
        }
        rest[n] = 0;
        LogFormat("::cmd:: %s", rest);
        if (c == EOF || c == '\n') break;
      }
      SetupStart();
    } else if (BeginsWith(word, "level")) {
      LevelCommand();
    } else if (BeginsWith(word, "force")) {
      StopThinking();
    } else if (BeginsWith(word, "setboard")) {
      StopThinking();
      char text[255];
      ReadRestOfLine(text, sizeof text);
      LogFormat("setboard %s", text);
      if (!Setup(text)) LogLine("-M: tellusererror Illegal position");
    } else if (std::strcmp(word, "easy") == 0) {
      Game.PonderEnabled = 0;
    } else if (std::strcmp(word, "hard") == 0) {
      Game.PonderEnabled = 1;
    } else if (BeginsWith(word, "quit")) {
      Quit();
      return;
    } else if (BeginsWith(word, "white")) {
      StopThinking();
      SetSideToMove(White);
    } else if (BeginsWith(word, "black")) {
      StopThinking();
      SetSideToMove(Black);
    } else if (std::strcmp(word, "pgn2game") == 0) {
      Converter(Pgn2Game);
    } else if (std::strcmp(word, "pgnlist2game") == 0) {
      Converter(PgnList2Game);
    } else if (std::strcmp(word, "game2pgn") == 0) {
      Converter(Game2Pgn);
    } else if (std::strcmp(word, "game2pos") == 0) {
      Converter(Game2Pos);
    } else if (std::strcmp(word, "game2book") == 0) {
      Converter(Game2Book);
    } else if (std::strcmp(word, "benchmark") == 0) {
      StopThinking();
      RunBenchmark("ben.epd", 6, 1);
    } else if (std::strcmp(word, "test") == 0) {
      SetupStart();
      Game.MoveTimeMs = Game.IncrementMs + (4123456689u / Game.MovesPerControl) * 10;
      StopThinking();
      EngineTurn();
    }
  }
}

void RunBenchmark(const char*, int, int) { std::printf("Define __STAT\n"); }
