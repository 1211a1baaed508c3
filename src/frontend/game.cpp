// Game moves, the engine's own move with its result claims, and the start of pondering.
#include "frontend/game.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/makemove.h"
#include "frontend/engine.h"
#include "frontend/log.h"
#include "frontend/state.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "position/position.h"
#include "position/setup.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

// Scratch for the legality test: a record and a list of its own, so that the search's
// records and move stack are never touched from here.
PlyRecord CheckRecord;
ScoredMove CheckList[MaxMoves];

// How many of the latest history entries survive a compaction. Draw detection walks back at
// most 100 half-moves (beyond that the fifty-move rule has already decided), so 128 keep every
// repetition and every fifty-move count intact.
constexpr int HistoryKept = 128;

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

bool IsLegalAfterMake(Move move) {
  const int mover = SideToMove;
  SaveUndoState(CheckRecord);
  MakeMove(move, CheckRecord);
  const bool illegal = KingLeftInCheck(move, mover);
  UnmakeMove(move, CheckRecord);
  return !illegal;
}

// The first legal move of the position, or 0 when there is none.
Move FirstLegalMove() {
  ScoredMove* end = GenerateGameMoves();
  for (ScoredMove* p = CheckList; p < end; ++p) {
    Move m = MoveOf(*p);
    if (IsLegalAfterMake(m)) return m;
  }
  return 0;
}

const char* WinnerPrefix() { return SideToMove == Black ? "1-0" : "0-1"; }

void RefreshGamePosition() {
  std::memcpy(GamePosition.Board, Board, sizeof Board);
  GamePosition.CastleRights = CastleRights;
  GamePosition.EpSquare = EpSquare;
}

}  // namespace

bool IsLegalGameMove(Move move) { return PositionIsValid() && IsLegalMove(move); }

bool PlayMove(Move move) {
  if (move == 0) return false;
  MakeMove(move, *CurrentRecord);
  // Castling: the king's square and the mover's rights (MakeMove has set them already).
  switch (MoveKindOf(move)) {
    case KindBlackShortCastle: KingSquare[Black] = 6; CastleRights &= ~(CastleBlackShort | CastleBlackLong); break;
    case KindWhiteShortCastle: KingSquare[White] = 62; CastleRights &= ~(CastleWhiteShort | CastleWhiteLong); break;
    case KindBlackLongCastle: KingSquare[Black] = 2; CastleRights &= ~(CastleBlackShort | CastleBlackLong); break;
    case KindWhiteLongCastle: KingSquare[White] = 58; CastleRights &= ~(CastleWhiteShort | CastleWhiteLong); break;
    default: break;
  }
  RefreshGamePosition();
  ClearMoveHistory();
  LogFormat("%x %x", uint32_t(HashKey >> 32), uint32_t(HashKey));
  CompactGameHistory();
  return true;
}

void ThinkAndMove() {
  // The engine's clock runs from here: the opponent's move has just arrived, or "go".
  MoveClockStartMs = ElapsedMs();
  const bool wasPondering = EngineState.load(std::memory_order_relaxed) == EnginePondering;
  if (!wasPondering) {
    EngineState.store(EngineThinking, std::memory_order_relaxed);
    StartEngine(128);
  }
  // A confirmed ponder search simply goes on as the engine's own search.
  EngineState.store(EngineThinking, std::memory_order_relaxed);
  const uint32_t now = ElapsedMs();
  LogFormat("M-WAIT %u", now);
  // Time spent pondering counts against the move, from the moment pondering began; otherwise
  // the clock runs from the start of this call, so a slow hand-over to the engine thread (a
  // busy machine) is not added on top of the allotment.
  const uint32_t start = wasPondering ? SearchStartMs : MoveClockStartMs;
  const int64_t left = int64_t(MoveTimeMs) + int64_t(start) - int64_t(now);
  const uint32_t wait = left > 0 ? uint32_t(left) : 0;
  LogFormat("-M: wait %u", wait);
  WaitEngineStopped(wait);
  StopEngineConditional();
  // The predicted reply was played: it is a game move now, and the next move words are read
  // against the board after it, even when only a result follows.
  if (wasPondering) RefreshGamePosition();

  Move best = MoveOf(RootList[0]);
  int score = ScoreOf(RootList[0]);
  // The answer comes from the table; never send a move that is not legal here.
  const bool isResult = best == ResultMate || best == ResultStalemate || best == ResultRepetition ||
                        best == ResultFiftyMoves || best == ResultNoMaterial;
  if (!isResult && !IsLegalGameMove(best)) {
    LogLine("-M: search answer not legal, playing the first legal move");
    best = FirstLegalMove();
    if (best == 0) best = CheckRecord.Check.Checkers ? ResultMate : ResultStalemate;
    score = 0;  // the search's score belongs to the other move: no mate claim from it
  }

  char result[80] = "";
  switch (best) {
    case ResultFiftyMoves: std::snprintf(result, sizeof result, "1/2-1/2 {Draw by 50 moves rule (3)}\n"); break;
    case ResultNoMaterial:
      std::snprintf(result, sizeof result, "1/2-1/2 {Draw by insufficient material to mate (4)}\n");
      break;
    case ResultRepetition: std::snprintf(result, sizeof result, "1/2-1/2 {Draw by 3 fold repetition (2)}\n"); break;
    case ResultMate: std::snprintf(result, sizeof result, "%s {Horvel mated 0}\n", SideToMove == Black ? "1-0" : "0-1"); break;
    case ResultStalemate: std::snprintf(result, sizeof result, "1/2-1/2 {Draw by stalemate (1)}\n"); break;
    default: {
      char text[8];
      MoveToText(text, best);
      PlayMove(best);
      std::printf("move %s\n", text);
      LogFormat("move %s\tscore: %d", text, score);
      // The claims look at the position after the move: SideToMove is the opponent.
      if (score == MateScore - 1) {
        std::snprintf(result, sizeof result, "%s {Horvel mates 1}\n", WinnerPrefix());
      } else if (score <= 8050) {
        switch (DetectDraw(2)) {
          case ResultRepetition: std::snprintf(result, sizeof result, "1/2-1/2 {Draw by 3 fold repetition (22)}\n"); break;
          case ResultFiftyMoves: std::snprintf(result, sizeof result, "1/2-1/2 {Draw by 50 moves rule (33)}\n"); break;
          case ResultNoMaterial:
            std::snprintf(result, sizeof result, "1/2-1/2 {Draw by insufficient material to mate (44)}\n");
            break;
          default: break;
        }
      } else {
        const TTSlot* slot = ProbeTT();
        if (slot && SlotMove(*slot) == ResultMate)
          std::snprintf(result, sizeof result, "%s {Horvel mates 1#}\n", WinnerPrefix());
      }
    }
  }

  EngineState.store(EngineWaiting, std::memory_order_relaxed);
  if (result[0]) {
    std::fputs(result, stdout);
    LogLine("- NO ponder move");
    return;
  }
  if (!PonderEnabled) {
    LogLine("- NO ponder move");
    return;
  }
  // Ponder on the reply the table expects, if it is a legal move (never a result marker or
  // another position's move after a key collision).
  const TTSlot* slot = ProbeTT();
  const Move reply = slot ? SlotMove(*slot) : Move(0);
  if (reply == 0 || !IsLegalGameMove(reply)) {
    LogLine("- NO ponder move");
    return;
  }
  SaveUndoState(PonderRecord);
  EngineState.store(EnginePondering, std::memory_order_relaxed);
  PonderMove = reply;
  CurrentRecord = &PonderRecord;
  MakeMove(reply, PonderRecord);
  CurrentRecord = PlyRecords;
  StartEngine(128);
  char text[8];
  MoveToText(text, reply);
  LogFormat("-ponder move: %s", text);
}
