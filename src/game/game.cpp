// The game: setup, game moves and their record, the engine's own move with its result claims,
// pondering and the clock.
#include "game/game.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/platform.h"
#include "base/position.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "book/book.h"
#include "eval/eval.h"
#include "game/engine.h"
#include "game/state.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "position/setup.h"
#include "search/search.h"
#include "search/tt.h"
#include "tools/pgn.h"

namespace {

// Scratch for the legality test: a record and a list of its own, so that the search's
// records and move stack are never touched from here.
PlyRecord CheckRecord;
ScoredMove CheckList[MaxMoves];

// How many of the latest history entries survive a compaction. Draw detection walks back at
// most 100 half-moves (beyond that the fifty-move rule has already decided), so 128 keep every
// repetition and every fifty-move count intact.
constexpr int HistoryKept = 128;

// The clock: a second kept in hand once the clock holds two; the allotment never plans past
// the clock less a second (half the clock when it holds less than two), nor below a minimum.
constexpr uint32_t ReserveCs = 100;
constexpr uint32_t ReserveFromCs = 200;
constexpr uint64_t ReserveMs = 1000;
constexpr uint64_t HalfClockBelowMs = 2000;
constexpr uint32_t MinimumMoveMs = 10;
// Out of book: the first searched move gets this many allotments, at most this share of the
// whole control.
constexpr uint64_t OutOfBookFactor = 3;
constexpr uint64_t OutOfBookControlShare = 10;

void CompactGameHistory() {
  if (HistoryPtr - GameHistory < GameHistoryGameLimit) return;
  HistoryEntry* first = HistoryPtr - (HistoryKept - 1);
  std::memmove(GameHistory, first, HistoryKept * sizeof(HistoryEntry));
  HistoryPtr = GameHistory + (HistoryKept - 1);
  // A counter never exceeds the number of entries below its own, so no backward walk can leave
  // the array. Only counters of 128 and more are lowered: they still read as fifty moves.
  for (int i = 0; i < HistoryKept; ++i)
    if (GameHistory[i].Reversible > i) GameHistory[i].Reversible = uint16_t(i);
  LogLine("-M: game history compacted");
}

// Generates the moves of the side to move into CheckList; returns the end.
ScoredMove* GenerateGameMoves() {
  ComputeCheckInfo(CheckRecord);
  const int kind = CheckRecord.Check.Checkers ? GenEvasions : GenAll;
  return MoveGenTable[kind + SideToMove](CheckList, CheckRecord.Check);
}

// The first legal move of the position, or 0 when there is none.
Move FirstLegalMove() {
  ScoredMove* end = GenerateGameMoves();
  for (ScoredMove* p = CheckList; p < end; ++p)
    if (IsLegalMove(MoveOf(*p))) return MoveOf(*p);
  return 0;
}

// The game position after the predicted reply, for a ponder hit.
GameSnapshot PonderedPosition;

const char* WinnerPrefix() { return SideToMove == Black ? "1-0" : "0-1"; }

void RefreshGamePosition() { TakeGameSnapshot(GamePosition); }

// The move on the board and in the game's history, without the record or the log.
void MakeGameMove(Move move) {
  MakeMove(move, *CurrentRecord);
  // Castling: the king's square and the mover's rights (MakeMove has set them already).
  switch (MoveKindOf(move)) {
    case KindBlackShortCastle: KingSquare[Black] = G8; CastleRights &= ~(CastleBlackShort | CastleBlackLong); break;
    case KindWhiteShortCastle: KingSquare[White] = G1; CastleRights &= ~(CastleWhiteShort | CastleWhiteLong); break;
    case KindBlackLongCastle: KingSquare[Black] = C8; CastleRights &= ~(CastleBlackShort | CastleBlackLong); break;
    case KindWhiteLongCastle: KingSquare[White] = C1; CastleRights &= ~(CastleWhiteShort | CastleWhiteLong); break;
    default: break;
  }
  RefreshGamePosition();
}

// Sets up the position from text and starts the game's record there.
bool SetUpAndRecord(const char* text) {
  std::snprintf(GameSinceSetup.SetupText, sizeof GameSinceSetup.SetupText, "%s", text);
  GameSinceSetup.MoveCount = 0;
  GameSinceSetup.Overflowed = false;
  const bool ok = SetupPosition(text);
  GameSinceSetup.FromStandardStart = ok && IsStandardStart();
  return ok;
}

void RecordMove(Move move) {
  if (GameSinceSetup.MoveCount < GameMovesCapacity)
    GameSinceSetup.Moves[GameSinceSetup.MoveCount++] = move;
  else
    GameSinceSetup.Overflowed = true;
}

bool IsResultMarker(Move m) {
  return m == ResultMate || m == ResultStalemate || m == ResultRepetition || m == ResultFiftyMoves ||
         m == ResultNoMaterial;
}

}  // namespace

SetupOutcome SetupGame(const char* text, bool loadBook) {
  if (!SetUpAndRecord(text)) return SetupOutcome::Rejected;
  ResetSearch();
  ClearPawnHash();
  SetupOutcome outcome = SetupOutcome::Ready;
  // Only the standard start has a book; for any other position there is nothing to load.
  if (loadBook && IsStandardStart() && !LoadBook(FindBookFile(BookFileName).c_str()))
    outcome = SetupOutcome::BookMissing;
  // An EPD move operation names a move of the position; one that does not read as a move
  // there is ignored.
  if (LastEpdOperation.Kind != EpdNoOperation && ParseSan(LastEpdOperation.MoveText) == 0)
    LogFormat("-M: EPD move not recognized, ignored: %s", PrintableText(LastEpdOperation.MoveText).c_str());
  return outcome;
}

bool GameIsSetUp() { return PositionIsValid(); }

bool IsLegalGameMove(Move move) { return PositionIsValid() && IsLegalMove(move); }

bool PlayMove(Move move) {
  if (move == 0) return false;
  MakeGameMove(move);
  RecordMove(move);
  ClearMoveHistory();
  LogFormat("%x %x", uint32_t(HashKey >> 32), uint32_t(HashKey));
  CompactGameHistory();
  return true;
}

bool SetSideToMove(int side) {
  // The side given the move must not be able to take the enemy king.
  if (PositionIsValid() && SquareAttacked(KingSquare[side ^ 1], side)) {
    LogLine("-M: side to move not changed: the king could be captured");
    return false;
  }
  if (SideToMove == uint32_t(side)) return true;
  // An en-passant square belongs to the side that was to move; the other side's pawns
  // must not capture towards it.
  ClearEnPassantSquare();
  SideToMove = uint32_t(side);
  if (!PositionIsValid()) return true;
  // Positions before this point had the other side to move: they must not count towards a
  // repetition now, so the game starts afresh from here, as if set up.
  char fen[96];
  PositionToFen(fen);
  SetUpAndRecord(fen);
  return true;
}

bool RebuildGame(int keep) {
  if (keep < 0 || keep > GameSinceSetup.MoveCount || GameSinceSetup.Overflowed) return false;
  if (!SetupPosition(GameSinceSetup.SetupText)) return keep == 0;
  for (int i = 0; i < keep; ++i) {
    MakeGameMove(GameSinceSetup.Moves[i]);
    CompactGameHistory();
  }
  GameSinceSetup.MoveCount = keep;
  return true;
}

Move PlayBookMove() {
  const Move move = BookMove();
  if (move != 0 && PlayMove(move)) {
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

void StopThinking() {
  StopEngine();
  if (PonderMove) {
    CurrentRecord = &PonderRecord;
    UnmakeMove(PonderMove, PonderRecord);
    PonderMove = 0;
    CurrentRecord = PlyRecords;
  }
}

bool IsPonderHit(Move move) {
  if (EngineState.load(std::memory_order_relaxed) != EnginePondering || move != PonderMove) return false;
  // The predicted reply, already on the board, is a game move now. The board belongs to the
  // running search: the game position is the one taken when pondering began.
  PonderMove = 0;
  RecordMove(move);
  GamePosition = PonderedPosition;
  return true;
}

EngineReply ThinkAndMove() {
  WaitEngineStopped(BeginEngineMove());
  return FinishEngineMove(false);
}

void StartAnalysis() {
  StopThinking();
  if (!PositionIsValid()) return;
  EngineState.store(EngineAnalyzing, std::memory_order_relaxed);
  StartEngine(uint8_t(Game.DepthLimit));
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

uint32_t BeginEngineMove() {
  // The engine's clock runs from here: the opponent's move has just arrived, or "go".
  Game.MoveClockStartMs = ElapsedMs();
  const bool wasPondering = EngineState.load(std::memory_order_relaxed) == EnginePondering;
  if (!wasPondering) {
    EngineState.store(EngineThinking, std::memory_order_relaxed);
    StartEngine(uint8_t(Game.DepthLimit));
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
  const uint32_t wait = left > 0 ? uint32_t(left) : 0;
  LogFormat("-M: wait %u", wait);
  return wait;
}

EngineReply FinishEngineMove(bool moveNow) {
  if (moveNow) {
    LogLine("-M: move now");
    StopEngineNow(StopAfterFirstIteration);
  } else {
    StopEngineConditional();
  }

  EngineReply reply;
  Move best = MoveOf(RootList[0]);
  int score = ScoreOf(RootList[0]);
  // The answer comes from the table; never send a move that is not legal here.
  if (!IsResultMarker(best) && !IsLegalGameMove(best)) {
    LogLine("-M: search answer not legal, playing the first legal move");
    best = FirstLegalMove();
    if (best == 0) best = CheckRecord.Check.Checkers ? ResultMate : ResultStalemate;
    score = 0;  // the search's score belongs to the other move: no mate claim from it
  }

  char* claim = reply.claim;
  const size_t size = sizeof reply.claim;
  switch (best) {
    case ResultFiftyMoves: std::snprintf(claim, size, "1/2-1/2 {Draw by 50 moves rule (3)}\n"); break;
    case ResultNoMaterial:
      std::snprintf(claim, size, "1/2-1/2 {Draw by insufficient material to mate (4)}\n");
      break;
    case ResultRepetition: std::snprintf(claim, size, "1/2-1/2 {Draw by 3 fold repetition (2)}\n"); break;
    case ResultMate: std::snprintf(claim, size, "%s {Horvel mated 0}\n", SideToMove == Black ? "1-0" : "0-1"); break;
    case ResultStalemate: std::snprintf(claim, size, "1/2-1/2 {Draw by stalemate (1)}\n"); break;
    default: {
      char text[8];
      MoveToText(text, best);
      PlayMove(best);
      reply.move = best;
      reply.score = score;
      LogFormat("move %s\tscore: %d", text, score);
      // The claims look at the position after the move: SideToMove is the opponent.
      if (score == MateScore - 1) {
        std::snprintf(claim, size, "%s {Horvel mates 1}\n", WinnerPrefix());
      } else if (score <= MateThreshold) {
        switch (DetectDraw(2)) {
          case ResultRepetition: std::snprintf(claim, size, "1/2-1/2 {Draw by 3 fold repetition (22)}\n"); break;
          case ResultFiftyMoves: std::snprintf(claim, size, "1/2-1/2 {Draw by 50 moves rule (33)}\n"); break;
          case ResultNoMaterial:
            std::snprintf(claim, size, "1/2-1/2 {Draw by insufficient material to mate (44)}\n");
            break;
          default: break;
        }
      } else {
        const TTSlot* slot = ProbeTT();
        if (slot && SlotMove(*slot) == ResultMate)
          std::snprintf(claim, size, "%s {Horvel mates 1#}\n", WinnerPrefix());
      }
    }
  }
  EngineState.store(EngineWaiting, std::memory_order_relaxed);
  return reply;
}

bool StartPondering() {
  if (!Game.PonderEnabled) {
    LogLine("- NO ponder move");
    return false;
  }
  const Move reply = ExpectedReply();
  if (reply == 0) {
    LogLine("- NO ponder move");
    return false;
  }
  SaveUndoState(PonderRecord);
  PonderMove = reply;
  CurrentRecord = &PonderRecord;
  MakeMove(reply, PonderRecord);
  CurrentRecord = PlyRecords;
  TakeGameSnapshot(PonderedPosition);
  StartPonderSearch();
  char text[8];
  MoveToText(text, reply);
  LogFormat("-ponder move: %s", text);
  return true;
}

void StartPonderSearch() {
  EngineState.store(EnginePondering, std::memory_order_relaxed);
  PonderSearch.store(true, std::memory_order_relaxed);
  StartEngine(uint8_t(Game.DepthLimit));
}

Move ExpectedReply() {
  // Only a legal move: never a result marker or another position's move after a key collision.
  const TTSlot* slot = ProbeTT();
  const Move reply = slot ? SlotMove(*slot) : Move(0);
  return reply != 0 && IsLegalGameMove(reply) ? reply : Move(0);
}

Move FirstLegalGameMove() { return PositionIsValid() ? FirstLegalMove() : 0; }

void SetClock(int64_t clock) {
  if (clock < 0) {
    // Already out of time: play on the increment alone, with a small minimum.
    Game.MoveTimeMs = Game.IncrementMs > MinimumMoveMs ? Game.IncrementMs : MinimumMoveMs;
    if (Game.MoveTimeMs > MaxMoveTimeMs) Game.MoveTimeMs = MaxMoveTimeMs;
    Game.ClockLimitMs = Game.MoveTimeMs;
  } else {
    uint64_t cs = uint64_t(clock);
    if (cs >= ReserveFromCs) cs -= ReserveCs;  // keep a second in hand
    uint64_t allot = Game.IncrementMs + (cs / Game.MovesPerControl) * 10;
    if (allot > MaxMoveTimeMs) allot = MaxMoveTimeMs;
    // Never plan to use more than the clock holds: a large increment must not flag the engine.
    // The same limit bounds the extra time after the book and for a failing search.
    const uint64_t clockMs = uint64_t(clock) * 10;
    uint64_t cap = clockMs > HalfClockBelowMs ? clockMs - ReserveMs : clockMs / 2;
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

void SetDepthLimit(uint32_t depth) {
  Game.DepthLimit = depth < 1 ? 1 : depth > MaxSearchDepth ? MaxSearchDepth : depth;
  LogFormat("-M: depth limit %u", Game.DepthLimit);
}
