// The game: setting it up, its moves, the engine's move with its result claim, pondering and
// the clock. The protocol layer reads the words and calls these; it alone writes to the front end.
#pragma once
#include <cstdint>

#include "base/types.h"

// What a setup did.
enum class SetupOutcome { Rejected, Ready, BookMissing };

// Sets up a game from a FEN/EPD text: the position, a fresh search (table, history, killers,
// pawn cache) and, when loadBook and the position is the standard start, the book.
SetupOutcome SetupGame(const char* text, bool loadBook);
// True after a successful setup; moves and thinking are refused while false.
bool GameIsSetUp();
// Plays a legal move of the game and records it.
bool PlayMove(Move move);
// True when move is a legal move of the side to move in the game position.
bool IsLegalGameMove(Move move);
// Gives the move to side without a move (the "white"/"black" commands). False, with nothing
// changed, when side could then capture the enemy king.
bool SetSideToMove(int side);
// Sets the game position up again with only the first keep moves of the record played (the
// takebacks, and the game after a maintenance command used the board). False when the record
// cannot rebuild that position.
bool RebuildGame(int keep);

// The book's move for the game position when there is one: played and recorded, or 0.
Move PlayBookMove();

// The engine's move after a search: played already, with the result claim of the position it
// leaves ("" for none). move is 0 when the game had already ended: claim says how.
struct EngineReply {
  Move move = 0;
  int score = 0;
  char claim[80] = "";
};
EngineReply ThinkAndMove();
// ThinkAndMove in two steps, so that the caller can read input while the engine thinks:
// BeginEngineMove starts the search (or, after a ponder hit, lets it go on) and returns how
// long to wait for it; FinishEngineMove stops it and plays its move. moveNow skips the extra
// time a failing search may get.
uint32_t BeginEngineMove();
EngineReply FinishEngineMove(bool moveNow);
// Starts (or restarts) an unlimited search of the game position that plays nothing.
void StartAnalysis();
// Takes back the last plies moves; false, with nothing changed, when the game has fewer.
bool TakeBackMoves(int plies);
// Starts pondering on the table's expected reply when pondering is on; false when there is
// none (or pondering is off).
bool StartPondering();
// Starts pondering on the game position as it stands: for a front end that has already played
// the expected reply itself. A hit goes on through BeginEngineMove.
void StartPonderSearch();
// The table's move for the game position when it is legal there, else 0: after the engine's
// own move, the reply it expects.
Move ExpectedReply();
// The first legal move of the side to move in the game position, or 0 when there is none.
Move FirstLegalGameMove();
// Stops the engine; a predicted reply still made on the board is taken back.
void StopThinking();
// A move word while pondering: true when it is the predicted reply (the ponder search goes on
// as the engine's own search).
bool IsPonderHit(Move move);

// The clock: "time" in centiseconds, "level" as moves per control and increment.
void SetClock(int64_t centiseconds);
void SetLevel(int64_t movesPerControl, uint32_t incrementMs);
// "st": every move gets ms milliseconds instead of the clock's allotment, until the next level.
void SetFixedMoveTime(uint32_t ms);
// "sd": no search goes deeper than depth until the next setup of a new game.
void SetDepthLimit(uint32_t depth);
