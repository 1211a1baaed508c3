// The strong style's evaluation: every term is a middlegame/endgame pair, blended by the game
// phase. All weights live in one table (StrongWeights) so that the tuner can read and write them
// as a flat array of pairs; a trace records how often each weight was counted for each side.
#pragma once
#include <cstdint>
#include "base/position.h"

struct EvalPair {
  int16_t Mg, Eg;
};
constexpr EvalPair Pair(int mg, int eg) { return {int16_t(mg), int16_t(eg)}; }

// Piece kinds as the weights index them (colourless, pawn first; not the move kinds of types.h).
enum : int { EvalPawn = 0, EvalKnight, EvalBishop, EvalRook, EvalQueen, EvalKing, EvalPieceCount };

struct StrongWeights {
  EvalPair Material[EvalPieceCount];     // the king's entry stays 0
  EvalPair Pst[EvalPieceCount][64];      // from White's side, a8 first; Black reads the mirrored square
  EvalPair KnightMobility[9];
  EvalPair BishopMobility[14];
  EvalPair RookMobility[15];
  EvalPair QueenMobility[28];
  EvalPair BishopPair;
  EvalPair DoubledPawn;
  EvalPair IsolatedPawn;
  EvalPair BackwardPawn;
  EvalPair PawnPhalanx[8];          // by the pawn's rank counted from its own side (0 = first)
  EvalPair PawnSupported[8];        // defended by a pawn, by rank
  EvalPair PassedPawn[8];           // by rank
  EvalPair PassedSafePush[8];       // the square ahead is empty and not attacked, by rank
  EvalPair PassedOwnKingDistance[8];    // king distance to the square ahead of the pawn
  EvalPair PassedEnemyKingDistance[8];
  EvalPair RookOpenFile;
  EvalPair RookHalfOpenFile;
  EvalPair RookOnSeventh;
  EvalPair KnightOutpost;
  EvalPair BishopOutpost;
  EvalPair MinorBehindPawn;
  EvalPair KingZoneAttack[EvalPieceCount];   // per king-zone square a knight/bishop/rook/queen attacks
  EvalPair SafeCheck[EvalPieceCount];        // per safe checking square of a knight/bishop/rook/queen
  EvalPair KingShelter[2][8];       // [own king's file][nearest own pawn's rank, 0 = none]
  EvalPair KingStorm[2][8];         // [own king's file][nearest enemy pawn's rank, 0 = none]
  EvalPair ThreatByPawn;            // a pawn attacks an enemy piece
  EvalPair ThreatByMinor[EvalPieceCount];    // a knight or bishop attacks an enemy piece of that kind
  EvalPair ThreatByRook[EvalPieceCount];
  EvalPair Hanging;                 // an enemy piece attacked and not defended
  EvalPair Tempo;
};

constexpr int StrongWeightCount = int(sizeof(StrongWeights) / sizeof(EvalPair));
static_assert(sizeof(StrongWeights) == StrongWeightCount * sizeof(EvalPair));

// The weights in force, fixed when the program is built (strong_weights.cpp holds the tuned
// values; the tuner works on its own copy and writes a new file).
extern const StrongWeights StrongParams;
inline const EvalPair* WeightArray(const StrongWeights& w) { return reinterpret_cast<const EvalPair*>(&w); }

// The game phase: 24 with all pieces on the board, 0 with pawns and kings only.
constexpr int PhaseFull = 24;
// The endgame part is scaled by factor / ScaleNormal (drawish endings score less).
constexpr int ScaleNormal = 128;

// How often each weight counted for White and for Black, the phase and the endgame scale: the
// evaluation is sum((white - black) * weight) blended like the real one.
struct StrongTrace {
  int8_t Count[StrongWeightCount][2];
  int Phase;
  int Scale;
};

// What the evaluation scores of the pawns alone: their material and squares, doubled, isolated,
// backward, phalanx and supported pawns, and which pawns are passed with their bonus by rank
// (the passed pawns' safe push and king distances depend on the pieces and stay outside). Many
// positions of a search share their pawns, so a search keeps these by the position's pawn key.
struct StrongPawnEntry {
  Bitboard Pawns[2];  // the formation the entry was computed for, by colour
  Bitboard Passed;    // both sides' passed pawns
  int32_t Mg, Eg;     // White's score minus Black's
};

// One search thread's pawn entries, 2^StrongPawnCacheBits by the low bits of the pawn key. An
// entry serves only the exact formation it holds: two formations sharing a slot (or a key) cost
// a recomputation, never a wrong score. A zeroed entry is the correct one for no pawns at all.
constexpr int StrongPawnCacheBits = 12;
struct StrongPawnCache {
  StrongPawnEntry Entries[1 << StrongPawnCacheBits];
  void Clear();
};

// Score of pos in centipawns for the side to move.
int StrongEvaluate(const Position& pos);
// The same, reading and filling the pawn entries of cache.
int StrongEvaluate(const Position& pos, StrongPawnCache& cache);
// The same, filling trace (cleared first); the score returned is from White's side.
int StrongEvaluateTraced(const Position& pos, StrongTrace& trace);

// The weights by name, for the tuner's output: each member of StrongWeights with its first
// index in the flat array and its number of pairs.
struct WeightGroup {
  const char* Name;
  int First;
  int Count;
};
extern const WeightGroup StrongWeightGroups[];
extern const int StrongWeightGroupCount;
