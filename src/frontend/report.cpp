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
#include "game/game.h"
#include "game/state.h"
#include "position/notation.h"
#include "search/tt.h"

namespace {

constexpr int XboardMateScore = 100000;
constexpr int MaxBookChoices = 64;

// The first move of the last line shown, with the key of the position searched: the
// analysis's best move while that position is the game's.
std::atomic<Move> LastBestMove{0};
std::atomic<uint64_t> LastBestRootKey{0};

uint32_t CentisecondsSinceStart() {
  return (ElapsedMs() - Progress.StartMs.load(std::memory_order_relaxed)) / MsPerCentisecond;
}

}  // namespace

int MateInMoves(int score) { return score > 0 ? (MateScore - score + 1) / 2 : -(MateScore + score) / 2; }

int XboardScore(int score) {
  if (score >= MateThreshold) return XboardMateScore + MateInMoves(score);
  if (score <= -MateThreshold) return -XboardMateScore + MateInMoves(score);
  return score;
}

void PrintThinking(const SearchInfo& info) {
  std::string pv;
  char text[8];
  for (int i = 0; i < info.PvLength; ++i) {
    MoveToText(text, info.Pv[i]);
    if (i) pv.push_back(' ');
    pv.append(text);
  }
  if (info.PvLength > 0) {
    LastBestMove.store(info.Pv[0], std::memory_order_relaxed);
    LastBestRootKey.store(info.RootKey, std::memory_order_relaxed);
  }
  std::printf("%d %d %u %" PRIu64 " %s\n", info.Depth, XboardScore(info.Score), CentisecondsSinceStart(),
              info.Nodes, pv.c_str());
}

void PrintStatus() {
  const uint32_t state = EngineState.load(std::memory_order_relaxed);
  if (state != EngineAnalyzing && state != EngineThinking && state != EnginePondering) return;
  // The moves of the position searched: the game's, or after the move pondered on. Only its
  // legal moves count, and only a legal move is named.
  Position searchedPosition = GamePosition();
  if (state == EnginePondering && PonderMove()) {
    UndoRecord undo;
    MakeMove(searchedPosition, PonderMove(), undo);
  }
  Move legal[MaxMoves];
  const uint32_t total = uint32_t(LegalMoves(searchedPosition, legal));
  const uint32_t searched = Progress.MovesSearched.load(std::memory_order_relaxed);
  char move[8] = "";
  const Move current = Progress.CurrentMove.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < total; ++i)
    if (legal[i] == current) MoveToText(move, current);
  std::printf("stat01: %u %" PRIu64 " %u %u %u %s\n", CentisecondsSinceStart(),
              Progress.Nodes.load(std::memory_order_relaxed), Progress.Depth.load(std::memory_order_relaxed),
              total > searched ? total - searched : 0, total, move);
}

void PrintHint() {
  const uint32_t state = EngineState.load(std::memory_order_relaxed);
  Move hint = 0;
  if (state == EnginePondering) {
    hint = PonderMove();
  } else if (state == EngineAnalyzing) {
    // The analysis's best move, when it was found for the game position as it stands.
    if (LastBestRootKey.load(std::memory_order_relaxed) == GamePosition().HashKey)
      hint = LastBestMove.load(std::memory_order_relaxed);
    if (!IsLegalGameMove(hint)) hint = 0;
  } else if (state != EngineThinking) {
    // The engine is idle: the table's move for the game position, when it is legal there.
    hint = ExpectedReply();
  }
  if (!hint) return;
  char text[8];
  MoveToText(text, hint);
  std::printf("Hint: %s\n", text);
}

void PrintBookMoves() {
  BookChoice choices[MaxBookChoices];
  int count = 0;
  if (GameSinceSetup.FromStandardStart && !GameSinceSetup.Overflowed)
    count = ListBookMoves(FindBookFile(BookFileName).c_str(), GameSinceSetup.Moves, GameSinceSetup.MoveCount, choices, MaxBookChoices);
  if (count <= 0) {
    std::printf(" no book moves here\n\n");
    return;
  }
  char text[8];
  for (int i = 0; i < count; ++i) {
    MoveToText(text, choices[i].Next);
    std::printf(" %s %d\n", text, choices[i].Lines);
  }
  std::printf("\n");
}
