// The game: its position and record, setup, game moves, the engine's move and how the game
// ended, pondering and the clock. Protocol-neutral: the front ends read the words, call these
// and write every line themselves. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "base/position.h"
#include "search/search.h"

// What a setup did.
enum class SetupOutcome { Rejected, Ready, BookMissing };

// Sets up a game from a FEN/EPD text: the position, a fresh search (table, history, killers,
// pawn cache) and, when loadBook and the position is the standard start, the book.
SetupOutcome SetupGame(const char* text, bool loadBook);
// True after a successful setup; moves and thinking are refused while false.
bool GameIsSetUp();
// The game's position, to read at any time (also while the engine thinks).
const Position& GamePosition();
// Plays a legal move of the game and records it.
bool PlayMove(Move move);
// True when move is a legal move of the side to move in the game position.
bool IsLegalGameMove(Move move);
// The move a coordinate word describes in the game position (0: not the shape of a move).
Move ParseGameMove(const char* word);
// Gives the move to side without a move (the "white"/"black" commands): the other side passes,
// and the pass is part of the game's record. False, with nothing changed, when side could then
// capture the enemy king.
bool SetSideToMove(int side);
// Sets the game position up again with only the first keep moves of the record played (the
// takebacks). False when the record cannot rebuild that position.
bool RebuildGame(int keep);
// Takes back the last plies moves; false, with nothing changed, when the game has fewer.
bool TakeBackMoves(int plies);
// Moves of the game since its setup.
int GameMoveCount();

// The book's move for the game position when there is one, or 0; played and recorded when
// play. After the last book move, the first searched move gets extra time.
Move PlayBookMove(bool play);
// The table's move for the game position when it is legal there, else 0: after the engine's
// own move, the reply it expects.
Move ExpectedReply();
// The first legal move of the side to move in the game position, or 0 when there is none.
Move FirstLegalGameMove();
// Legal moves of the side to move in the game position, into moves (MaxMoves room); how many.
int LegalGameMoves(Move* moves);

// How a game ended by rule.
enum class GameEnd : uint8_t { None, Mate, Stalemate, Repetition, FiftyMoves, NoMaterial };

// The engine's move after a search. Best is 0 when the game had already ended (End says how);
// otherwise End says how the game ends with Best (a mate it gives, or a draw by rule).
struct EngineMoveResult {
  Move Best = 0;
  int Score = 0;
  // The reply the search expects after Best (0: none).
  Move Ponder = 0;
  GameEnd End = GameEnd::None;
  // Best mates, as the table shows after it (not the search's score).
  bool MateSeenInTable = false;
  // The side the engine played.
  int EngineSide = White;
  // Nodes the search visited.
  uint64_t Nodes = 0;
};

// The search limits a front end starts from: the whole depth ("sd" narrows it), no node
// budget, every root move, the lines asked for.
SearchLimits DefaultLimits();

// The engine's settings, each only while the engine is idle; false with error saying why
// (nothing changed) for a value out of range or what the machine cannot give.
// Search threads: the main one and its helpers.
bool SetSearchThreads(int threads, std::string& error);
// How many of the best lines a search shows (and analysis follows).
bool SetMultiPv(int lines, std::string& error);
// The transposition table's size in MB (the book is loaded again into a new table).
bool SetHashSize(uint64_t megabytes, std::string& error);
// All the memory the engine may use, in MB (xboard's "memory"): the search threads' own
// tables first, the transposition table gets the rest.
bool SetMemory(uint64_t megabytes, std::string& error);
// Empties the table and every search thread's history, killers and pawn cache.
void ClearSearchTables();
// The same, at a user's request: a game from the standard start keeps its book.
void ClearHash();

// The engine's own move, in steps, so that the front end reads its input while the engine
// thinks. BeginEngineMove starts the search (or, after a ponder hit, lets the ponder search go
// on) with the game's clock; timed: the clock gives the move a deadline (otherwise the search
// ends by itself or when told). PollEngineMove runs the move's clock: the allotment, extra time
// for a failing root, the stop after the first iteration and the stop at once at the clock's
// hard limit; true once the search has stopped, else waitMs says how long the caller may wait
// before asking again. MoveNow ends the thinking early (after the first iteration).
// FinishEngineMove then gives the result, and plays the move on the game when play.
void BeginEngineMove(const SearchLimits& limits, bool timed);
bool PollEngineMove(uint32_t& waitMs);
void MoveNow();
EngineMoveResult FinishEngineMove(bool play);
// True while an engine move has begun and not been finished.
bool EngineMovePending();
// True once the pending move's search has been told to stop: its move is about to come.
bool EngineMoveFinishing();

// Starts (or restarts) an unlimited search of the game position that plays nothing.
void StartAnalysis(const SearchLimits& limits);
// The move to ponder on after the engine's own move: the table's expected reply when pondering
// is on, else 0.
Move PonderCandidate();
// Starts pondering on reply (made on the search's board only; the game stays as it is).
void StartPondering(Move reply, const SearchLimits& limits);
// Starts pondering on the game position as it stands: for a front end that has already played
// the expected reply itself. A hit goes on through BeginEngineMove.
void StartPonderSearch(const SearchLimits& limits);
// The move the engine ponders on, 0 when it does not ponder.
Move PonderMove();
// Stops the engine: any search ends at once, nothing is played.
void StopThinking();
// A move word while pondering: true when it is the predicted reply; it is then a game move and
// the ponder search goes on as the engine's own search.
bool IsPonderHit(Move move);

// The clock: the engine's remaining time in milliseconds, and the control's moves and increment.
void SetClock(int64_t clockMs);
void SetLevel(int64_t movesPerControl, uint32_t incrementMs);
// "st": every move gets ms milliseconds instead of the clock's allotment, until the next level.
void SetFixedMoveTime(uint32_t ms);
// "sd": no search goes deeper than depth until the next setup of a new game.
void SetDepthLimit(uint32_t depth);
// The last clock says nothing about the next move (a new game, a search without a clock).
void ForgetClock();
// "sd" lapses (a new game).
void ClearDepthLimit();
// The book's last move lapses: no out-of-book bonus is due.
void ForgetBookBonus();
// The allotment of the engine's next move, set directly.
void SetMoveTime(uint64_t ms);
// Every setting back to its default (the start of a session).
void ResetSettings();
// Pondering allowed ("hard", UCI's Ponder), and the book's moves played (OwnBook).
void SetPondering(bool on);
void SetOwnBook(bool on);
// How every later search plays (the Style option).
void SetSearchStyle(SearchStyle style);
bool OwnBookOn();
