// What the xboard front end sees of a search: thinking output, the status line, the hint and
// the book's moves.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "search/search.h"

class Engine;

// The first move of the last line shown, with the key of the position searched: the
// analysis's best move while that position is the game's. Written by the search thread's
// reports, read by the front end's.
struct ShownLine {
  std::atomic<Move> First{0};
  std::atomic<uint64_t> RootKey{0};
};

// A move as xboard reads it: coordinates (e2e4, e1g1), in Chess960 castling as O-O or O-O-O.
// 8 bytes suffice.
char* XboardMoveText(const Engine& engine, char* buffer, Move move);
// xboard's Chess960 castling words ("O-O", "O-O-O") as the game's castling move; in standard
// chess, where xboard writes castling as the king's move, a move no position plays (refused as
// illegal). 0 for any other word.
Move XboardCastlingWord(const Engine& engine, const std::string& word);
// Thinking output: "DEPTH SCORE TIME NODES PV" (on the main search thread).
void PrintThinking(const Engine& engine, ShownLine& shown, const SearchInfo& info);
// "stat01: TIME NODES DEPTH MOVESLEFT TOTALMOVES MOVE" of the running search.
void PrintStatus(const Engine& engine);
// "Hint: MOVE": the reply the engine expects, or the best move of the analysis.
void PrintHint(const Engine& engine, const ShownLine& shown);
// The book's moves for the game position, each line starting with a blank, then an empty line.
void PrintBookMoves(const Engine& engine);
// xboard's score: centipawns, or 100000 + N for a mate in N moves (negative when mated).
int XboardScore(int score);
// The moves to mate of a mate score (at MateThreshold or beyond): N for a mate in N moves,
// -N when mated in N.
int MateInMoves(int score);
