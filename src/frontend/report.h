// What the xboard front end sees of a search: thinking output, the status line, the hint and
// the book's moves.
#pragma once
#include "search/search.h"

// Thinking output: "DEPTH SCORE TIME NODES PV" (engine thread).
void PrintThinking(const SearchInfo& info);
// "stat01: TIME NODES DEPTH MOVESLEFT TOTALMOVES MOVE" of the running search.
void PrintStatus();
// "Hint: MOVE": the reply the engine expects, or the best move of the analysis.
void PrintHint();
// Forgets the analysis's best move (the engine stopped): a new analysis names none until its
// first line.
void ForgetBestMove();
// The book's moves for the game position, each line starting with a blank, then an empty line.
void PrintBookMoves();
// xboard's score: centipawns, or 100000 + N for a mate in N moves (negative when mated).
int XboardScore(int score);
// The moves to mate of a mate score (at MateThreshold or beyond): N for a mate in N moves,
// -N when mated in N.
int MateInMoves(int score);
