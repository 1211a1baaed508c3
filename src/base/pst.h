// Piece-square tables (rank 8 first, indexed by square) and the table in force for each
// material phase.
#pragma once
#include <array>
#include <cstdint>

#include "base/position.h"

extern const int16_t PstK1[64], PstK2[64], PstK3[64], PstK4[64];
extern const int16_t PstP1[64], PstP2[64], PstP3[64], PstP4[64];
extern const int16_t PstN1[64], PstN2[64], PstB1[64], PstB2[64];
extern const int16_t PstR1[64], PstR2[64], PstQ1[64], PstQ2[64];

// Material phase (both sides' material in pawn units, 78 at the start) from which the tables
// change: every piece uses its opening table from OpeningPhase on; below it the king moves
// through middlegame, late-middlegame and endgame tables, the pawns likewise.
constexpr int OpeningPhase = 71;
constexpr int KingMiddlegamePhase = 47;
constexpr int PawnMiddlegamePhase = 63;
constexpr int EndgamePhase = 15;
constexpr int PhaseCount = PhaseIndexCount;  // MaterialPhase is read through PhaseIndex()

using PhaseTable = std::array<const int16_t*, PhaseCount>;

// The table for each phase, from the four tables of a piece (opening, middlegame, late
// middlegame, endgame) and the phase where the middlegame table takes over.
constexpr PhaseTable MakePhaseTable(const int16_t* opening, const int16_t* middlegame,
                                    const int16_t* lateMiddlegame, const int16_t* endgame,
                                    int middlegameFrom) {
  PhaseTable t{};
  for (int phase = 0; phase < PhaseCount; ++phase)
    t[phase] = phase >= OpeningPhase     ? opening
               : phase >= middlegameFrom ? middlegame
               : phase >= EndgamePhase   ? lateMiddlegame
                                         : endgame;
  return t;
}

inline constexpr PhaseTable KingPstByPhase =
    MakePhaseTable(PstK1, PstK2, PstK3, PstK4, KingMiddlegamePhase);
inline constexpr PhaseTable PawnPstByPhase =
    MakePhaseTable(PstP1, PstP2, PstP3, PstP4, PawnMiddlegamePhase);
inline constexpr PhaseTable KnightPstByPhase = MakePhaseTable(PstN1, PstN2, PstN2, PstN2, 0);
inline constexpr PhaseTable BishopPstByPhase = MakePhaseTable(PstB1, PstB2, PstB2, PstB2, 0);
inline constexpr PhaseTable RookPstByPhase = MakePhaseTable(PstR1, PstR2, PstR2, PstR2, 0);
inline constexpr PhaseTable QueenPstByPhase = MakePhaseTable(PstQ1, PstQ2, PstQ2, PstQ2, 0);

// Phase table of each piece code (code 0 has none).
inline constexpr const int16_t* const* PstByPhaseOfCode[13] = {
    nullptr,
    PawnPstByPhase.data(),   PawnPstByPhase.data(),   KnightPstByPhase.data(),
    KnightPstByPhase.data(), BishopPstByPhase.data(), BishopPstByPhase.data(),
    RookPstByPhase.data(),   RookPstByPhase.data(),   QueenPstByPhase.data(),
    QueenPstByPhase.data(),  KingPstByPhase.data(),   KingPstByPhase.data()};
