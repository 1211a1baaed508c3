// The strong evaluation's weights as (middlegame, endgame) pairs in centipawns, in the order of
// StrongWeights. Written by horvel-bench tune (bench/tune/README.md); edit by hand only to try a
// change before tuning again.
#include <bit>
#include <iterator>

#include "eval/strong_eval.h"

namespace {

constexpr EvalPair Tuned[] = {
    // Material
    Pair(90, 120), Pair(330, 320), Pair(345, 340), Pair(470, 560), Pair(1000, 1030), Pair(0, 0),
    // Pst
    Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0),
    Pair(10, 30), Pair(10, 30), Pair(10, 30), Pair(10, 30), Pair(10, 30), Pair(10, 30), Pair(10, 30), Pair(10, 30),
    Pair(8, 24), Pair(8, 24), Pair(8, 24), Pair(8, 24), Pair(8, 24), Pair(8, 24), Pair(8, 24), Pair(8, 24),
    Pair(6, 18), Pair(6, 18), Pair(6, 18), Pair(16, 18), Pair(16, 18), Pair(6, 18), Pair(6, 18), Pair(6, 18),
    Pair(4, 12), Pair(4, 12), Pair(4, 12), Pair(14, 12), Pair(14, 12), Pair(4, 12), Pair(4, 12), Pair(4, 12),
    Pair(2, 6), Pair(2, 6), Pair(2, 6), Pair(12, 6), Pair(12, 6), Pair(2, 6), Pair(2, 6), Pair(2, 6),
    Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(-5, 0), Pair(-5, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0),
    Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0),
    Pair(-30, -30), Pair(-30, -30), Pair(-30, -30), Pair(-30, -30), Pair(-30, -30), Pair(-30, -30), Pair(-30, -30), Pair(-30, -30),
    Pair(-30, -30), Pair(-18, -18), Pair(-18, -18), Pair(-18, -18), Pair(-18, -18), Pair(-18, -18), Pair(-18, -18), Pair(-30, -30),
    Pair(-30, -30), Pair(-18, -18), Pair(-6, -6), Pair(-6, -6), Pair(-6, -6), Pair(-6, -6), Pair(-18, -18), Pair(-30, -30),
    Pair(-30, -30), Pair(-18, -18), Pair(-6, -6), Pair(6, 6), Pair(6, 6), Pair(-6, -6), Pair(-18, -18), Pair(-30, -30),
    Pair(-30, -30), Pair(-18, -18), Pair(-6, -6), Pair(6, 6), Pair(6, 6), Pair(-6, -6), Pair(-18, -18), Pair(-30, -30),
    Pair(-30, -30), Pair(-18, -18), Pair(-6, -6), Pair(-6, -6), Pair(-6, -6), Pair(-6, -6), Pair(-18, -18), Pair(-30, -30),
    Pair(-30, -30), Pair(-18, -18), Pair(-18, -18), Pair(-18, -18), Pair(-18, -18), Pair(-18, -18), Pair(-18, -18), Pair(-30, -30),
    Pair(-30, -30), Pair(-30, -30), Pair(-30, -30), Pair(-30, -30), Pair(-30, -30), Pair(-30, -30), Pair(-30, -30), Pair(-30, -30),
    Pair(-10, -10), Pair(-10, -10), Pair(-10, -10), Pair(-10, -10), Pair(-10, -10), Pair(-10, -10), Pair(-10, -10), Pair(-10, -10),
    Pair(-10, -10), Pair(-5, -5), Pair(-5, -5), Pair(-5, -5), Pair(-5, -5), Pair(-5, -5), Pair(-5, -5), Pair(-10, -10),
    Pair(-10, -10), Pair(-5, -5), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(-5, -5), Pair(-10, -10),
    Pair(-10, -10), Pair(-5, -5), Pair(0, 0), Pair(5, 5), Pair(5, 5), Pair(0, 0), Pair(-5, -5), Pair(-10, -10),
    Pair(-10, -10), Pair(-5, -5), Pair(0, 0), Pair(5, 5), Pair(5, 5), Pair(0, 0), Pair(-5, -5), Pair(-10, -10),
    Pair(-10, -10), Pair(-5, -5), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(-5, -5), Pair(-10, -10),
    Pair(-10, -10), Pair(-5, -5), Pair(-5, -5), Pair(-5, -5), Pair(-5, -5), Pair(-5, -5), Pair(-5, -5), Pair(-10, -10),
    Pair(-10, -10), Pair(-10, -10), Pair(-10, -10), Pair(-10, -10), Pair(-10, -10), Pair(-10, -10), Pair(-10, -10), Pair(-10, -10),
    Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0),
    Pair(10, 0), Pair(10, 0), Pair(10, 0), Pair(10, 0), Pair(10, 0), Pair(10, 0), Pair(10, 0), Pair(10, 0),
    Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0),
    Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0),
    Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0),
    Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0),
    Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0),
    Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(5, 0), Pair(5, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0),
    Pair(-5, -10), Pair(-5, -10), Pair(-5, -10), Pair(-5, -10), Pair(-5, -10), Pair(-5, -10), Pair(-5, -10), Pair(-5, -10),
    Pair(-5, -10), Pair(-2, -4), Pair(-2, -4), Pair(-2, -4), Pair(-2, -4), Pair(-2, -4), Pair(-2, -4), Pair(-5, -10),
    Pair(-5, -10), Pair(-2, -4), Pair(1, 2), Pair(1, 2), Pair(1, 2), Pair(1, 2), Pair(-2, -4), Pair(-5, -10),
    Pair(-5, -10), Pair(-2, -4), Pair(1, 2), Pair(4, 8), Pair(4, 8), Pair(1, 2), Pair(-2, -4), Pair(-5, -10),
    Pair(-5, -10), Pair(-2, -4), Pair(1, 2), Pair(4, 8), Pair(4, 8), Pair(1, 2), Pair(-2, -4), Pair(-5, -10),
    Pair(-5, -10), Pair(-2, -4), Pair(1, 2), Pair(1, 2), Pair(1, 2), Pair(1, 2), Pair(-2, -4), Pair(-5, -10),
    Pair(-5, -10), Pair(-2, -4), Pair(-2, -4), Pair(-2, -4), Pair(-2, -4), Pair(-2, -4), Pair(-2, -4), Pair(-5, -10),
    Pair(-5, -10), Pair(-5, -10), Pair(-5, -10), Pair(-5, -10), Pair(-5, -10), Pair(-5, -10), Pair(-5, -10), Pair(-5, -10),
    Pair(-100, -40), Pair(-100, -40), Pair(-100, -40), Pair(-100, -40), Pair(-100, -40), Pair(-100, -40), Pair(-100, -40), Pair(-100, -40),
    Pair(-90, -40), Pair(-90, -20), Pair(-90, -20), Pair(-90, -20), Pair(-90, -20), Pair(-90, -20), Pair(-90, -20), Pair(-90, -40),
    Pair(-80, -40), Pair(-80, -20), Pair(-80, 0), Pair(-80, 0), Pair(-80, 0), Pair(-80, 0), Pair(-80, -20), Pair(-80, -40),
    Pair(-70, -40), Pair(-70, -20), Pair(-70, 0), Pair(-70, 20), Pair(-70, 20), Pair(-70, 0), Pair(-70, -20), Pair(-70, -40),
    Pair(-60, -40), Pair(-60, -20), Pair(-60, 0), Pair(-60, 20), Pair(-60, 20), Pair(-60, 0), Pair(-60, -20), Pair(-60, -40),
    Pair(-50, -40), Pair(-50, -20), Pair(-50, 0), Pair(-50, 0), Pair(-50, 0), Pair(-50, 0), Pair(-50, -20), Pair(-50, -40),
    Pair(10, -40), Pair(10, -20), Pair(-10, -20), Pair(-20, -20), Pair(-20, -20), Pair(-10, -20), Pair(10, -20), Pair(10, -40),
    Pair(20, -40), Pair(30, -40), Pair(10, -40), Pair(0, -40), Pair(0, -40), Pair(10, -40), Pair(30, -40), Pair(20, -40),
    // KnightMobility
    Pair(-25, -30), Pair(-19, -23), Pair(-13, -16), Pair(-7, -9), Pair(-1, -2), Pair(5, 5), Pair(11, 12), Pair(17, 19),
    Pair(23, 26),
    // BishopMobility
    Pair(-25, -35), Pair(-21, -30), Pair(-17, -25), Pair(-13, -20), Pair(-9, -15), Pair(-5, -10), Pair(-1, -5), Pair(3, 0),
    Pair(7, 5), Pair(11, 10), Pair(15, 15), Pair(19, 20), Pair(23, 25), Pair(27, 30),
    // RookMobility
    Pair(-15, -30), Pair(-13, -25), Pair(-11, -20), Pair(-9, -15), Pair(-7, -10), Pair(-5, -5), Pair(-3, 0), Pair(-1, 5),
    Pair(1, 10), Pair(3, 15), Pair(5, 20), Pair(7, 25), Pair(9, 30), Pair(11, 35), Pair(13, 40),
    // QueenMobility
    Pair(-10, -20), Pair(-9, -18), Pair(-8, -16), Pair(-7, -14), Pair(-6, -12), Pair(-5, -10), Pair(-4, -8), Pair(-3, -6),
    Pair(-2, -4), Pair(-1, -2), Pair(0, 0), Pair(1, 2), Pair(2, 4), Pair(3, 6), Pair(4, 8), Pair(5, 10),
    Pair(6, 12), Pair(7, 14), Pair(8, 16), Pair(9, 18), Pair(10, 20), Pair(11, 22), Pair(12, 24), Pair(13, 26),
    Pair(14, 28), Pair(15, 30), Pair(16, 32), Pair(17, 34),
    // BishopPair
    Pair(25, 50),
    // DoubledPawn
    Pair(-10, -20),
    // IsolatedPawn
    Pair(-10, -10),
    // BackwardPawn
    Pair(-8, -5),
    // PawnPhalanx
    Pair(0, 0), Pair(3, 3), Pair(6, 6), Pair(9, 9), Pair(12, 12), Pair(15, 15), Pair(18, 18), Pair(21, 21),
    // PawnSupported
    Pair(0, 0), Pair(7, 6), Pair(9, 7), Pair(11, 8), Pair(13, 9), Pair(15, 10), Pair(17, 11), Pair(0, 0),
    // PassedPawn
    Pair(0, 0), Pair(5, 10), Pair(5, 15), Pair(10, 30), Pair(25, 55), Pair(50, 90), Pair(90, 140), Pair(0, 0),
    // PassedSafePush
    Pair(0, 0), Pair(0, 5), Pair(0, 10), Pair(0, 15), Pair(0, 20), Pair(0, 25), Pair(0, 30), Pair(0, 35),
    // PassedOwnKingDistance
    Pair(0, 0), Pair(0, -3), Pair(0, -6), Pair(0, -9), Pair(0, -12), Pair(0, -15), Pair(0, -18), Pair(0, -21),
    // PassedEnemyKingDistance
    Pair(0, 0), Pair(0, 5), Pair(0, 10), Pair(0, 15), Pair(0, 20), Pair(0, 25), Pair(0, 30), Pair(0, 35),
    // RookOpenFile
    Pair(30, 10),
    // RookHalfOpenFile
    Pair(12, 8),
    // RookOnSeventh
    Pair(10, 20),
    // KnightOutpost
    Pair(25, 10),
    // BishopOutpost
    Pair(15, 5),
    // MinorBehindPawn
    Pair(8, 2),
    // KingZoneAttack
    Pair(0, 0), Pair(8, 0), Pair(6, 0), Pair(8, 0), Pair(10, 0), Pair(0, 0),
    // SafeCheck
    Pair(0, 0), Pair(40, 5), Pair(25, 5), Pair(40, 5), Pair(30, 5), Pair(0, 0),
    // KingShelter
    Pair(-25, 0), Pair(10, 0), Pair(5, 0), Pair(0, 0), Pair(-5, 0), Pair(-5, 0), Pair(-5, 0), Pair(0, 0),
    Pair(-35, 0), Pair(15, 0), Pair(5, 0), Pair(-5, 0), Pair(-10, 0), Pair(-10, 0), Pair(-10, 0), Pair(0, 0),
    // KingStorm
    Pair(0, 0), Pair(0, 0), Pair(-20, 0), Pair(-10, 0), Pair(-5, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0),
    Pair(0, 0), Pair(0, 0), Pair(-20, 0), Pair(-10, 0), Pair(-5, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0),
    // ThreatByPawn
    Pair(50, 40),
    // ThreatByMinor
    Pair(0, 10), Pair(20, 20), Pair(20, 20), Pair(40, 30), Pair(40, 40), Pair(0, 0),
    // ThreatByRook
    Pair(0, 10), Pair(20, 20), Pair(20, 20), Pair(0, 0), Pair(40, 40), Pair(0, 0),
    // Hanging
    Pair(20, 15),
    // Tempo
    Pair(15, 5),
};
static_assert(std::size(Tuned) == StrongWeightCount, "one pair for every weight");

}  // namespace

constexpr StrongWeights StrongParams = std::bit_cast<StrongWeights>(Tuned);
