// The strong evaluation's weights as (middlegame, endgame) pairs in centipawns, in the order of
// StrongWeights. Written by horvel-bench tune (bench/tune/README.md); edit by hand only to try a
// change before tuning again.
#include <bit>
#include <iterator>

#include "eval/strong_eval.h"

namespace {

constexpr EvalPair Tuned[] = {
    // Material
    Pair(92, 117), Pair(333, 324), Pair(347, 341), Pair(467, 561), Pair(1000, 1031), Pair(0, 0),
    // Pst
    Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0),
    Pair(9, 28), Pair(10, 31), Pair(9, 28), Pair(10, 30), Pair(10, 30), Pair(10, 30), Pair(10, 31), Pair(10, 31),
    Pair(9, 27), Pair(8, 25), Pair(7, 24), Pair(8, 23), Pair(8, 25), Pair(8, 22), Pair(10, 27), Pair(9, 25),
    Pair(4, 17), Pair(8, 17), Pair(8, 16), Pair(16, 17), Pair(17, 19), Pair(5, 18), Pair(3, 16), Pair(5, 19),
    Pair(2, 10), Pair(3, 12), Pair(7, 13), Pair(15, 11), Pair(13, 12), Pair(6, 12), Pair(4, 10), Pair(2, 10),
    Pair(0, 6), Pair(2, 8), Pair(2, 6), Pair(9, 7), Pair(11, 3), Pair(1, 2), Pair(5, 4), Pair(3, 5),
    Pair(1, -1), Pair(2, -1), Pair(1, 4), Pair(-6, 1), Pair(-5, 1), Pair(0, 7), Pair(4, 0), Pair(2, 1),
    Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0),
    Pair(-30, -30), Pair(-30, -30), Pair(-30, -30), Pair(-30, -30), Pair(-30, -30), Pair(-30, -30), Pair(-30, -30), Pair(-30, -31),
    Pair(-30, -30), Pair(-18, -18), Pair(-16, -18), Pair(-17, -17), Pair(-18, -18), Pair(-18, -17), Pair(-18, -18), Pair(-30, -30),
    Pair(-30, -30), Pair(-18, -18), Pair(-5, -6), Pair(-6, -7), Pair(-6, -7), Pair(-6, -6), Pair(-18, -18), Pair(-30, -30),
    Pair(-30, -30), Pair(-15, -18), Pair(-7, -6), Pair(5, 5), Pair(6, 8), Pair(-5, -6), Pair(-15, -15), Pair(-30, -30),
    Pair(-30, -30), Pair(-18, -19), Pair(-4, -5), Pair(3, 5), Pair(6, 5), Pair(-5, -5), Pair(-18, -18), Pair(-31, -30),
    Pair(-31, -31), Pair(-16, -17), Pair(-10, -7), Pair(-6, -5), Pair(-8, -6), Pair(-6, -6), Pair(-18, -17), Pair(-30, -30),
    Pair(-31, -30), Pair(-19, -18), Pair(-18, -18), Pair(-15, -18), Pair(-16, -16), Pair(-18, -18), Pair(-19, -18), Pair(-30, -30),
    Pair(-30, -30), Pair(-30, -30), Pair(-30, -31), Pair(-30, -30), Pair(-30, -30), Pair(-30, -30), Pair(-31, -30), Pair(-30, -30),
    Pair(-10, -10), Pair(-10, -9), Pair(-10, -10), Pair(-10, -10), Pair(-10, -10), Pair(-10, -10), Pair(-10, -10), Pair(-10, -10),
    Pair(-9, -10), Pair(-5, -6), Pair(-6, -5), Pair(-5, -5), Pair(-5, -5), Pair(-5, -5), Pair(-5, -5), Pair(-10, -10),
    Pair(-10, -10), Pair(-5, -5), Pair(0, 1), Pair(1, 0), Pair(0, 0), Pair(1, -1), Pair(-4, -5), Pair(-11, -10),
    Pair(-9, -11), Pair(-5, -6), Pair(0, 0), Pair(5, 6), Pair(5, 4), Pair(-1, 0), Pair(-5, -4), Pair(-13, -11),
    Pair(-10, -10), Pair(-5, -6), Pair(-1, -1), Pair(6, 7), Pair(5, 5), Pair(-1, -1), Pair(-6, -5), Pair(-10, -10),
    Pair(-8, -9), Pair(-4, -4), Pair(1, 1), Pair(1, 1), Pair(0, 2), Pair(1, 0), Pair(-4, -4), Pair(-12, -11),
    Pair(-10, -10), Pair(-3, -4), Pair(-5, -5), Pair(-6, -5), Pair(-7, -5), Pair(-5, -4), Pair(-2, -5), Pair(-10, -10),
    Pair(-10, -10), Pair(-10, -10), Pair(-10, -9), Pair(-10, -11), Pair(-11, -11), Pair(-13, -11), Pair(-10, -11), Pair(-10, -10),
    Pair(0, 0), Pair(1, 1), Pair(1, 2), Pair(0, 1), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(-1, -1),
    Pair(9, 0), Pair(11, 1), Pair(11, -1), Pair(10, 0), Pair(11, 1), Pair(10, 1), Pair(10, 1), Pair(11, 1),
    Pair(-1, -1), Pair(1, 1), Pair(1, 1), Pair(1, 1), Pair(1, 0), Pair(0, 1), Pair(0, 1), Pair(0, -1),
    Pair(0, 0), Pair(1, -1), Pair(1, 1), Pair(-1, 0), Pair(1, 0), Pair(0, -1), Pair(0, 0), Pair(0, 0),
    Pair(1, 0), Pair(-1, 0), Pair(0, 0), Pair(0, 0), Pair(1, 0), Pair(-1, 1), Pair(0, 0), Pair(-1, -1),
    Pair(2, 1), Pair(-2, 0), Pair(-1, -1), Pair(-1, 0), Pair(0, 0), Pair(-1, 0), Pair(0, 1), Pair(0, -1),
    Pair(-2, -2), Pair(-3, 0), Pair(0, -1), Pair(0, 0), Pair(0, -1), Pair(-1, -1), Pair(0, 0), Pair(-1, 0),
    Pair(-1, 1), Pair(-3, -3), Pair(1, 0), Pair(6, -2), Pair(3, 0), Pair(3, 1), Pair(1, 2), Pair(0, -3),
    Pair(-6, -11), Pair(-5, -10), Pair(-5, -10), Pair(-5, -10), Pair(-5, -10), Pair(-5, -10), Pair(-5, -10), Pair(-5, -9),
    Pair(-4, -10), Pair(-2, -4), Pair(-2, -4), Pair(-2, -4), Pair(-2, -4), Pair(-2, -4), Pair(-2, -4), Pair(-5, -10),
    Pair(-5, -10), Pair(-3, -4), Pair(1, 2), Pair(1, 2), Pair(2, 2), Pair(1, 2), Pair(-2, -4), Pair(-4, -10),
    Pair(-6, -10), Pair(-2, -4), Pair(0, 2), Pair(3, 8), Pair(4, 8), Pair(2, 2), Pair(-2, -4), Pair(-4, -10),
    Pair(-4, -10), Pair(-1, -3), Pair(1, 3), Pair(1, 7), Pair(4, 8), Pair(2, 2), Pair(-2, -4), Pair(-5, -10),
    Pair(-5, -10), Pair(-2, -4), Pair(-1, 2), Pair(1, 2), Pair(2, 2), Pair(0, 2), Pair(-1, -4), Pair(-6, -10),
    Pair(-4, -10), Pair(-1, -4), Pair(-3, -4), Pair(-4, -5), Pair(1, -3), Pair(-1, -4), Pair(-3, -5), Pair(-5, -10),
    Pair(-6, -10), Pair(-5, -10), Pair(-5, -11), Pair(-5, -10), Pair(-6, -10), Pair(-5, -10), Pair(-6, -10), Pair(-5, -10),
    Pair(-100, -40), Pair(-100, -40), Pair(-100, -40), Pair(-100, -40), Pair(-100, -40), Pair(-100, -40), Pair(-100, -40), Pair(-100, -40),
    Pair(-90, -40), Pair(-90, -20), Pair(-90, -20), Pair(-90, -21), Pair(-90, -20), Pair(-90, -20), Pair(-90, -20), Pair(-90, -40),
    Pair(-80, -40), Pair(-80, -18), Pair(-80, 1), Pair(-80, 0), Pair(-80, 0), Pair(-80, 1), Pair(-80, -19), Pair(-80, -40),
    Pair(-70, -39), Pair(-70, -20), Pair(-70, 2), Pair(-70, 20), Pair(-70, 19), Pair(-70, -1), Pair(-70, -21), Pair(-70, -40),
    Pair(-60, -40), Pair(-60, -17), Pair(-60, -1), Pair(-60, 20), Pair(-60, 18), Pair(-60, 0), Pair(-60, -19), Pair(-60, -39),
    Pair(-50, -40), Pair(-50, -20), Pair(-50, 0), Pair(-50, 0), Pair(-50, 1), Pair(-51, -4), Pair(-50, -20), Pair(-49, -38),
    Pair(10, -40), Pair(10, -19), Pair(-9, -19), Pair(-20, -19), Pair(-22, -21), Pair(-9, -20), Pair(11, -20), Pair(11, -42),
    Pair(19, -41), Pair(29, -40), Pair(13, -40), Pair(0, -40), Pair(0, -41), Pair(6, -40), Pair(28, -38), Pair(19, -43),
    // KnightMobility
    Pair(-26, -30), Pair(-22, -24), Pair(-12, -16), Pair(-6, -9), Pair(0, 0), Pair(6, 7), Pair(12, 15), Pair(18, 20),
    Pair(22, 25),
    // BishopMobility
    Pair(-26, -36), Pair(-23, -31), Pair(-17, -24), Pair(-12, -20), Pair(-11, -14), Pair(-2, -9), Pair(1, -6), Pair(2, 0),
    Pair(10, 5), Pair(11, 12), Pair(15, 15), Pair(19, 19), Pair(23, 25), Pair(27, 30),
    // RookMobility
    Pair(-18, -31), Pair(-16, -27), Pair(-10, -22), Pair(-9, -15), Pair(-7, -11), Pair(-5, -3), Pair(-4, 0), Pair(-1, 7),
    Pair(1, 10), Pair(5, 14), Pair(5, 18), Pair(8, 26), Pair(9, 30), Pair(11, 34), Pair(14, 43),
    // QueenMobility
    Pair(-10, -20), Pair(-9, -18), Pair(-9, -16), Pair(-6, -14), Pair(-6, -12), Pair(-8, -10), Pair(-6, -9), Pair(-2, -7),
    Pair(-2, -4), Pair(-2, -4), Pair(-3, -2), Pair(2, 3), Pair(5, 5), Pair(5, 6), Pair(5, 9), Pair(6, 11),
    Pair(7, 13), Pair(6, 13), Pair(8, 16), Pair(8, 18), Pair(11, 21), Pair(11, 22), Pair(12, 24), Pair(13, 26),
    Pair(14, 28), Pair(15, 30), Pair(16, 32), Pair(17, 34),
    // BishopPair
    Pair(26, 52),
    // DoubledPawn
    Pair(-10, -19),
    // IsolatedPawn
    Pair(-13, -11),
    // BackwardPawn
    Pair(-6, -8),
    // PawnPhalanx
    Pair(0, 0), Pair(4, 4), Pair(6, 4), Pair(7, 9), Pair(13, 16), Pair(15, 17), Pair(18, 19), Pair(21, 21),
    // PawnSupported
    Pair(0, 0), Pair(7, 6), Pair(8, 9), Pair(12, 7), Pair(11, 7), Pair(16, 11), Pair(17, 11), Pair(0, 0),
    // PassedPawn
    Pair(0, 0), Pair(6, 9), Pair(6, 13), Pair(8, 28), Pair(25, 53), Pair(50, 94), Pair(89, 140), Pair(0, 0),
    // PassedSafePush
    Pair(0, 0), Pair(1, 5), Pair(0, 7), Pair(2, 15), Pair(-1, 21), Pair(1, 29), Pair(0, 32), Pair(0, 35),
    // PassedOwnKingDistance
    Pair(0, 0), Pair(1, 1), Pair(1, -3), Pair(0, -11), Pair(-1, -15), Pair(1, -18), Pair(-1, -21), Pair(-1, -21),
    // PassedEnemyKingDistance
    Pair(-1, -4), Pair(1, 3), Pair(1, 10), Pair(1, 16), Pair(0, 19), Pair(1, 28), Pair(-3, 30), Pair(-1, 34),
    // RookOpenFile
    Pair(34, 8),
    // RookHalfOpenFile
    Pair(11, 7),
    // RookOnSeventh
    Pair(12, 23),
    // KnightOutpost
    Pair(24, 12),
    // BishopOutpost
    Pair(15, 6),
    // MinorBehindPawn
    Pair(6, 5),
    // KingZoneAttack
    Pair(0, 0), Pair(12, 1), Pair(8, 1), Pair(11, 3), Pair(11, 2), Pair(0, 0),
    // SafeCheck
    Pair(0, 0), Pair(42, 4), Pair(24, 8), Pair(40, 8), Pair(27, 7), Pair(0, 0),
    // KingShelter
    Pair(-20, 2), Pair(12, 1), Pair(4, -3), Pair(-2, -2), Pair(-7, -1), Pair(-5, 4), Pair(-5, 0), Pair(0, 0),
    Pair(-32, 4), Pair(13, 1), Pair(5, -3), Pair(-4, -2), Pair(-13, -2), Pair(-10, 0), Pair(-10, 1), Pair(0, 0),
    // KingStorm
    Pair(-1, 1), Pair(0, 1), Pair(-19, 1), Pair(-10, 3), Pair(-5, 0), Pair(0, -2), Pair(2, -2), Pair(0, 0),
    Pair(-2, -1), Pair(0, 1), Pair(-21, 1), Pair(-8, 0), Pair(-3, -2), Pair(0, 2), Pair(0, 0), Pair(0, 0),
    // ThreatByPawn
    Pair(48, 39),
    // ThreatByMinor
    Pair(-1, 11), Pair(23, 20), Pair(23, 20), Pair(39, 29), Pair(42, 40), Pair(0, 0),
    // ThreatByRook
    Pair(2, 15), Pair(17, 22), Pair(20, 20), Pair(0, 0), Pair(40, 40), Pair(0, 0),
    // Hanging
    Pair(22, 20),
    // Tempo
    Pair(21, 8),
};
static_assert(std::size(Tuned) == StrongWeightCount, "one pair for every weight");

}  // namespace

constexpr StrongWeights StrongParams = std::bit_cast<StrongWeights>(Tuned);
