// The strong style's search: principal-variation search with aspiration windows, null move,
// late-move reductions and pruning, futility and exchange pruning, singular extensions, and
// move ordering by history, continuation history, capture history, killers and counter moves.
// Every tuning number is a named constant here, so that a tuner can reach it.
#pragma once
#include <atomic>
#include <cstdint>

#include "search/search.h"

class Worker;

namespace strong {

// Aspiration windows: the first window around the last iteration's score, and how it widens.
constexpr int AspirationDepth = 4;
constexpr int AspirationDelta = 14;
constexpr int AspirationWidenPercent = 150;

// Reverse futility: a node whose static evaluation beats beta by this much per ply is cut.
constexpr int RfpDepth = 8;
constexpr int RfpMargin = 75;
constexpr int RfpImprovingMargin = 60;

// Razoring: a shallow node far below alpha drops into the quiescence search.
constexpr int RazorDepth = 2;
constexpr int RazorMargin = 300;

// Null move: reduction 3 + depth / NullDepthDivisor + (eval - beta) / NullEvalDivisor (capped).
constexpr int NullMinDepth = 2;
constexpr int NullBaseReduction = 3;
constexpr int NullDepthDivisor = 4;
constexpr int NullEvalDivisor = 200;
constexpr int NullEvalMaxReduction = 3;

// Internal iterative reduction: a node without a table move is searched a ply shallower.
constexpr int IirDepth = 4;

// Late-move pruning: quiet moves after this many at depth d, (LmpBase + d * d) / (2 - improving).
constexpr int LmpDepth = 8;
constexpr int LmpBase = 3;

// Futility pruning of quiet moves: eval + FutilityMargin + FutilityPerDepth * lmrDepth <= alpha.
constexpr int FutilityDepth = 8;
constexpr int FutilityMargin = 90;
constexpr int FutilityPerDepth = 80;

// Exchange pruning: quiet moves losing more than SeeQuietMargin * depth, captures losing more
// than SeeCaptureMargin * depth * depth.
constexpr int SeeQuietDepth = 8;
constexpr int SeeQuietMargin = 60;
constexpr int SeeCaptureDepth = 6;
constexpr int SeeCaptureMargin = 20;

// Quiet moves with a history this bad are pruned at shallow depth (per ply of depth).
constexpr int HistoryPruneDepth = 3;
constexpr int HistoryPruneMargin = 3000;

// Late-move reductions: LmrBase + ln(depth) ln(moves) / LmrDivisor (in hundredths), and the
// history that is worth a ply less (or more) reduction. The tables go by depth and move number,
// both capped at LmrTableSize - 1.
constexpr int LmrTableSize = 64;
constexpr int LmrMinDepth = 3;
constexpr int LmrBase = 75;
constexpr int LmrDivisor = 225;
constexpr int LmrCaptureBase = 0;
constexpr int LmrCaptureDivisor = 300;
constexpr int LmrHistoryDivisor = 8192;

// Singular extensions: from this depth, for a table move at most SingularDepthMargin plies
// shallower than the node; the margin below the table's score per ply of depth.
constexpr int SingularDepth = 8;
constexpr int SingularDepthMargin = 3;
constexpr int SingularMarginPerDepth = 2;
constexpr int DoubleExtensionMargin = 20;
constexpr int MaxDoubleExtensions = 6;

// History: bonus = min(HistoryBonusMax, HistoryBonusScale * depth * depth + HistoryBonusLinear
// * depth); every counter stays within HistoryMax by the gravity of its update.
constexpr int HistoryBonusScale = 16;
constexpr int HistoryBonusLinear = 32;
constexpr int HistoryBonusMax = 1600;
constexpr int HistoryMax = 16384;

// The moves a node remembers for the history updates at a cut: quiet moves and captures tried
// before the move that cut.
constexpr int MaxQuietsTried = 64;
constexpr int MaxCapturesTried = 32;

// Move ordering: every move of a node gets a key, the greatest tried first. The bands, from the
// top: the table move; captures the generator found promising (and queen promotions) by
// CaptureValueWeight * value plus capture history; the first killer, the second, the counter
// move; quiet moves by history (well within the killers' band); captures the generator found
// losing; under-promotions by the generator's score.
constexpr int32_t HashMoveKey = 1 << 30;
constexpr int32_t GoodCaptureBand = 1 << 28;
constexpr int32_t KillerBand = 1 << 27;
constexpr int32_t FirstKillerKey = KillerBand + 2;
constexpr int32_t SecondKillerKey = KillerBand + 1;
constexpr int32_t CounterMoveKey = KillerBand;
constexpr int32_t BadCaptureBand = -(1 << 28);
constexpr int32_t UnderPromotionBand = -(1 << 29);
constexpr int CaptureValueWeight = 32;
// Whether a key is one of the killers' or the counter move's.
constexpr bool IsKillerKey(int32_t key) { return key >= CounterMoveKey && key <= FirstKillerKey; }
// Whether a capture's key puts it among the captures that do not lose material (or the table move).
constexpr bool IsGoodCaptureKey(int32_t key) { return key >= GoodCaptureBand; }

// Quiescence: a capture that cannot lift the stand-pat score above alpha even with this margin
// is not tried.
constexpr int DeltaMargin = 150;

// Time: the share of the soft limit an iteration may start within, by how many iterations in a
// row the best move has stayed the same (more while it keeps changing, less once it is settled).
constexpr int StabilitySteps = 6;
constexpr int StabilityPercent[StabilitySteps] = {220, 160, 125, 100, 85, 70};

// Exchange values of the pieces by code (kings have no exchange value of their own).
constexpr int SeeValue[PieceCodeCount] = {0, 100, 100, 320, 320, 330, 330, 500, 500, 950, 950, 0, 0};

// Scores: a mate at ply p is MateScore - p; everything beyond MateBound is a mate score (the
// engine's one threshold).
constexpr int MateBound = MateThreshold;
// The static evaluation never reaches the mate scores.
constexpr int EvalLimit = MateBound - 1;

// Static evaluations kept by position key: 2^EvalCacheBits entries. The position key leaves out
// the side to move: EvalCacheSideKey is mixed in when Black is to move.
constexpr int EvalCacheBits = 16;
constexpr uint64_t EvalCacheSideKey = 0x9E3779B97F4A7C15ULL;

// Deepest ply of the search path (quiescence included).
constexpr int StackSize = PlyRecordCount;

}  // namespace strong

// One ply of the strong search's path.
struct StrongPly {
  CheckInfo Check;
  UndoRecord Undo;
  int StaticEval;
  Move CurrentMove;
  Move Excluded;
  Move Killers[2];
  int16_t* Continuation;  // the continuation-history row of the move made at this ply
  int DoubleExtensions;
  bool InCheck;
};

// The strong search's own tables, kept from search to search of one game.
struct StrongState {
  // Quiet moves by side and from-to squares.
  int16_t History[2][FromToCount];
  // Captures by moving piece, target square and captured piece.
  int16_t CaptureHistory[PieceCodeCount][SquareCount][PieceCodeCount];
  // Quiet moves by the piece and target of the move one and two plies before, then their own.
  int16_t Continuation[PieceCodeCount * SquareCount][PieceCodeCount * SquareCount];
  // The quiet reply that refuted a move, by the move's piece and target square.
  Move CounterMove[PieceCodeCount][SquareCount];
  StrongPly Stack[strong::StackSize + 4];
  // The principal variation of each ply.
  Move Pv[strong::StackSize + 1][strong::StackSize + 1];
  int PvLength[strong::StackSize + 1];
  // Ordering keys beside the thread's move stack.
  int32_t Keys[MoveStackSize];
  // Static evaluations by key: the key's high half and the score.
  struct CachedEval {
    uint32_t Key;
    int32_t Score;
  };
  CachedEval EvalCache[1 << strong::EvalCacheBits];
  // The lines of a search that shows several: in the order found, then sorted by score.
  struct Line {
    Move Pv[MaxPvLength];
    int PvLength;
    int Score;
  };
  Line Lines[MaxMoves];

  void Clear();
};
// The memory of one thread's strong tables.
constexpr size_t StrongTablesBytes = sizeof(StrongState);

// The strong style's search of the worker's position within its limits; the answer is the
// worker's RootList()[0]. A worker without its tables yet (one searching outside the engine's
// pool) gets them here.
Move ThinkStrong(Worker& worker);
// Makes the worker's strong tables, cleared, unless it has them (std::bad_alloc when the memory
// cannot be had). The engine's pool makes them with the setting, so that no move pays for them.
void MakeStrongTables(Worker& worker);
