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
// Written by the layers above; polled by the search.
inline std::atomic<uint8_t> StopFlag{0};
inline std::atomic<uint32_t> MaxDepth{127};
// True while the search runs on the opponent's time (its iterations are logged as such).
inline std::atomic<bool> PonderSearch{false};
// Written by the search: -1 while re-searching a fail low, 1 a fail high, else 0.
inline std::atomic<int32_t> RootFailState{0};

inline uint32_t IterationDepth;
inline uint32_t CheckCount[2];
inline uint32_t MoveHistory[2][4096];
// Nodes visited (every AlphaBeta and Quiesce call); whoever counts sets it to 0 first.
inline uint64_t NodeCount;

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
