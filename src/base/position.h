// The position: board, bitboards, keys, counters, material and the history of the game that
// led to it. Each owner keeps its own: the game layer the game's position, every search thread
// the position it searches, the tools and the book loader a scratch position of their own.
#pragma once
#include <cstdint>
#include "base/types.h"

struct HistoryEntry {
  uint64_t Key;         // HashKey of the position
  Move LastMove;        // move last made from this position
  uint16_t Reversible;  // half-moves since the last capture or pawn move (fifty-move counter)
};

// Game history: one entry per position since setup. The search path (at most MaxPly plies plus
// a principal-variation walk) needs headroom above the game itself; the game layer compacts the
// history once the game reaches GameHistoryGameLimit entries, so nothing can write past the end.
constexpr int GameHistoryGameLimit = 1024;
constexpr int GameHistorySize = GameHistoryGameLimit + 320;

// The fifty-move rule: a hundred half-moves without a capture or a pawn move draw. Positions
// fewer than MinRepetitionPlies half-moves after an irreversible move cannot repeat one before.
constexpr int FiftyMovePlies = 100;
constexpr int MinRepetitionPlies = 4;

// The material phase tables have an entry for each material count up to the last one (more
// material, from promotions in a set-up position, reads the last).
constexpr int PhaseIndexCount = 128;

// What a move's check test needs before generation.
struct CheckInfo {
  Bitboard Checkers;
  Bitboard KingRankFileAttacks;
  Bitboard KingDiagonalAttacks;
};

// Everything UnmakeMove restores. SaveUndoState fills the saved fields, MakeMove the rest.
struct UndoRecord {
  Bitboard SavedOccupied;
  Bitboard SavedOwnPieces;
  Bitboard MoverBB;
  Bitboard SavedRot90, SavedA1H8, SavedA8H1;
  uint64_t SavedHashKey;
  uint32_t SavedPawnHashKey;
  uint16_t SavedCastleRights;
  uint8_t SavedEpSquare;
  PieceCode Captured;
  int8_t MaterialChange;
};

// One castling right's geometry, fixed when the position is set up: in standard chess the king
// on e1/e8 and the rooks in the corners, in Chess960 any files of the back rank. Indexed by the
// castling kind - KindBlackShortCastle (black short, white short, black long, white long).
struct CastleGeometry {
  // The move as generated: the king's from and to squares in standard chess, the king taking
  // its own rook in Chess960 (unique even when the king already stands on its target).
  Move Word = 0;
  uint8_t KingFrom = 0, KingTo = 0, RookFrom = 0, RookTo = 0;
  Bitboard Between = 0;   // must be empty: every square the king or rook crosses or lands on, but themselves
  Bitboard KingPath = 0;  // must not be attacked: the king's square and those it crosses before its target
  Bitboard KingZone = 0;  // where the enemy king would touch the king's way
  // The squares the move toggles (those of the king and the rook that do not stay), in each layout.
  Bitboard Toggle = 0, ToggleRot90 = 0, ToggleA1H8 = 0, ToggleA8H1 = 0;
  uint64_t PieceKeys = 0;  // the king's and the rook's key changes together
};

struct Position;
// Standard chess's castling geometry, for every right.
void SetStandardCastling(Position& pos);
// The geometry of right `index` (as CastleGeometry) for a king and a rook on those squares of
// the back rank; in Chess960 the move is written as the king taking the rook.
void SetCastleGeometry(Position& pos, int index, int kingFrom, int rookFrom, bool chess960);

struct Position {
  PieceCode Board[64] = {};
  Bitboard PieceBB[11] = {};  // slots 1..10 by piece code; kings have none
  uint8_t KingSquare[2] = {NoKingSquare, NoKingSquare};
  Bitboard ColorBB[2] = {};
  Bitboard Occupied = 0, OccupiedRot90 = 0, OccupiedA1H8 = 0, OccupiedA8H1 = 0;
  uint32_t SideToMove = White;
  uint16_t CastleRights = 0;
  uint8_t EpSquare = 0;  // 0 = none (a8 is never an en-passant square)
  uint64_t HashKey = 0;
  uint32_t PawnHashKey = 0;
  // Both sides' material in pawn units, 78 at the start; 16 bits because promoted material can
  // pass 255 in a set-up position (tables index it through PhaseIndex).
  uint16_t MaterialPhase = 0;
  uint8_t PieceMaterial[2] = {};  // non-pawn material in pawn units
  uint8_t PawnCount[2] = {};
  // Set by a successful setup; a position that was never set up holds no game.
  bool IsValid = false;
  // What the kept keys lack against keys that include the castling and en-passant keys: setup
  // keys hold the pieces alone, and MakeMove toggles rights and en-passant keys from there.
  uint64_t SetupKeyOffset = 0;
  uint32_t SetupPawnKeyOffset = 0;
  // Chess960: castling rights belong to the rooks set up on the back rank (any files).
  bool Chess960 = false;
  CastleGeometry Castles[4];
  // The castling rights a rook moving from, or a capture on, square s takes away.
  uint8_t RightsAt[64] = {};
  HistoryEntry* HistoryPtr = GameHistory;
  HistoryEntry GameHistory[GameHistorySize] = {};

  Position() { SetStandardCastling(*this); }
  // A copy holds its own history: the entry pointer moves to the copy's array, and only the
  // entries up to it are copied.
  Position(const Position& other) { *this = other; }
  Position& operator=(const Position& other);

  // Bare kings, or a single knight or bishop and no pawn anywhere: neither side can mate.
  bool NoMatingMaterial() const {
    return MaterialPhase <= PieceValueUnits[WhiteKnight] && (PieceBB[WhitePawn] | PieceBB[BlackPawn]) == 0;
  }
  // MaterialPhase as an index of the phase tables (promoted material can exceed their last).
  int PhaseIndex() const { return MaterialPhase >= PhaseIndexCount ? PhaseIndexCount - 1 : MaterialPhase; }
  // Half-moves since the last capture or pawn move.
  int ReversiblePlies() const { return HistoryPtr->Reversible; }
  // Entries of the game history below the current one.
  int HistoryPlies() const { return int(HistoryPtr - GameHistory); }
};

inline Position& Position::operator=(const Position& other) {
  if (this == &other) return *this;
  const int plies = other.HistoryPlies();
  for (int s = 0; s < 64; ++s) Board[s] = other.Board[s];
  for (int i = 0; i < 11; ++i) PieceBB[i] = other.PieceBB[i];
  for (int c = 0; c < 2; ++c) {
    KingSquare[c] = other.KingSquare[c];
    ColorBB[c] = other.ColorBB[c];
    PieceMaterial[c] = other.PieceMaterial[c];
    PawnCount[c] = other.PawnCount[c];
  }
  Occupied = other.Occupied;
  OccupiedRot90 = other.OccupiedRot90;
  OccupiedA1H8 = other.OccupiedA1H8;
  OccupiedA8H1 = other.OccupiedA8H1;
  SideToMove = other.SideToMove;
  CastleRights = other.CastleRights;
  EpSquare = other.EpSquare;
  HashKey = other.HashKey;
  PawnHashKey = other.PawnHashKey;
  MaterialPhase = other.MaterialPhase;
  IsValid = other.IsValid;
  SetupKeyOffset = other.SetupKeyOffset;
  SetupPawnKeyOffset = other.SetupPawnKeyOffset;
  Chess960 = other.Chess960;
  for (int i = 0; i < 4; ++i) Castles[i] = other.Castles[i];
  for (int s = 0; s < 64; ++s) RightsAt[s] = other.RightsAt[s];
  for (int i = 0; i <= plies; ++i) GameHistory[i] = other.GameHistory[i];
  HistoryPtr = GameHistory + plies;
  return *this;
}

// Saves what UnmakeMove restores from the position as it stands before a move.
inline void SaveUndoState(const Position& pos, UndoRecord& undo) {
  undo.SavedOccupied = pos.Occupied;
  undo.SavedOwnPieces = pos.ColorBB[pos.SideToMove];
  undo.SavedRot90 = pos.OccupiedRot90;
  undo.SavedA1H8 = pos.OccupiedA1H8;
  undo.SavedA8H1 = pos.OccupiedA8H1;
  undo.SavedHashKey = pos.HashKey;
  undo.SavedPawnHashKey = pos.PawnHashKey;
  undo.SavedCastleRights = pos.CastleRights;
  undo.SavedEpSquare = pos.EpSquare;
}
