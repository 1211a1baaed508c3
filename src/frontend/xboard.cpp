// The xboard protocol: the handshake and the command loop of the main thread. Every line the
// front end sees comes from here: moves, claims, thinking output and the answers to its
// questions.
#include "frontend/xboard.h"

#include <cctype>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "book/book.h"
#include "frontend/input.h"
#include "frontend/options.h"
#include "frontend/report.h"
#include "frontend/uci.h"
#include "frontend/wait.h"
#include "game/engine.h"
#include "position/notation.h"
#include "search/search.h"
#include "tools/converters.h"

namespace {

// setboard takes at most this much of its line as the position's text.
constexpr size_t SetupTextLength = 254;
// No side change waits ("white"/"black" are applied when the game goes on).
constexpr int NoPendingSide = -1;

// xboard's numbers (clocks, depths, moves per control) fit in 32 bits; a longer one is no number.
constexpr uint64_t MaxXboardNumber = 0xffffffff;

// Reads the next word as a number; a word that is no number is handed back to the loop.
bool ReadInteger(Input& In, int64_t& value) {
  std::string word;
  if (!In.ReadWord(word)) return false;
  if (ParseInteger(word, value, MaxXboardNumber)) return true;
  In.UnreadWord(word);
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

void PrintMove(const Engine& engine, Move move) {
  char text[8];
  XboardMoveText(engine, text, move);
  std::printf("move %s\n", text);
}

// The result claim of the engine's move ("" when the game goes on): the game ended before the
// move (no move), or with it.
std::string ClaimText(const EngineMoveResult& result) {
  const bool moved = result.Best != 0;
  const char* winner = (moved ? result.EngineSide : result.EngineSide ^ 1) == White ? "1-0" : "0-1";
  switch (result.End) {
    case GameEnd::Mate:
      if (!moved) return std::string(winner) + " {Horvel mated 0}\n";
      return std::string(winner) + " {Horvel mates 1}\n";
    case GameEnd::Stalemate: return moved ? "" : "1/2-1/2 {Draw by stalemate (1)}\n";
    case GameEnd::Repetition:
      return moved ? "1/2-1/2 {Draw by 3 fold repetition (22)}\n" : "1/2-1/2 {Draw by 3 fold repetition (2)}\n";
    case GameEnd::FiftyMoves:
      return moved ? "1/2-1/2 {Draw by 50 moves rule (33)}\n" : "1/2-1/2 {Draw by 50 moves rule (3)}\n";
    case GameEnd::NoMaterial:
      return moved ? "1/2-1/2 {Draw by insufficient material to mate (44)}\n"
                   : "1/2-1/2 {Draw by insufficient material to mate (4)}\n";
    case GameEnd::None: break;
  }
  return "";
}

// What a word that arrives while the engine thinks on its own time asks for.
enum class WhileThinking { Answered, Wait, MoveNow, Abandon, InputEnded };

void PingCommand(Input& In) {
  // Everything before it has been handled: the loop takes one command at a time.
  std::string number;
  if (In.ReadWordInLine(number)) std::printf("pong %s\n", PrintableText(number).c_str());
}

bool BeginsWith(const std::string& word, const char* name) {
  return word.compare(0, std::strlen(name), name) == 0;
}

// One session of the xboard protocol: the front end's settings of the session (thinking
// output, analysis, a pending side) and the engine it drives.
class XboardSession {
 public:
  XboardSession(Engine& engine, Input& input) : E(engine), In(input) {}

// "time N otim M": the engine's clock N in centiseconds gives the next move's allotment.
  void TimeCommand() {
    int64_t clock;
    if (!ReadInteger(In, clock)) return;
    std::string word;
    if (In.ReadWord(word)) {
      int64_t opponent;
      if (word == "otim")
        ReadInteger(In, opponent);  // the opponent's clock is not used
      else
        In.UnreadWord(word);
    }
    E.SetClock(clock < 0 ? -1 : clock * MsPerCentisecond);
  }

  // "level MPS BASE INC": moves per control, base time (not used) and increment in seconds.
  void LevelCommand() {
    int64_t moves;
    if (!ReadInteger(In, moves)) return;
    uint32_t incrementMs = E.Clock().IncrementMs();
    std::string word;
    if (In.ReadWord(word)) {
      if (!ParseBaseTime(word.c_str())) {
        In.UnreadWord(word);
      } else if (In.ReadWord(word)) {
        uint32_t ms;
        if (ParseSecondsAsMs(word.c_str(), ms))
          incrementMs = ms;
        else
          In.UnreadWord(word);
      }
    }
    E.SetLevel(moves, incrementMs);
  }

  void UpdateThinkingOutput() { E.SetInfoWanted(PostThinking || Analyzing); }

  // The next word waiting while the engine thinks on its own time, in order: "?" moves now; ".",
  // easy/hard, hint, bk, ping, otim, post/nopost are answered at once; "exit" is no analysis to
  // leave; force, new, result and quit end the thinking without a move (the loop then runs them).
  // The end of the input moves now: no front end waits any longer. Everything else waits in the
  // input until the move is made.
  WhileThinking CheckInputWhileThinking() {
    std::string word;
    if (!In.PeekWord(word)) return In.Ended() ? WhileThinking::InputEnded : WhileThinking::Answered;
    if (word == "force" || word == "new" || word == "result" || word == "quit") return WhileThinking::Abandon;
    const bool urgent = word == "?" || word == "." || word == "easy" || word == "hard" || word == "hint" ||
                        word == "bk" || word == "ping" || word == "otim" || word == "post" ||
                        word == "nopost" || word == "exit";
    if (!urgent) return WhileThinking::Wait;
    In.ReadWord(word);
    LogFormat("::cmd:: %s", word.c_str());
    if (word == "?") return WhileThinking::MoveNow;
    if (word == ".") {
      PrintStatus(E);
    } else if (word == "easy" || word == "hard") {
      E.SetPondering(word == "hard");
    } else if (word == "hint") {
      PrintHint(E, Shown);
    } else if (word == "bk") {
      PrintBookMoves(E);
    } else if (word == "ping") {
      // Its pong follows the move: a front end pings to learn that the move has arrived.
      std::string number;
      if (In.ReadWordInLine(number)) PongsOwed.push_back(PrintableText(number));
    } else if (word == "otim") {
      int64_t opponent;
      ReadInteger(In, opponent);  // the opponent's clock is not used
    } else if (word == "post" || word == "nopost") {
      PostThinking = word == "post";
      UpdateThinkingOutput();
    }  // "exit": no analysis runs; nothing to leave
    return WhileThinking::Answered;
  }

  // Starts pondering on the reply the engine expects, telling the front end which move it
  // ponders on before any thinking line leaves it out.
  void Ponder() {
    const Move reply = E.PonderCandidate();
    if (!reply) return;
    if (PostThinking) {
      char text[8];
      XboardMoveText(E, text, reply);
      std::printf("Hint: %s\n", text);
    }
    E.StartPondering(reply, E.DefaultLimits());
  }

  // The engine's own move after a search, its claim, and then pondering. The input is read
  // while the engine thinks.
  void ThinkAndPlay() {
    E.BeginEngineMove(E.DefaultLimits(), true);
    bool inputWaits = false, inputEnded = false;
    while (!inputWaits && !AwaitEngineMoveOrInput(E, In)) {
      switch (CheckInputWhileThinking()) {
        case WhileThinking::MoveNow: E.MoveNow(); break;
        case WhileThinking::Wait: inputWaits = true; break;
        case WhileThinking::InputEnded:
          LogLine("-M: end of input while thinking, moving now");
          E.MoveNow();
          inputWaits = inputEnded = true;
          break;
        case WhileThinking::Abandon:
          LogLine("-M: thinking abandoned");
          PayPongs();
          return;  // the command that ended it runs next and ends the thinking
        case WhileThinking::Answered: break;
      }
    }
    if (inputWaits) AwaitEngineMove(E);
    const EngineMoveResult result = E.FinishEngineMove(true);
    if (result.Best) PrintMove(E, result.Best);
    const std::string claim = ClaimText(result);
    if (!claim.empty()) {
      std::fputs(claim.c_str(), stdout);
      PayPongs();
      LogLine("- NO ponder move");
      return;
    }
    PayPongs();
    if (!inputEnded) Ponder();
  }

  // The pongs of pings that came while the engine thought, now that its move is out.
  void PayPongs() {
    for (const std::string& number : PongsOwed) std::printf("pong %s\n", number.c_str());
    PongsOwed.clear();
  }

  // Gives the move to the side "white" or "black" named last, when it differs from the game's.
  void ApplyPendingSide() {
    if (PendingSide == NoPendingSide) return;
    const int side = PendingSide;
    PendingSide = NoPendingSide;
    E.SetSideToMove(side);
  }

  // The engine's turn: a book move, or a search.
  void EngineTurn() {
    if (!E.GameIsSetUp()) {
      LogLine("-M: no valid position, not thinking");
      std::printf("Error (no position to play from): go\n");
      return;
    }
    if (const Move move = E.PlayBookMove(true)) {
      PrintMove(E, move);
      return;
    }
    ThinkAndPlay();
  }

  // A setup of the game. A missing book is reported to the user once: every later game would
  // open the same error dialog again.
  bool Setup(const char* text) {
    const SetupOutcome outcome = E.SetupGame(text, true);
    if (outcome == SetupOutcome::BookMissing) {
      if (!BookErrorShown) {
        std::printf("tellusererror BOOK ERROR!\n");
        LogLine("-\ttellusererror BOOK ERROR!\n");  // the entry ends in its own newline
        BookErrorShown = true;
      } else {
        LogLine("-M: no book (reported before)");
      }
    }
    return outcome != SetupOutcome::Rejected;
  }

  // Analysis follows every change of the game position.
  void RestartAnalysis() {
    if (Analyzing) E.StartAnalysis(E.DefaultLimits());
  }

  void SetupStart() {
    PendingSide = NoPendingSide;
    Setup(StartFen);
    E.WaitForOpponent();
    E.ForgetClock();  // the last game's clock says nothing about this one
    E.ClearDepthLimit();
    RestartAnalysis();
  }

  // An opponent's move word: played only if legal in the game position.
  void MoveWord(Move move, const std::string& word) {
    const uint32_t state = E.State();
    if (E.IsPonderHit(move)) {
      LogLine("-GOOD PONDER");
      ThinkAndPlay();
      return;
    }
    if (state == EnginePondering) LogLine("-BAD PONDER");
    if (!E.IsLegalGameMove(move)) {
      std::printf("Illegal move: %s\n", PrintableText(word).c_str());
      LogFormat("-M: illegal move %s", PrintableText(word).c_str());
      // The predicted reply is gone; wait for the opponent's real move.
      if (state == EnginePondering) E.WaitForOpponent();
      RestartAnalysis();
      return;
    }
    E.PlayMove(move);
    if (state == EngineIdle) return;
    if (state == EngineAnalyzing) {
      E.StartAnalysis(E.DefaultLimits());
    } else if (state == EngineWaiting) {
      EngineTurn();
    } else {
      ThinkAndPlay();
    }
  }

  // "undo" and "remove": the engine stops first, the game goes back, and an engine playing a side
  // goes on playing it.
  void TakeBack(int plies) {
    E.TakeBack(plies);
    RestartAnalysis();
  }

  // A converter command: two file-name words, then the converter (on a board of its own: the
  // game and a running search are left alone).
  void Converter(MaintenanceCommand convert) {
    std::string input, output;
    if (!In.ReadWord(input) || !In.ReadWord(output)) return;
    convert(input.c_str(), output.c_str());
  }

  void Quit() { E.Quit(); }

  // "sd N": the depth of every later search. A word that is no number changes nothing and
  // stays in the input; the number is looked for on the command's own line only.
  void DepthCommand() {
    std::string word;
    if (!In.ReadWordInLine(word)) return;
    int64_t depth;
    if (ParseInteger(word, depth, MaxXboardNumber) && depth > 0)
      E.SetDepthLimit(uint32_t(depth > MaxSearchDepth ? MaxSearchDepth : depth));
    else
      In.UnreadWord(word);
  }

  // "st T": T seconds (decimals allowed) for every move.
  void MoveTimeCommand() {
    std::string word;
    if (!In.ReadWordInLine(word)) return;
    uint32_t ms;
    if (ParseSecondsAsMs(word.c_str(), ms) && ms > 0)
      E.SetFixedMoveTime(ms);
    else
      In.UnreadWord(word);
  }

  // Settings change only while the engine is idle: pondering or analysis stops for them and
  // analysis goes on after.
  void ChangeSetting(const char* what, bool done, const std::string& why) {
    if (!done) LogFormat("-M: %s refused: %s; nothing changed", what, why.c_str());
    RestartAnalysis();
  }

  // A setting given as a number on the command's line ("memory N", "cores N"): a word that is no
  // number is refused in the log; otherwise the engine stops and set takes the number.
  void NumberSetting(const char* what, bool (XboardSession::*set)(int64_t number, std::string& why)) {
    std::string word;
    int64_t number = 0;
    if (!In.ReadWordInLine(word) || !ParseInteger(word, number, MaxXboardNumber)) {
      LogFormat("-M: %s needs a number, not \"%s\"", what, PrintableText(word).c_str());
      return;
    }
    std::string why;
    ChangeSetting(what, (this->*set)(number, why), why);
  }

  // "memory N": the engine may use N MB in all; the table gets what the search threads leave.
  bool SetMemoryNumber(int64_t mb, std::string& why) { return E.SetMemory(uint64_t(mb < 0 ? 0 : mb), why); }
  // "cores N": the search threads.
  bool SetCoresNumber(int64_t cores, std::string& why) { return E.SetSearchThreads(int(cores), why); }

  // "option NAME=VALUE", "option NAME" for a button.
  void OptionCommand() {
    const std::string text = In.ReadRestOfLine();
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) start = text.size();
    const size_t equals = text.find('=', start);
    std::string name = text.substr(start, equals == std::string::npos ? std::string::npos : equals - start);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const std::string value = equals == std::string::npos ? "" : text.substr(equals + 1);
    std::string why;
    ChangeSetting("option", SetOption(E, Protocol::Xboard, name, value, why), why);
  }

  

  

  // "variant NAME": standard chess ("normal") or Chess960 ("fischerandom"), set up at its
  // start until the front end's setboard.
  void VariantCommand() {
    const std::vector<std::string> words = In.ReadLineWords();
    const std::string name = words.empty() ? "" : words[0];
    if (name != "normal" && name != "fischerandom") {
      std::printf("Error (unsupported variant): %s\n", PrintableText(name).c_str());
      return;
    }
    E.SetChess960(name == "fischerandom");
    RestartAnalysis();
  }

  bool Handshake() {
    E.ForgetBookBonus();
    E.WaitForOpponent();
    std::fflush(stdout);
    std::string word;
    const bool uci = In.ReadWord(word) && word == "uci";
    if (!uci) {
      if (word.compare(0, 6, "xboard") != 0) std::printf("Engine works only with xboard protocol ver. 2\n");
      std::printf("\n");
      std::printf("feature %s=%s\n", "done", "0");
      std::printf("feature %s=%s\n", "setboard", "1");
      std::printf("feature variants=\"normal,fischerandom\"\n");
      std::printf("feature ping=1\n");
      std::printf("feature myname=\"Horvel %s\"\n", HORVEL_VERSION);
      std::printf("feature memory=1\n");
      std::printf("feature smp=1\n");
      PrintOptions(Protocol::Xboard);
    }
    E.WaitForOpponent();
    if (uci) return false;
    std::printf("feature done=1\n");
    return true;
  }

  // Runs the xboard protocol until "quit" or the end of the input, after the handshake.
  void Run() {
    E.SetReporter([this](const SearchInfo& info) { PrintThinking(E, Shown, info); });
    UpdateThinkingOutput();

    std::string word;
    for (;;) {
      // The end of the input ends the program as "quit" does.
      if (!In.ReadWord(word)) {
        LogLine("-M: end of input");
        Quit();
        break;
      }
      LogFormat("::cmd:: %s", PrintableText(word).c_str());

      if (BeginsWith(word, "time")) {
        TimeCommand();
        continue;
      }
      const uint32_t state = E.State();
      if (state == EngineIdle || state == EnginePondering || state == EngineWaiting ||
          state == EngineAnalyzing) {
        const auto parse = [this, &word] {
          const Move castling = XboardCastlingWord(E, word);
          return castling ? castling : E.ParseGameMove(word.c_str());
        };
        if (Move move = parse()) {
          if (PendingSide != NoPendingSide) {
            ApplyPendingSide();
            move = parse();
          }
          if (E.GameIsSetUp()) {
            MoveWord(move, word);
          } else {
            std::printf("Illegal move: %s\n", PrintableText(word).c_str());
            LogFormat("-M: illegal move %s (no position)", PrintableText(word).c_str());
          }
          continue;
        }
      }

      if (word == "accepted" || word == "rejected") {
        // The front end's answer to a feature ("accepted setboard"): the feature's name is no
        // command.
        In.ReadLineWords();  // logged, never acted on
      } else if (BeginsWith(word, "go")) {
        Analyzing = false;
        UpdateThinkingOutput();
        ApplyPendingSide();
        EngineTurn();
      } else if (BeginsWith(word, "new")) {
        E.SetChess960(false);  // every game is standard chess until "variant" says otherwise
        SetupStart();
      } else if (word == "variant") {
        VariantCommand();
      } else if (BeginsWith(word, "result")) {
        // The result and its comment are logged, never acted on: "{White wins on time}" holds
        // "time}", a forfeit comment can hold a move.
        In.ReadLineWords();  // logged, never acted on
        SetupStart();
      } else if (BeginsWith(word, "level")) {
        LevelCommand();
      } else if (BeginsWith(word, "force")) {
        E.Force();
      } else if (BeginsWith(word, "setboard")) {
        std::string text = In.ReadRestOfLine();
        if (text.size() > SetupTextLength) {
          LogFormat("-M: setboard text longer than %zu characters, the rest dropped", SetupTextLength);
          text.resize(SetupTextLength);
        }
        LogFormat("setboard %s\n", PrintableText(text).c_str());
        PendingSide = NoPendingSide;
        if (!Setup(text.c_str())) {
          std::printf("tellusererror Illegal position\n");
          LogLine("-M: tellusererror Illegal position");
        }
        RestartAnalysis();
      } else if (word == "easy") {
        E.SetPondering(false);
      } else if (word == "hard") {
        E.SetPondering(true);
      } else if (BeginsWith(word, "quit")) {
        Quit();
        break;
      } else if (BeginsWith(word, "white") || BeginsWith(word, "black")) {
        E.Force();
        PendingSide = BeginsWith(word, "white") ? White : Black;
        if (Analyzing) {
          ApplyPendingSide();
          RestartAnalysis();
        }
      } else if (word == "post") {
        PostThinking = true;
        UpdateThinkingOutput();
      } else if (word == "nopost") {
        PostThinking = false;
        UpdateThinkingOutput();
      } else if (word == "analyze") {
        Analyzing = true;
        UpdateThinkingOutput();
        ApplyPendingSide();
        if (E.GameIsSetUp())
          E.StartAnalysis(E.DefaultLimits());
        else
          LogLine("-M: no valid position, analysis waits for a setup");
      } else if (word == "exit") {
        if (Analyzing) {
          Analyzing = false;
          UpdateThinkingOutput();
          E.Force();
        }
      } else if (word == ".") {
        PrintStatus(E);
      } else if (word == "undo" || word == "remove") {
        ApplyPendingSide();
        TakeBack(word == "undo" ? 1 : 2);
      } else if (word == "?") {
        // Move now: only a search on the engine's own time has a move to play, and that one
        // reads "?" while it thinks.
      } else if (word == "sd") {
        DepthCommand();
      } else if (word == "st") {
        MoveTimeCommand();
      } else if (word == "memory") {
        NumberSetting("memory", &XboardSession::SetMemoryNumber);
      } else if (word == "cores") {
        NumberSetting("cores", &XboardSession::SetCoresNumber);
      } else if (word == "option") {
        OptionCommand();
      } else if (word == "hint") {
        ApplyPendingSide();
        PrintHint(E, Shown);
      } else if (word == "bk") {
        PrintBookMoves(E);
      } else if (word == "ping") {
        PingCommand(In);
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
        std::printf("Define __STAT\n");  // no benchmark in this build: horvel-bench measures
      } else if (word == "test") {
        SetupStart();
        E.SetMoveTime(E.Clock().IncrementMs() + (uint64_t(4123456689u) / E.Clock().MovesPerControl()) * MsPerCentisecond);
        EngineTurn();
      }
    }
  }
  
 private:
  Engine& E;
  Input& In;
  // Thinking output was asked for ("post"); analysis shows it whatever post says.
  bool PostThinking = false;
  bool Analyzing = false;
  // The side "white" or "black" gave the move to, until the game goes on: xboard sends
  // "black ... white" around the clock at the start of a game, which must change nothing.
  int PendingSide = NoPendingSide;
    // A missing book is reported once a session: every later game would open the same error
    // dialog again.
    bool BookErrorShown = false;
    // Pings that came while the engine thought on its own move: answered after the move.
  std::vector<std::string> PongsOwed;
  // The start of the line shown last, for "hint" during analysis.
    ShownLine Shown;
};

}  // namespace

bool RunCommandLoop(Engine& engine, FILE* in) {
  engine.ResetSettings();
  Input input(in);
  XboardSession session(engine, input);
  const bool xboard = session.Handshake();
  if (xboard)
    session.Run();
  else
    RunUciLoop(engine, input);
  return xboard;
}
