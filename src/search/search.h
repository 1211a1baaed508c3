// The search: move stack and ordering, draw detection, quiescence, alpha-beta and the root.
// Runs on the engine thread; the main thread reads RootList[0] once the search has stopped.
#pragma once
#include <cstdint>
#include "movegen/movegen.h"
#include "position/position.h"

// Shared move stack: every node's list starts where its parent's ends. Sized for the deepest
// path of the widest positions (136 plies of up to MaxMoves entries).
constexpr int MoveStackSize = PlyRecordCount * MaxMoves;
inline ScoredMove MoveStack[MoveStackSize];
inline ScoredMove* const RootList = MoveStack;

inline uint32_t IterationDepth;
inline uint32_t CheckCount[2];
inline uint32_t MoveHistory[2][4096];
// Nodes visited (every AlphaBeta and Quiesce call) since the last ResetNodeCount.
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
