// The classic style: the engine's reference search, reproduced node for node. Iterative
// deepening with aspiration windows at the root, alpha-beta with null move, internal deepening
// and a check extension, a quiescence search, two-phase move ordering by generator scores then
// history, and killers. It runs on a worker (search/worker.h), whose position, move stack, pawn
// cache and node count it uses; its ply records, history and killers are its own.
#pragma once
#include <cstdint>

#include "eval/classic_eval.h"
#include "search/search.h"

class Worker;

class ClassicSearch {
 public:
  ClassicSearch(Worker& worker, Position& pos) : W(worker), Pos(pos) {}
  ClassicSearch(const ClassicSearch&) = delete;
  ClassicSearch& operator=(const ClassicSearch&) = delete;

  // Searches the worker's position within its limits; the answer is the worker's RootList()[0].
  Move Think();

  // The table's line from Pos: at most max legal moves, into moves. Pos is unchanged after.
  int CollectPrincipalVariation(Move* moves, int max);
  // The table's line from Pos, n moves deep, as text (the log's form).
  char* FormatPrincipalVariation(char* buffer, char* bufferEnd, int n);

  // A new game: history and killers cleared.
  void Clear();
  // After a game move: the history counters start again.
  void ClearMoveHistory();
  // The checks each side gave on the path, which the null move and the extension read.
  const uint32_t* CheckCounts() const { return CheckCount; }

  // The search's inner parts, public for the tests and benchmarks that drive them directly.
  int RootSearch(int alpha, int beta);
  int AlphaBeta(int depth, int ply, int alpha, int beta, bool nullAllowed);
  int Quiesce(int qdepth, int ply, int alpha, int beta);
  PlyRecord* Current = Plies;
  PlyRecord Plies[PlyRecordCount];
  uint32_t IterationDepth = FirstIterationDepth;

 private:
  // Whether the running search must stop now. The first iteration always completes unless
  // the stop is one at once. The worker is the search's own, passed as the node holds it.
  bool StopRequested(Worker& worker) const;
  void ThinkMultiPv(uint32_t lastDepth);
  const TTSlot* ProbeRootEntry();
  ScoredMove* KeepAllowedRootMoves(ScoredMove* list, ScoredMove* end) const;
  void ReportNewBest(PlyRecord& r, Move m, int score);
  void ReportIteration(int score);
  int StaticScore(const Position& pos, PawnCache& pawns);

  Worker& W;
  Position& Pos;
  // The root's table entry as read last (ProbeRootEntry).
  TTSlot RootEntry;
  uint32_t CheckCount[2] = {};
  uint32_t MoveHistory[2][4096];
};
