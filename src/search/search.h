// The search: move stack and ordering, draw detection, quiescence, alpha-beta and the root.
// Runs on the engine thread; the main thread reads RootList[0] once the search has stopped.
#pragma once
#include <atomic>
#include <cstdint>
#include "movegen/movegen.h"
#include "base/position.h"

// Shared move stack: every node's list starts where its parent's ends. Sized for the deepest
// path of the widest positions (136 plies of up to MaxMoves entries).
constexpr int MoveStackSize = PlyRecordCount * MaxMoves;
inline ScoredMove MoveStack[MoveStackSize];
inline ScoredMove* const RootList = MoveStack;

// The controls of a running search, shared with the thread that starts and stops it.
// Written by the layers above; polled by the search at every node. A search told to stop
// finishes its first iteration (depth 2) before it stops, unless told to stop at once: the
// clock is running out, or the node budget is spent.
enum : uint8_t { NoStop = 0, StopAfterFirstIteration = 1, StopAtOnce = 2 };
inline std::atomic<uint8_t> StopFlag{NoStop};
// The search stops at once when it has visited this many nodes (set while it is idle).
constexpr uint64_t NoNodeLimit = ~uint64_t(0);
inline uint64_t NodeLimit = NoNodeLimit;
inline std::atomic<uint32_t> MaxDepth{127};
// The root moves the search may choose from (a front end's "searchmoves"); a count of 0 allows
// every move. Set while the search is idle. The root then takes from the table only entries
// whose move is allowed: their bounds hold for the allowed moves too.
inline Move AllowedRootMoves[MaxMoves];
inline int AllowedRootMoveCount = 0;
bool IsAllowedRootMove(Move move);
// True while the search runs on the opponent's time (its iterations are logged as such).
inline std::atomic<bool> PonderSearch{false};
// Written by the search: -1 while re-searching a fail low, 1 a fail high, else 0.
inline std::atomic<int32_t> RootFailState{0};

inline uint32_t IterationDepth;
inline uint32_t CheckCount[2];
inline uint32_t MoveHistory[2][4096];
// Nodes visited (every AlphaBeta and Quiesce call); Think sets it to 0 when it starts.
inline uint64_t NodeCount;

// Whether the running search must stop now. The first iteration (depth 2) always completes
// unless the stop is one at once.
inline bool StopRequested() {
  if (NodeCount >= NodeLimit) StopFlag.store(StopAtOnce, std::memory_order_relaxed);
  const uint8_t stop = StopFlag.load(std::memory_order_relaxed);
  return stop == StopAtOnce || (stop != NoStop && IterationDepth > 2);
}

// What the search tells about itself while it runs: after each completed iteration and when
// the root's best move changes. Depth is the iteration, Score from the mover's view, Nodes
// since the search began, Pv the expected line from the table (legal moves only).
constexpr int MaxPvLength = 128;
struct SearchInfo {
  int Depth;
  int Score;
  uint64_t Nodes;
  int PvLength;
  Move Pv[MaxPvLength];
};
// Called on the engine thread while SearchInfoWanted is set; installed before the engine
// thread starts and never changed while it runs.
inline void (*ReportSearchInfo)(const SearchInfo& info) = nullptr;
inline std::atomic<bool> SearchInfoWanted{false};
// Progress of the running search for status requests from the other thread: the iteration,
// the root moves searched of the total, the move being searched and the nodes so far.
struct SearchProgress {
  std::atomic<uint32_t> StartMs{0};  // when the search was started (written by its starter)
  std::atomic<uint32_t> Depth{0};
  std::atomic<uint32_t> MovesSearched{0};
  std::atomic<uint32_t> MoveCount{0};
  std::atomic<uint16_t> CurrentMove{0};
  std::atomic<uint64_t> Nodes{0};
};
inline SearchProgress Progress;
// The table's line from the current position: at most max legal moves, into moves.
int CollectPrincipalVariation(Move* moves, int max);

Move Think();
int RootSearch(int alpha, int beta);
int AlphaBeta(int depth, int ply, int alpha, int beta, bool nullAllowed);
int Quiesce(int qdepth, int ply, int alpha, int beta);
Move DetectDraw(int occurrences);
int MoveRepeats(Move move);
char* FormatPrincipalVariation(char* buffer, char* bufferEnd, int n);

// The null move: the side to move passes (the en-passant square lapses). The record keeps
// what UnmakeNullMove restores.
void MakeNullMove(PlyRecord& record);
void UnmakeNullMove(PlyRecord& record);

void ClearMoveHistory();
void ClearKillers();
// A new game: the table, the history and killer tables cleared, the generation back to 1.
void ResetSearch();
