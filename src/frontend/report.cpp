// Thinking output and the answers to "." "hint" and "bk".
#include "frontend/report.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "base/log.h"
#include "base/platform.h"
#include "board/makemove.h"
#include "book/book.h"
#include "game/engine.h"
#include "position/notation.h"
#include "search/tt.h"

namespace {

constexpr int XboardMateScore = 100000;
constexpr int MaxBookChoices = 64;

uint32_t CentisecondsSinceStart(const Engine& engine) {
  return (ElapsedMs() - engine.Progress().StartMs.load(std::memory_order_relaxed)) / MsPerCentisecond;
}

}  // namespace

int MateInMoves(int score) { return score > 0 ? (MateScore - score + 1) / 2 : -(MateScore + score) / 2; }

int XboardScore(int score) {
  if (score >= MateThreshold) return XboardMateScore + MateInMoves(score);
  if (score <= -MateThreshold) return -XboardMateScore + MateInMoves(score);
  return score;
}

char* XboardMoveText(const Engine& engine, char* buffer, Move move) {
  const int kind = MoveKindOf(move);
  if (!engine.Settings().Chess960 || !IsCastleKind(kind)) return MoveToText(buffer, move);
  const char* text = kind <= KindWhiteShortCastle ? "O-O" : "O-O-O";
  char* out = buffer;
  while (*text) *out++ = *text++;
  *out = '\0';
  return out;
}

Move XboardCastlingWord(const Engine& engine, const std::string& word) {
  const bool kingSide = word == "O-O";
  if (!kingSide && word != "O-O-O") return 0;
  if (!engine.Settings().Chess960) return ResultMate;  // not a move of the game
  const Position& pos = engine.GamePosition();
  return pos.Castles[(kingSide ? 0 : 2) + int(pos.SideToMove)].Word;
}

void PrintThinking(const Engine& engine, ShownLine& shown, const SearchInfo& info) {
  std::string pv;
  char text[8];
  for (int i = 0; i < info.PvLength; ++i) {
    XboardMoveText(engine, text, info.Pv[i]);
    if (i) pv.push_back(' ');
    pv.append(text);
  }
  // Only the best line's move is the hint (a search showing several lines shows it first).
  if (info.PvLength > 0 && info.MultiPv <= 1) {
    shown.First.store(info.Pv[0], std::memory_order_relaxed);
    shown.RootKey.store(info.RootKey, std::memory_order_relaxed);
  }
  std::printf("%d %d %u %" PRIu64 " %s\n", info.Depth, XboardScore(info.Score), CentisecondsSinceStart(engine),
              info.Nodes, pv.c_str());
}

void PrintStatus(const Engine& engine) {
  const uint32_t state = engine.State();
  const SearchProgress& progress = engine.Progress();
  if (state != EngineAnalyzing && state != EngineThinking && state != EnginePondering) return;
  // The moves of the position searched: the game's, or after the move pondered on. Only its
  // legal moves count, and only a legal move is named.
  Position searchedPosition = engine.GamePosition();
  if (state == EnginePondering && engine.PonderMove()) {
    UndoRecord undo;
    MakeMove(searchedPosition, engine.PonderMove(), undo);
  }
  Move legal[MaxMoves];
  const uint32_t total = uint32_t(LegalMoves(searchedPosition, legal));
  const uint32_t searched = progress.MovesSearched.load(std::memory_order_relaxed);
  char move[8] = "";
  const Move current = progress.CurrentMove.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < total; ++i)
    if (legal[i] == current) XboardMoveText(engine, move, current);
  std::printf("stat01: %u %" PRIu64 " %u %u %u %s\n", CentisecondsSinceStart(engine),
              progress.Nodes.load(std::memory_order_relaxed), progress.Depth.load(std::memory_order_relaxed),
              total > searched ? total - searched : 0, total, move);
}

void PrintHint(const Engine& engine, const ShownLine& shown) {
  const uint32_t state = engine.State();
  Move hint = 0;
  if (state == EnginePondering) {
    hint = engine.PonderMove();
  } else if (state == EngineAnalyzing) {
    // The analysis's best move, when it was found for the game position as it stands.
    if (shown.RootKey.load(std::memory_order_relaxed) == engine.GamePosition().HashKey)
      hint = shown.First.load(std::memory_order_relaxed);
    if (!engine.IsLegalGameMove(hint)) hint = 0;
  } else if (state != EngineThinking) {
    // The engine is idle: the table's move for the game position, when it is legal there.
    hint = engine.ExpectedReply();
  }
  if (!hint) return;
  char text[8];
  XboardMoveText(engine, text, hint);
  std::printf("Hint: %s\n", text);
}

void PrintBookMoves(const Engine& engine) {
  BookChoice choices[MaxBookChoices];
  int count = 0;
  const GameSinceSetup& record = engine.Record();
  if (record.FromStandardStart && !record.Overflowed)
    count = ListBookMoves(FindBookFile(BookFileName).c_str(), record.Moves, record.MoveCount, choices, MaxBookChoices);
  if (count <= 0) {
    std::printf(" no book moves here\n\n");
    return;
  }
  char text[8];
  for (int i = 0; i < count; ++i) {
    XboardMoveText(engine, text, choices[i].Next);
    std::printf(" %s %d\n", text, choices[i].Lines);
  }
  std::printf("\n");
}
