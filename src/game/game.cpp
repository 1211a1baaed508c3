// The game: its position and record, setup, game moves, the engine's move with how the game
// ends, pondering and the clock.
#include "game/game.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/platform.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "book/book.h"
#include "game/engine.h"
#include "game/state.h"
#include "game/strong_clock.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "position/setup.h"
#include "search/tt.h"
#include "tools/pgn.h"

namespace {

// The game's position: the setup and every move of the record played on it.
Position Game_;

// The opponent's move the engine ponders on (made on the search's board only); 0 otherwise.
Move Pondered = 0;

// How many of the latest history entries survive a compaction. Draw detection walks back at
// most 100 half-moves (beyond that the fifty-move rule has already decided), so 128 keep every
// repetition and every fifty-move count intact.
constexpr int HistoryKept = 128;

// The clock: a second kept in hand once the clock holds two; the allotment never plans past
// the clock less a second (half the clock when it holds less than two), nor below a minimum.
// The allotment is counted in whole centiseconds, the unit of xboard's clock.
constexpr uint32_t ReserveCs = 100;
constexpr uint32_t ReserveFromCs = 200;
constexpr uint64_t ReserveMs = 1000;
constexpr uint64_t HalfClockBelowMs = 2000;
constexpr uint32_t MinimumMoveMs = 10;
// Out of book: the first searched move gets this many allotments, at most this share of the
// whole control.
constexpr uint64_t OutOfBookFactor = 3;
constexpr uint64_t OutOfBookControlShare = 10;
// A failing search gets extra time only when its allotment is longer than this, and then up
// to this many allotments more.
constexpr uint32_t ExtraTimeFromMs = 6000;
constexpr uint64_t ExtraTimeFactor = 2;

// The engine's move in progress and where its clock stands.
enum class MoveStage { None, Allotment, ExtraTime, FirstIteration };
struct PendingMove {
  MoveStage Stage = MoveStage::None;
  bool Timed = false;      // the allotment ends at Deadline
  bool MovingNow = false;  // told to move now: the stop after the first iteration is raised
  uint32_t Deadline = 0;   // end of the allotment or of the extra time (ElapsedMs)
  uint32_t HardLimit = NoClockLimit;  // the clock's limit for the move, from MoveClockStartMs
};
PendingMove Pending;

void CompactGameHistory() {
  Position& pos = Game_;
  if (pos.HistoryPlies() < GameHistoryGameLimit) return;
  HistoryEntry* first = pos.HistoryPtr - (HistoryKept - 1);
  std::memmove(pos.GameHistory, first, HistoryKept * sizeof(HistoryEntry));
  pos.HistoryPtr = pos.GameHistory + (HistoryKept - 1);
  // A counter never exceeds the number of entries below its own, so no backward walk can leave
  // the array. Only counters of 128 and more are lowered: they still read as fifty moves.
  for (int i = 0; i < HistoryKept; ++i)
    if (pos.GameHistory[i].Reversible > i) pos.GameHistory[i].Reversible = uint16_t(i);
  LogLine("-M: game history compacted");
}

bool InCheck(const Position& pos) {
  CheckInfo check;
  ComputeCheckInfo(pos, check);
  return check.Checkers != 0;
}

// The move on the game's board and history, without the record or the log. A pass (the other
// side given the move) is a null move.
void MakeGameMove(Move move) {
  UndoRecord undo;  // game moves are taken back by rebuilding the game
  if (move == NullMoveMarker)
    MakeNullMove(Game_, undo);
  else
    MakeMove(Game_, move, undo);
}

// Sets up the position from text and starts the game's record there.
bool SetUpAndRecord(const char* text, EpdOperation* epd) {
  std::snprintf(GameSinceSetup.SetupText, sizeof GameSinceSetup.SetupText, "%s", text);
  GameSinceSetup.MoveCount = 0;
  GameSinceSetup.Overflowed = false;
  const bool ok = SetupPosition(Game_, text, epd);
  GameSinceSetup.FromStandardStart = ok && IsStandardStart(Game_);
  return ok;
}

void RecordMove(Move move) {
  if (GameSinceSetup.MoveCount < GameMovesCapacity)
    GameSinceSetup.Moves[GameSinceSetup.MoveCount++] = move;
  else
    GameSinceSetup.Overflowed = true;
}

GameEnd EndOfMarker(Move marker) {
  switch (marker) {
    case ResultMate: return GameEnd::Mate;
    case ResultStalemate: return GameEnd::Stalemate;
    case ResultRepetition: return GameEnd::Repetition;
    case ResultFiftyMoves: return GameEnd::FiftyMoves;
    case ResultNoMaterial: return GameEnd::NoMaterial;
    default: return GameEnd::None;
  }
}

// Copies the game position into the search, with limits, for a search that starts now.
void PrepareSearch(const SearchLimits& limits) {
  SearchThread& search = Searcher();
  search.Pos = Game_;
  search.Limits = limits;
  ClearStrongClock();
}

// The clock's stop of a search at the end of its allotment: a failing root may get extra time;
// then the search finishes its first iteration and stops, at once when the clock runs out.
void BeginConditionalStop() {
  LogLine("-M: entered StopEngineConditional");
  EngineState.store(EngineIdle, std::memory_order_relaxed);
  Pending.HardLimit = HardLimitMs();
  // A search failing low at the root is about to change its mind: give it up to twice its
  // allotment again to find the better move by itself.
  if (RootFailState.load(std::memory_order_relaxed) < 0 && Game.MoveTimeMs > ExtraTimeFromMs &&
      !Game.FixedMoveTimeMs) {
    LogLine("-M: FL - Extra time");
    uint64_t extra = ExtraTimeFactor * uint64_t(Game.MoveTimeMs);
    // The extra time must not run the engine's clock out: with a large increment the allotment
    // is most of what the clock holds.
    if (Pending.HardLimit != NoClockLimit) {
      const uint32_t spent = ElapsedMs() - Game.MoveClockStartMs;
      const uint64_t left = Pending.HardLimit > spent ? Pending.HardLimit - spent : 0;
      if (extra > left) {
        extra = left;
        LogFormat("-M: extra time cut to %u ms by the clock", uint32_t(extra));
      }
    }
    Pending.Stage = MoveStage::ExtraTime;
    Pending.Deadline = ElapsedMs() + uint32_t(extra);
    return;
  }
  Pending.Stage = MoveStage::FirstIteration;
  StopFlag.store(StopAfterFirstIteration, std::memory_order_relaxed);
  Game.SearchStartMs = 0;
  LogLine("-----WAIT INF C:");
}

// Milliseconds from now until deadline, 0 when it has passed.
uint32_t Until(uint32_t deadline) {
  const int32_t left = int32_t(deadline - ElapsedMs());
  return left > 0 ? uint32_t(left) : 0;
}

}  // namespace

SetupOutcome SetupGame(const char* text, bool loadBook) {
  EpdOperation epd;
  if (!SetUpAndRecord(text, &epd)) return SetupOutcome::Rejected;
  ClearSearchTables();
  SetupOutcome outcome = SetupOutcome::Ready;
  // Only the standard start has a book; for any other position there is nothing to load.
  if (loadBook && IsStandardStart(Game_) && !LoadBook(Game_, FindBookFile(BookFileName).c_str()))
    outcome = SetupOutcome::BookMissing;
  // An EPD move operation names a move of the position; one that does not read as a move
  // there is ignored.
  if (epd.Kind != EpdNoOperation && ParseSan(Game_, epd.MoveText) == 0)
    LogFormat("-M: EPD move not recognized, ignored: %s", PrintableText(epd.MoveText).c_str());
  return outcome;
}

bool GameIsSetUp() { return Game_.IsValid; }

const Position& GamePosition() { return Game_; }

bool IsLegalGameMove(Move move) { return Game_.IsValid && IsLegalMove(Game_, move); }

Move ParseGameMove(const char* word) { return ParseCoordinateMove(Game_, word); }

int GameMoveCount() { return GameSinceSetup.MoveCount; }

bool PlayMove(Move move) {
  if (move == 0) return false;
  MakeGameMove(move);
  RecordMove(move);
  Searcher().ClearMoveHistory();
  LogFormat("%x %x", uint32_t(Game_.HashKey >> 32), uint32_t(Game_.HashKey));
  CompactGameHistory();
  return true;
}

bool SetSideToMove(int side) {
  // The side given the move must not be able to take the enemy king.
  if (Game_.IsValid && SquareAttacked(Game_, Game_.KingSquare[side ^ 1], side)) {
    LogLine("-M: side to move not changed: the king could be captured");
    return false;
  }
  if (Game_.SideToMove == uint32_t(side)) return true;
  if (!Game_.IsValid) {
    // No game yet: the side is kept for a setup that never came; nothing else to keep.
    ClearEnPassantSquare(Game_);
    Game_.SideToMove = uint32_t(side);
    return true;
  }
  // The other side passes: the en-passant square lapses, and the pass keeps the record whole
  // (positions before it still count, each with its own side to move).
  MakeGameMove(NullMoveMarker);
  RecordMove(NullMoveMarker);
  CompactGameHistory();
  LogLine("-M: side to move changed");
  return true;
}

bool RebuildGame(int keep) {
  if (keep < 0 || keep > GameSinceSetup.MoveCount || GameSinceSetup.Overflowed) return false;
  if (!SetupPosition(Game_, GameSinceSetup.SetupText)) return keep == 0;
  for (int i = 0; i < keep; ++i) {
    MakeGameMove(GameSinceSetup.Moves[i]);
    CompactGameHistory();
  }
  GameSinceSetup.MoveCount = keep;
  return true;
}

bool TakeBackMoves(int plies) {
  if (GameSinceSetup.MoveCount < plies) {
    LogFormat("-M: cannot take back %d moves: the game has %d since its setup", plies,
              GameSinceSetup.MoveCount);
    return false;
  }
  if (!RebuildGame(GameSinceSetup.MoveCount - plies)) {
    LogLine("-M: cannot take back: the game record is incomplete");
    return false;
  }
  return true;
}

Move PlayBookMove(bool play) {
  const Move move = BookMove(Game_);
  if (move != 0) {
    if (play) PlayMove(move);
    char text[8];
    MoveToText(text, move);
    LogFormat("-M: move(book): %s", text);
    Game.BookMovePlayed = 1;
    EngineState = EngineWaiting;
    return move;
  }
  if (Game.BookMovePlayed == 1) {
    // Just out of book: the first searched move gets three times its allotment, at most a
    // tenth of the whole control.
    Game.BookMovePlayed = 0;
    const uint64_t tripled = OutOfBookFactor * Game.MoveTimeMs;
    const uint64_t share = uint64_t(Game.MovesPerControl) * Game.MoveTimeMs / OutOfBookControlShare;
    uint64_t ms = tripled < share ? tripled : share;
    // Never more than the clock holds (a large increment makes the allotment most of it).
    if (ms > Game.ClockLimitMs) ms = Game.ClockLimitMs;
    if (ms > MaxMoveTimeMs) ms = MaxMoveTimeMs;
    Game.MoveTimeMs = uint32_t(ms);
    LogFormat("-M: out of book, move time %u ms", Game.MoveTimeMs);
  }
  return 0;
}

Move ExpectedReply() {
  // Only a legal move: never a result marker or another position's move after a key collision.
  const TTSlot* slot = ProbeTT(Game_);
  const Move reply = slot ? SlotMove(*slot) : Move(0);
  return reply != 0 && IsLegalGameMove(reply) ? reply : Move(0);
}

Move FirstLegalGameMove() {
  if (!Game_.IsValid) return 0;
  Move moves[MaxMoves];
  return LegalMoves(Game_, moves) > 0 ? moves[0] : 0;
}

int LegalGameMoves(Move* moves) { return Game_.IsValid ? LegalMoves(Game_, moves) : 0; }

SearchLimits DefaultLimits() {
  SearchLimits limits;
  limits.Depth = Game.DepthLimit;
  limits.MultiPv = int(Game.MultiPv);
  limits.Style = Game.Style;
  return limits;
}

void ClearSearchTables() {
  ClearTT();
  SearchGeneration = 1;
  Searcher().Clear();
  Helpers().Clear();
}

void ClearHash() {
  ClearSearchTables();
  // The book lives in the table: a game from the standard start gets it back.
  if (GameSinceSetup.FromStandardStart && Game.OwnBook) {
    Position start;
    if (SetupPosition(start, StartFen) && !LoadBook(start, FindBookFile(BookFileName).c_str()))
      LogLine("-M: no book after clearing the table");
  }
}

bool SetSearchThreads(int threads, std::string& error) {
  if (threads < 1 || threads > MaxSearchThreads) {
    error = "threads must be 1 to " + std::to_string(MaxSearchThreads);
    return false;
  }
  if (!Helpers().Resize(threads - 1)) {
    Helpers().Resize(int(Game.Threads) - 1);
    error = "the machine cannot give " + std::to_string(threads) + " search threads";
    return false;
  }
  Game.Threads = uint32_t(threads);
  LogFormat("-M: %d search threads", threads);
  return true;
}

bool SetHashSize(uint64_t megabytes, std::string& error) {
  if (!ResizeTT(megabytes, error)) return false;
  LogFormat("-M: table of %llu MB", static_cast<unsigned long long>(TTSizeMB()));
  ClearHash();
  return true;
}

bool SetMemory(uint64_t megabytes, std::string& error) {
  const uint64_t threads = uint64_t(Game.Threads) * SearchThreadMB;
  if (megabytes < threads + MinHashMB) {
    error = "at least " + std::to_string(threads + MinHashMB) + " MB are needed";
    return false;
  }
  return SetHashSize(megabytes - threads, error);
}

bool SetMultiPv(int lines, std::string& error) {
  if (lines < 1 || lines > MaxMultiPv) {
    error = "lines must be 1 to " + std::to_string(MaxMultiPv);
    return false;
  }
  Game.MultiPv = uint32_t(lines);
  LogFormat("-M: %d lines", lines);
  return true;
}

void StopThinking() {
  StopEngine();
  Pondered = 0;
  Pending = PendingMove{};
}

bool IsPonderHit(Move move) {
  if (EngineState.load(std::memory_order_relaxed) != EnginePondering || move != Pondered) return false;
  // The predicted reply is a game move now; the search has it on its board already.
  Pondered = 0;
  MakeGameMove(move);
  RecordMove(move);
  CompactGameHistory();
  return true;
}

Move PonderMove() { return Pondered; }

void StartAnalysis(const SearchLimits& limits) {
  StopThinking();
  if (!Game_.IsValid) return;
  EngineState.store(EngineAnalyzing, std::memory_order_relaxed);
  PrepareSearch(limits);
  StartEngine();
}

void BeginEngineMove(const SearchLimits& limits, bool timed) {
  // The engine's clock runs from here: the opponent's move has just arrived, or "go".
  Game.MoveClockStartMs = ElapsedMs();
  const bool wasPondering = EngineState.load(std::memory_order_relaxed) == EnginePondering;
  if (!wasPondering) {
    EngineState.store(EngineThinking, std::memory_order_relaxed);
    PrepareSearch(limits);
    StartEngine();
  }
  // A confirmed ponder search simply goes on as the engine's own search.
  EngineState.store(EngineThinking, std::memory_order_relaxed);
  PonderSearch.store(false, std::memory_order_relaxed);
  const uint32_t now = ElapsedMs();
  LogFormat("M-WAIT %u", now);
  // Time spent pondering counts against the move, from the moment pondering began; otherwise
  // the clock runs from the start of this call, so a slow hand-over to the engine thread (a
  // busy machine) is not added on top of the allotment.
  const uint32_t start = wasPondering ? Game.SearchStartMs : Game.MoveClockStartMs;
  const uint32_t allotment = Game.FixedMoveTimeMs ? Game.FixedMoveTimeMs : Game.MoveTimeMs;
  const int64_t left = int64_t(allotment) + int64_t(start) - int64_t(now);
  uint32_t wait = left > 0 ? uint32_t(left) : 0;
  // The strong search ends a timed move itself; the deadline only guards against a long iteration.
  if (limits.Style == SearchStyle::Strong) wait = PlanStrongClock(timed, allotment, start, now, wait);
  LogFormat("-M: wait %u", wait);
  Pending = PendingMove{};
  Pending.Stage = MoveStage::Allotment;
  Pending.Timed = timed;
  Pending.Deadline = now + wait;
}

bool EngineMovePending() { return Pending.Stage != MoveStage::None; }

bool EngineMoveFinishing() { return Pending.Stage == MoveStage::FirstIteration; }

bool PollEngineMove(uint32_t& waitMs) {
  waitMs = 0;
  const bool stopped = WaitEngineStopped(0);
  switch (Pending.Stage) {
    case MoveStage::None:
      return true;
    case MoveStage::Allotment:
      if (!stopped && !(Pending.Timed && Until(Pending.Deadline) == 0)) {
        waitMs = Pending.Timed ? Until(Pending.Deadline) : NoClockLimit;
        return false;
      }
      BeginConditionalStop();
      return PollEngineMove(waitMs);
    case MoveStage::ExtraTime:
      if (!stopped && Until(Pending.Deadline) > 0) {
        waitMs = Until(Pending.Deadline);
        return false;
      }
      Pending.Stage = MoveStage::FirstIteration;
      StopFlag.store(StopAfterFirstIteration, std::memory_order_relaxed);
      Game.SearchStartMs = 0;
      LogLine("-----WAIT INF C:");
      return PollEngineMove(waitMs);
    case MoveStage::FirstIteration:
      break;
  }
  if (stopped) {
    LogLine(Pending.MovingNow ? "-M: exited StopEngine" : "-M: exited StopEngineConditional");
    return true;
  }
  // The first iteration may go on only while the clock lasts: at its limit the engine plays
  // the best move it has.
  if (Pending.HardLimit != NoClockLimit && StopFlag.load(std::memory_order_relaxed) != StopAtOnce) {
    const uint32_t end = Game.MoveClockStartMs + Pending.HardLimit;
    if (Until(end) == 0) {
      LogLine("-M: clock limit reached, stopping at once");
      StopFlag.store(StopAtOnce, std::memory_order_relaxed);
    } else {
      waitMs = Until(end);
      return false;
    }
  }
  waitMs = NoClockLimit;
  return false;
}

void MoveNow() {
  if (Pending.MovingNow) return;
  // A search without an engine move of its own (pondering, analysis) has no clock: it only
  // finishes its first iteration.
  const bool clocked = Pending.Stage != MoveStage::None;
  if (!clocked && WaitEngineStopped(0)) return;
  LogLine("-M: move now");
  LogLine("-M: entered StopEngine");
  EngineState.store(EngineIdle, std::memory_order_relaxed);
  Game.SearchStartMs = 0;
  Pending.Stage = MoveStage::FirstIteration;
  Pending.MovingNow = true;
  Pending.HardLimit = clocked ? HardLimitMs() : NoClockLimit;
  StopFlag.store(StopAfterFirstIteration, std::memory_order_relaxed);
}

EngineMoveResult FinishEngineMove(bool play) {
  Pending = PendingMove{};
  SearchThread& search = Searcher();
  EngineMoveResult result;
  result.EngineSide = int(Game_.SideToMove);
  result.Nodes = search.TotalNodes();
  Move best = MoveOf(search.RootList()[0]);
  int score = ScoreOf(search.RootList()[0]);
  const GameEnd marked = EndOfMarker(best);
  // The answer comes from the table; never send a move that is not legal here.
  if (marked == GameEnd::None && !IsLegalGameMove(best)) {
    LogLine("-M: search answer not legal, playing the first legal move");
    best = FirstLegalGameMove();
    score = 0;  // the search's score belongs to the other move: no mate claim from it
  }
  if (marked != GameEnd::None || best == 0) {
    // The game has ended already. Mate and stalemate stand before any draw by rule.
    Move moves[MaxMoves];
    const bool noMove = LegalMoves(Game_, moves) == 0;
    result.End = noMove ? (InCheck(Game_) ? GameEnd::Mate : GameEnd::Stalemate) : marked;
    EngineState.store(EngineWaiting, std::memory_order_relaxed);
    return result;
  }

  char text[8];
  MoveToText(text, best);
  result.Best = best;
  result.Score = score;
  // The position after the move: the game's own when the move is played, else the game's
  // position with the move made and taken back again.
  UndoRecord undo;
  if (play) {
    PlayMove(best);
  } else {
    SaveUndoState(Game_, undo);
    MakeMove(Game_, best, undo);
  }
  LogFormat("move %s\tscore: %d", text, score);
  // How the game ends with the move: the opponent is to move now.
  Move replies[MaxMoves];
  const int replyCount = LegalMoves(Game_, replies);
  if (score == MateScore - 1 || (replyCount == 0 && InCheck(Game_))) {
    result.End = GameEnd::Mate;
  } else if (score <= MateThreshold) {
    result.End = EndOfMarker(DetectDraw(Game_, 2));
  } else {
    const TTSlot* slot = ProbeTT(Game_);
    if (slot && SlotMove(*slot) == ResultMate) {
      result.End = GameEnd::Mate;
      result.MateSeenInTable = true;
    }
  }
  // The reply the search expects: the second move of the best line it reported last, else the
  // table's move.
  const Move* line = search.LastLine();
  Move ponder = line[0] == best ? line[1] : 0;
  if (ponder == 0) {
    const TTSlot* slot = ProbeTT(Game_);
    ponder = slot ? SlotMove(*slot) : 0;
  }
  for (int i = 0; i < replyCount && !result.Ponder; ++i)
    if (replies[i] == ponder) result.Ponder = ponder;
  if (!play) UnmakeMove(Game_, best, undo);
  EngineState.store(EngineWaiting, std::memory_order_relaxed);
  return result;
}

Move PonderCandidate() {
  const Move reply = Game.PonderEnabled ? ExpectedReply() : Move(0);
  if (reply == 0) LogLine("- NO ponder move");
  return reply;
}

void StartPondering(Move reply, const SearchLimits& limits) {
  Pondered = reply;
  PrepareSearch(limits);
  SearchThread& search = Searcher();
  UndoRecord undo;  // the search's board starts afresh from the game's at the next search
  MakeMove(search.Pos, reply, undo);
  EngineState.store(EnginePondering, std::memory_order_relaxed);
  PonderSearch.store(true, std::memory_order_relaxed);
  StartEngine();
  char text[8];
  MoveToText(text, reply);
  LogFormat("-ponder move: %s", text);
}

void StartPonderSearch(const SearchLimits& limits) {
  PrepareSearch(limits);
  EngineState.store(EnginePondering, std::memory_order_relaxed);
  PonderSearch.store(true, std::memory_order_relaxed);
  StartEngine();
}

void SetClock(int64_t clockMs) {
  const int64_t clock = clockMs < 0 ? -1 : clockMs / MsPerCentisecond;  // whole centiseconds
  if (clock < 0) {
    // Already out of time: play on the increment alone, with a small minimum.
    Game.MoveTimeMs = Game.IncrementMs > MinimumMoveMs ? Game.IncrementMs : MinimumMoveMs;
    if (Game.MoveTimeMs > MaxMoveTimeMs) Game.MoveTimeMs = MaxMoveTimeMs;
    Game.ClockLimitMs = Game.MoveTimeMs;
  } else {
    uint64_t cs = uint64_t(clock);
    if (cs >= ReserveFromCs) cs -= ReserveCs;  // keep a second in hand
    uint64_t allot = Game.IncrementMs + (cs / Game.MovesPerControl) * MsPerCentisecond;
    if (allot > MaxMoveTimeMs) allot = MaxMoveTimeMs;
    // Never plan to use more than the clock holds: a large increment must not flag the engine.
    // The same limit bounds the extra time after the book and for a failing search.
    const uint64_t ms = uint64_t(clock) * MsPerCentisecond;
    uint64_t cap = ms > HalfClockBelowMs ? ms - ReserveMs : ms / 2;
    if (cap < MinimumMoveMs) cap = MinimumMoveMs;
    if (cap > NoClockLimit - 1) cap = NoClockLimit - 1;
    if (allot > cap) allot = cap;
    Game.MoveTimeMs = uint32_t(allot);
    Game.ClockLimitMs = uint32_t(cap);
  }
  LogFormat("-M: move time %u ms", Game.MoveTimeMs);
}

void SetLevel(int64_t moves, uint32_t incrementMs) {
  if (moves >= 0) Game.MovesPerControl = moves == 0 ? DefaultMovesPerControl : uint32_t(moves > 100000 ? 100000 : moves);
  Game.IncrementMs = incrementMs;
  Game.FixedMoveTimeMs = 0;
  LogFormat("-M: level %u moves, increment %u ms", Game.MovesPerControl, Game.IncrementMs);
}

void SetFixedMoveTime(uint32_t ms) {
  Game.FixedMoveTimeMs = ms < MinimumMoveMs ? MinimumMoveMs : ms > MaxMoveTimeMs ? MaxMoveTimeMs : ms;
  LogFormat("-M: fixed move time %u ms", Game.FixedMoveTimeMs);
}

void ForgetClock() { Game.ClockLimitMs = NoClockLimit; }
void ClearDepthLimit() { Game.DepthLimit = MaxSearchDepth; }
void ForgetBookBonus() { Game.BookMovePlayed = 0; }

void SetMoveTime(uint64_t ms) { Game.MoveTimeMs = uint32_t(ms > MaxMoveTimeMs ? MaxMoveTimeMs : ms); }

void ResetSettings() {
  Game = GameSettings{};
  Helpers().Resize(int(Game.Threads) - 1);
}

void SetPondering(bool on) { Game.PonderEnabled = on; }
void SetOwnBook(bool on) { Game.OwnBook = on; }
void SetSearchStyle(SearchStyle style) { Game.Style = style; }
bool OwnBookOn() { return Game.OwnBook != 0; }

void SetDepthLimit(uint32_t depth) {
  Game.DepthLimit = depth < 1 ? 1 : depth > MaxSearchDepth ? MaxSearchDepth : depth;
  LogFormat("-M: depth limit %u", Game.DepthLimit);
}
