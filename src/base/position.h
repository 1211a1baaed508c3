// The one process-wide position and the per-ply records of the search.
// Written by setup, MakeMove/UnmakeMove, PlayMove and "white"/"black"; read by everyone.
// Only the thread that owns the position (main while the engine is idle, else the engine
// thread) may touch these; the engine events order the hand-over.
#pragma once
#include <cstdint>
#include "base/types.h"

struct HistoryEntry {
  uint64_t Key;         // HashKey of the position
  Move LastMove;        // move last made from this position
  uint16_t Reversible;  // half-moves since the last capture or pawn move (fifty-move counter)
};

// Game history: one entry per position since setup. The search path (at most 136 plies plus a
// principal-variation walk) needs headroom above the game itself; PlayMove compacts the history
// once the game reaches GameHistoryGameLimit entries, so nothing can write past the end.
constexpr int GameHistoryGameLimit = 1024;
constexpr int GameHistorySize = GameHistoryGameLimit + 320;

struct GameSnapshot {
  PieceCode Board[64];
  uint16_t CastleRights;
  uint8_t EpSquare;
};

inline PieceCode Board[64];
inline Bitboard PieceBB[11];      // slots 1..10 by piece code; kings have none
inline uint8_t KingSquare[2] = {NoKingSquare, NoKingSquare};
inline Bitboard ColorBB[2];
inline Bitboard Occupied, OccupiedRot90, OccupiedA1H8, OccupiedA8H1;
inline uint32_t SideToMove = White;
inline uint16_t CastleRights;
inline uint8_t EpSquare;          // 0 = none (a8 is never an en-passant square)
inline uint64_t HashKey;
inline uint32_t PawnHashKey;
// Both sides' material in pawn units, 78 at the start; 16 bits because promoted material can
// pass 255 in a set-up position (tables index it through PhaseIndex).
inline uint16_t MaterialPhase;
inline uint8_t PieceMaterial[2];  // non-pawn material in pawn units
inline uint8_t PawnCount[2];
inline HistoryEntry GameHistory[GameHistorySize];
inline HistoryEntry* HistoryPtr = GameHistory;
inline GameSnapshot GamePosition;  // the game position as of the last setup or game move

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

// Room for the history keys of one node's list: as many as a generator may write (MaxMoves in
// movegen.h; a set-up position with many promoted pieces goes well beyond 218 moves).
constexpr int OrderKeysSize = 512;

struct PlyRecord {
  CheckInfo Check;
  UndoRecord Undo;
  ScoredMove* ListCursor;
  ScoredMove* ListEnd;  // nullptr while the node has generated no list
  int16_t TTScore;
  Move HashMove;
  Move Killer1, Killer2;
  uint8_t TTDepth;
  uint32_t OrderKeys[OrderKeysSize];
};

constexpr int PlyRecordCount = 136;
inline PlyRecord PlyRecords[PlyRecordCount];
inline PlyRecord* CurrentRecord = PlyRecords;
inline PlyRecord PonderRecord;

inline void SaveUndoState(PlyRecord& r) {
  r.Undo.SavedOccupied = Occupied;
  r.Undo.SavedOwnPieces = ColorBB[SideToMove];
  r.Undo.SavedRot90 = OccupiedRot90;
  r.Undo.SavedA1H8 = OccupiedA1H8;
  r.Undo.SavedA8H1 = OccupiedA8H1;
  r.Undo.SavedHashKey = HashKey;
  r.Undo.SavedPawnHashKey = PawnHashKey;
  r.Undo.SavedCastleRights = CastleRights;
  r.Undo.SavedEpSquare = EpSquare;
}

// Bare kings, or a single knight or bishop and no pawn anywhere: neither side can mate.
inline bool NoMatingMaterial() {
  return MaterialPhase <= PieceValueUnits[WhiteKnight] && (PieceBB[WhitePawn] | PieceBB[BlackPawn]) == 0;
}

// Copies the board, castling rights and en-passant square as they stand now into snapshot.
inline void TakeGameSnapshot(GameSnapshot& snapshot) {
  for (int s = 0; s < 64; ++s) snapshot.Board[s] = Board[s];
  snapshot.CastleRights = CastleRights;
  snapshot.EpSquare = EpSquare;
}

// MaterialPhase as an index of the 128-entry phase tables (promoted material can exceed 127).
inline int PhaseIndex() { return MaterialPhase > 127 ? 127 : MaterialPhase; }
