// Position setup from FEN/EPD, FEN output and the board diagram.
#pragma once
#include "base/position.h"

// An EPD "bm" (best move) or "am" (avoid move) operation of a setup text; its move text is read
// as SAN by whoever wants the move.
enum : uint8_t { EpdNoOperation, EpdBestMove, EpdAvoidMove };
struct EpdOperation {
  static constexpr int MaxMoveText = 9;
  uint8_t Kind = EpdNoOperation;
  char MoveText[MaxMoveText + 1] = {};
};
// Sets up pos (board, keys, material, game history) from a FEN or EPD line, and hands its EPD
// operation to epd when asked. False when the text is rejected; the position is then not valid
// (pos.IsValid) until the next setup. The tables of the search and the book are the game
// layer's business, not this one's.
// In Chess960 the castling field is read as Shredder-FEN or X-FEN, and a right that no king and
// rook on the back rank carry rejects the text (standard chess drops such a right).
bool SetupPosition(Position& pos, const char* text, EpdOperation* epd = nullptr, bool chess960 = false);
// Writes the four-field FEN of the position; returns the terminating NUL. 90 bytes suffice.
char* PositionToFen(const Position& pos, char* buffer);
// Writes the FEN fields after the placement (" w KQkq -"), without a NUL; returns the end.
char* WriteFenStateFields(const Position& pos, char* out);
// Prints a diagram of the 64 piece codes to standard output.
void PrintBoard(const PieceCode* board);
// The key of the standard starting position (XOR of its 32 piece-square keys).
uint64_t StartPositionKey();
// Drops the en-passant square with its keys, as the next move would. For commands that hand
// the move to the other side: a square left from the previous side's turn would let the wrong
// pawns capture en passant.
void ClearEnPassantSquare(Position& pos);
// Writes the FEN of Chess960 start position `number` (0 to 959, the standard numbering, 518
// being the standard start) with White to move and every right ("KQkq", X-FEN); returns the
// terminating NUL, or nullptr for a number out of range. 90 bytes suffice.
char* Chess960StartFen(int number, char* buffer);
