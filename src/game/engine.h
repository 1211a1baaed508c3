// The engine: the game's position and record, its settings, the engine's state, the search
// threads, the time manager and the reports. The front ends hold one, read the words of their
// protocol, call its methods and write every line themselves; it is protocol-neutral. Its
// methods run on the front end's thread (the main thread); the searches run on the pool's
// threads. A method that needs the search stopped stops it itself.
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>

#include "base/position.h"
#include "search/level.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/timeman.h"
#include "search/tt.h"

struct EpdOperation;

// What the engine is doing. Idle: it plays no side (force mode); Waiting: it waits for the
// opponent's move; Thinking: it searches its own move; Pondering: it searches on the
// opponent's time; Analyzing: it analyses without playing.
enum : uint32_t {
  EngineIdle = 0, EngineThinking = 1, EnginePondering = 2, EngineWaiting = 3, EngineAnalyzing = 5,
};

// The deepest iteration a search may reach.
constexpr uint32_t MaxSearchDepth = MaxPly;
// The most search threads one may ask for: twice the machine's hardware threads, at most
// MaxSearchThreadsCap (all of it when the machine does not say). Beyond twice, a helper mostly
// waits for its turn on a core, the main thread's iterations slow down with every one added,
// and the first move comes late.
constexpr int MaxSearchThreadsCap = 256;
int MaxSearchThreads();
// The most lines one may ask for.
constexpr int MaxMultiPv = 64;

// The engine's settings but the clock (the time manager's).
struct EngineSettings {
  bool PonderEnabled = true;
  // The book's moves are played (and the book is loaded at the standard start).
  bool OwnBook = true;
  // Play at a chosen strength (search/level.h): the front ends' UCI_LimitStrength and UCI_Elo.
  bool LimitStrength = false;
  int LevelElo = DefaultLevelElo;
  // The deepest iteration of every search.
  uint32_t DepthLimit = MaxSearchDepth;
  // Search threads, and the lines a search shows.
  uint32_t Threads = 1;
  uint32_t MultiPv = 1;
  // How every search plays (the front ends' Style option).
  SearchStyle Style = SearchStyle::Classic;
  // Chess960: setups read its castling fields, castling is written as the king taking its rook.
  bool Chess960 = false;
};

// The game since its last setup: the setup text and every move played since, so that any
// earlier position can be set up again exactly (board, keys, history and draw counters).
constexpr int SetupTextSize = 256;
// More plies than any game can have before the fifty-move rule ends it.
constexpr int GameMovesCapacity = 12288;
struct GameSinceSetup {
  char SetupText[SetupTextSize] = {};
  Move Moves[GameMovesCapacity] = {};
  int MoveCount = 0;
  // More moves were played than the record holds: earlier positions can no longer be rebuilt.
  bool Overflowed = false;
  // The setup was the standard start: the moves are a path the book's lines may share.
  bool FromStandardStart = false;
};

// What a setup did.
enum class SetupOutcome { Rejected, Ready, BookMissing };

// How a game ended by rule.
enum class GameEnd : uint8_t { None, Mate, Stalemate, Repetition, FiftyMoves, NoMaterial };

// The engine's move after a search. Best is 0 when the game had already ended (End says how);
// otherwise End says how the game ends with Best (a mate it gives, or a draw by rule).
struct EngineMoveResult {
  Move Best = 0;
  int Score = 0;
  // The reply the search expects after Best (0: none).
  Move Ponder = 0;
  GameEnd End = GameEnd::None;
  // The side the engine played.
  int EngineSide = White;
  // Nodes the search visited.
  uint64_t Nodes = 0;
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- The game.
  // Sets up a game from a FEN/EPD text: the position, a fresh search (table, history, killers,
  // pawn cache) and, when loadBook and the position is the standard start, the book.
  SetupOutcome SetupGame(const char* text, bool loadBook);
  // True after a successful setup; moves and thinking are refused while false.
  bool GameIsSetUp() const { return Game_.IsValid; }
  // The game's position (changed only by the main thread).
  const Position& GamePosition() const { return Game_; }
  const GameSinceSetup& Record() const { return Record_; }
  // Plays a legal move of the game and records it (a running search stops first).
  bool PlayMove(Move move);
  // True when move is a legal move of the side to move in the game position.
  bool IsLegalGameMove(Move move) const;
  // The move a coordinate word describes in the game position (0: not the shape of a move).
  Move ParseGameMove(const char* word) const;
  // Gives the move to side without a move (the "white"/"black" commands): the other side passes,
  // and the pass is part of the game's record. False, with nothing changed, when side could then
  // capture the enemy king.
  bool SetSideToMove(int side);
  // Sets the game position up again with only the first keep moves of the record played.
  // False when the record cannot rebuild that position.
  bool RebuildGame(int keep);
  // Back to a record kept before a command changed the game (UCI's "position" that failed
  // half-way). setUpAgain: the command set up another game, so the table and the book are made
  // as that game's own setup made them.
  void RestoreGame(const GameSinceSetup& kept, bool setUpAgain);
  // Takes back the last plies moves; false, with nothing changed, when the game has fewer. The
  // engine stops first and goes on playing the side it played.
  bool TakeBack(int plies);
  int GameMoveCount() const { return Record_.MoveCount; }

  // The book's move for the game position when there is one, or 0; played and recorded when
  // play. After the last book move, the first searched move gets extra time.
  Move PlayBookMove(bool play);
  // The table's move for the game position when it is legal there, else 0: after the engine's
  // own move, the reply it expects.
  Move ExpectedReply() const;
  // The first legal move of the side to move in the game position, or 0 when there is none.
  Move FirstLegalGameMove() const;

  // --- What the engine does.
  uint32_t State() const { return State_.load(std::memory_order_relaxed); }
  // The engine stops and plays no side (xboard's force mode).
  void Force();
  // The engine stops for good: the session ends.
  void Quit();
  // The engine stops and waits for the opponent's move (then plays its own).
  void WaitForOpponent();

  // --- Settings, each with the engine stopped; false with error saying why (nothing
  // changed) for a value out of range or what the machine cannot give. An engine playing a side
  // goes on playing it (a ponder search is stopped; the next move is answered).
  const EngineSettings& Settings() const { return Settings_; }
  const TimeManager& Clock() const { return Time_; }
  // The table the engine searches with (for tools and tests: to be written only while idle).
  const TranspositionTable& Table() const { return Table_; }
  TranspositionTable& Table() { return Table_; }
  // The search threads (for tests: to be read only while idle).
  const ThreadPool& Threads() const { return Pool_; }
  bool SetSearchThreads(int threads, std::string& error);
  bool SetMultiPv(int lines, std::string& error);
  // The transposition table's size in MB (the book is loaded again into a new table).
  bool SetHashSize(uint64_t megabytes, std::string& error);
  // All the memory the engine may use, in MB (xboard's "memory"): the search threads' own
  // tables first, the transposition table gets the rest.
  bool SetMemory(uint64_t megabytes, std::string& error);
  // Empties the table and every search thread's history, killers and caches.
  void ClearSearchTables();
  // The same, at a user's request: a game from the standard start keeps its book.
  void ClearHash();
  void SetPondering(bool on) { Settings_.PonderEnabled = on; }
  void SetOwnBook(bool on);
  // Standard chess or Chess960. A game without moves yet is set up again in the variant.
  void SetChess960(bool on);
  // The strong style makes every search thread's strong tables now, off the clock.
  bool SetSearchStyle(SearchStyle style, std::string& error);
  // Play at a chosen strength, or at full strength. Neither stops a running search: the next
  // search plays at the level. An Elo out of the levels' range is refused.
  void SetLimitStrength(bool on) { Settings_.LimitStrength = on; }
  bool SetLevelElo(int elo, std::string& error);
  // "sd": no search goes deeper than depth until the next new game.
  void SetDepthLimit(uint32_t depth);
  void ClearDepthLimit() { Settings_.DepthLimit = MaxSearchDepth; }
  // Every setting back to its default (the start of a session).
  void ResetSettings();
  // A cap on the nodes of every search (for fuzzing).
  void SetNodeCap(uint64_t nodes) { Pool_.Control().NodeCap = nodes; }

  // --- The clock (the time manager's; see search/timeman.h).
  void SetClock(int64_t clockMs) { Time_.SetClock(clockMs); }
  void SetLevel(int64_t movesPerControl, uint32_t incrementMs) { Time_.SetLevel(movesPerControl, incrementMs); }
  void SetMovesToGo(int64_t movesToGo, uint32_t incrementMs) { Time_.SetMovesToGo(movesToGo, incrementMs); }
  void SetFixedMoveTime(uint32_t ms) { Time_.SetFixedMoveTime(ms); }
  void ForgetClock() { Time_.ForgetClock(); }
  void ForgetBookBonus() { Time_.ForgetBookBonus(); }
  void SetMoveTime(uint64_t ms) { Time_.SetMoveTime(ms); }
  // The time kept back from every move for the way of the move to the front end (milliseconds).
  void SetMoveOverhead(uint32_t ms);

  // --- Reports of the running search (called on the main search thread).
  void SetReporter(SearchReporter reporter);
  void SetInfoWanted(bool wanted) { Pool_.Control().InfoWanted.store(wanted, std::memory_order_relaxed); }
  const SearchProgress& Progress() const { return Pool_.Control().Progress; }

  // The search limits a front end starts from: the whole depth ("sd" narrows it), no node
  // budget, every root move, the lines asked for, the style.
  SearchLimits DefaultLimits() const;

  // --- The engine's own move, in steps, so that the front end reads its input while the
  // engine thinks. BeginEngineMove starts the search (or, after a ponder hit, lets the ponder
  // search go on) with the time manager's budget; timed: the clock gives the move a deadline
  // (otherwise the search ends by itself or when told). PollEngineMove runs the move's clock:
  // the allotment, extra time for a failing root, the stop after the first iteration and the
  // stop at once at the clock's hard limit; true once the search has stopped, else waitMs says
  // how long the caller may wait before asking again. MoveNow ends the thinking early (after
  // the first iteration). FinishEngineMove then gives the result, and plays the move on the
  // game when play; otherwise the game stays as it was (the move's consequences are worked
  // out on a copy).
  void BeginEngineMove(const SearchLimits& limits, bool timed);
  bool PollEngineMove(uint32_t& waitMs);
  void MoveNow();
  EngineMoveResult FinishEngineMove(bool play);
  // True once the pending move's search has been told to stop: its move is about to come.
  bool EngineMoveFinishing() const;
  // Waits up to ms milliseconds for the search to end; true when no search runs.
  bool WaitSearchStopped(uint32_t ms) { return Pool_.WaitIdle(ms); }

  // Starts (or restarts) an unlimited search of the game position that plays nothing.
  void StartAnalysis(const SearchLimits& limits);
  // The move to ponder on after the engine's own move: the table's expected reply when
  // pondering is on, else 0.
  Move PonderCandidate() const;
  // Starts pondering on reply (made on the search's board only; the game stays as it is).
  void StartPondering(Move reply, const SearchLimits& limits);
  // Starts pondering on the game position as it stands: for a front end that has already
  // played the expected reply itself. A hit goes on through BeginEngineMove.
  void StartPonderSearch(const SearchLimits& limits);
  // The move the engine ponders on, 0 when it does not ponder.
  Move PonderMove() const { return Pondered_; }
  // A move while pondering: true when it is the predicted reply; it is then a game move and
  // the ponder search goes on as the engine's own search (the next BeginEngineMove).
  bool IsPonderHit(Move move);
  // A front end that played the expected reply itself says it was played: true when the engine
  // ponders; the ponder search then goes on as the engine's own search.
  bool AcceptPonderHit();
  // Stops the engine: any search ends at once, nothing is played.
  void StopThinking();

 private:
  enum class MoveStage { None, Allotment, ExtraTime, FirstIteration };
  // The engine's move in progress and where its clock stands.
  struct PendingMove {
    MoveStage Stage = MoveStage::None;
    bool Timed = false;      // the allotment ends at Deadline
    bool MovingNow = false;  // told to move now: the stop after the first iteration is raised
    uint32_t Deadline = 0;   // end of the allotment or of the extra time (ElapsedMs)
    uint32_t HardLimit = NoClockLimit;  // the clock's limit for the move, from MoveClockStartMs
  };

  void SetState(uint32_t state) { State_.store(state, std::memory_order_relaxed); }
  // Stops a search that runs (or a move or pondering that is pending) before the game changes.
  void StopIfRunning();
  void StopForSetting();
  // The table emptied (the engine stopped); a game from the standard start gets its book back.
  void RefillTable();
  // The table and every worker's history, killers and caches emptied (the engine stopped).
  void ClearTables();
  // The moves the side to move has made since the setup (a control's count when the engine
  // is to move): half the plies, whichever side began.
  uint32_t MovesMadeByEngine() const { return uint32_t(Record_.MoveCount / 2); }
  void MakeGameMove(Move move);
  void RecordMove(Move move);
  void CompactGameHistory();
  bool SetUpAndRecord(const char* text, EpdOperation* epd);
  void StartSearch(const Position& pos, const SearchLimits& limits);
  void StopSearch(uint8_t stop);
  void BeginConditionalStop();

  Position Game_;
  GameSinceSetup Record_;
  EngineSettings Settings_;
  TimeManager Time_;
  // The table before the pool: its workers search with it.
  TranspositionTable Table_;
  ThreadPool Pool_;
  // Only the engine's methods write it; the front ends read it.
  std::atomic<uint32_t> State_{EngineIdle};
  PendingMove Pending_;
  // The opponent's move the engine ponders on (made on the search's board only); 0 otherwise.
  Move Pondered_ = 0;
  // The reply pondered on was played: the ponder search goes on as the engine's move.
  bool PonderHit_ = false;
  // Draws the book's held-back line: seeded once from the calendar clock, so every load in a
  // run draws afresh even when two games start within the same second.
  std::mt19937 BookRandom_{uint32_t(std::time(nullptr))};
  // Draws the seed of each search at a chosen strength, so that no two games go alike.
  std::mt19937_64 LevelRandom_{std::random_device{}() ^ uint64_t(std::time(nullptr))};
  // The style whose mate scores the table holds: a search at a chosen strength plays the strong
  // style whatever the Style setting, and the table starts afresh when the style changes.
  SearchStyle TableStyle_ = SearchStyle::Classic;
  // When the engine's clock began running for the move being searched (ElapsedMs).
  uint32_t MoveClockStartMs_ = 0;
  // When the running search was started (ElapsedMs); 0 once it has been stopped.
  uint32_t SearchStartMs_ = 0;
};
