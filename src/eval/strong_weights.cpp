// The strong evaluation's weights as (middlegame, endgame) pairs in centipawns, in the order of
// StrongWeights. Written by horvel-bench tune (bench/tune/README.md); edit by hand only to try a
// change before tuning again.
#include <bit>
#include <iterator>

#include "eval/strong_eval.h"

namespace {

// Pairs are listed group by group, each group under a label naming the StrongWeights member it
// fills. std::bit_cast below copies them by position, so a group moved, resized or reordered here
// shifts every later weight into the wrong member, and the count check does not catch it. Group
// sizes: Material 6; Pst 384, as six blocks of eight rows of eight; the four mobility groups 9,
// 14, 15 and 28; PawnPhalanx, PawnSupported and the four passed-pawn groups 8 each;
// KingZoneAttack, SafeCheck, ThreatByMinor and ThreatByRook 6 each; KingShelter and KingStorm 16
// each; every other group 1.
constexpr EvalPair Tuned[] = {
    // Material
    Pair(92, 119), Pair(334, 345), Pair(348, 358), Pair(463, 595), Pair(1006, 1066), Pair(0, 0),
    // Pst
    Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0),
    Pair(-6, 29), Pair(15, 48), Pair(8, 31), Pair(20, 20), Pair(9, 8), Pair(6, 24), Pair(19, 44), Pair(6, 37),
    Pair(1, 38), Pair(5, 47), Pair(4, 10), Pair(7, 20), Pair(4, 28), Pair(0, 3), Pair(29, 59), Pair(7, 34),
    Pair(2, 17), Pair(4, 17), Pair(13, 9), Pair(22, 3), Pair(9, 20), Pair(6, 17), Pair(8, 14), Pair(5, 18),
    Pair(4, 11), Pair(-4, 12), Pair(4, 9), Pair(14, 5), Pair(13, 11), Pair(7, 9), Pair(8, 2), Pair(3, 10),
    Pair(2, 7), Pair(-1, 2), Pair(-1, 2), Pair(4, 9), Pair(9, 8), Pair(3, 0), Pair(12, -4), Pair(5, 3),
    Pair(1, 6), Pair(1, 3), Pair(-2, 5), Pair(-9, 4), Pair(-2, 3), Pair(-1, 9), Pair(11, -2), Pair(3, 3),
    Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0), Pair(0, 0),
    Pair(-35, -37), Pair(-32, -35), Pair(-31, -35), Pair(-31, -32), Pair(-28, -24), Pair(-30, -29), Pair(-27, -27), Pair(-35, -52),
    Pair(-28, -25), Pair(-15, -13), Pair(-14, -25), Pair(-2, -7), Pair(-19, -19), Pair(-20, -4), Pair(-18, -21), Pair(-35, -40),
    Pair(-32, -31), Pair(-21, -17), Pair(6, -15), Pair(1, -12), Pair(-3, -5), Pair(-3, -6), Pair(-9, -13), Pair(-37, -38),
    Pair(-20, -25), Pair(-19, -19), Pair(-6, -12), Pair(7, -4), Pair(12, 13), Pair(-4, -6), Pair(-12, -3), Pair(-20, -21),
    Pair(-25, -19), Pair(-21, -23), Pair(-4, -2), Pair(-7, -1), Pair(7, 2), Pair(1, -9), Pair(-7, -32), Pair(-30, -26),
    Pair(-37, -27), Pair(-18, -13), Pair(-17, -7), Pair(-8, -5), Pair(-15, 0), Pair(-9, -7), Pair(-18, -10), Pair(-36, -26),
    Pair(-40, -32), Pair(-30, 8), Pair(-20, -19), Pair(-18, -17), Pair(-16, -16), Pair(-19, -24), Pair(-24, -13), Pair(-25, -33),
    Pair(-26, -32), Pair(-31, -35), Pair(-32, -35), Pair(-33, -34), Pair(-22, -29), Pair(-33, -21), Pair(-31, -26), Pair(-38, -21),
    Pair(-27, -20), Pair(-12, -9), Pair(-4, -5), Pair(-27, -18), Pair(-12, -8), Pair(-4, 0), Pair(-8, 0), Pair(-10, -12),
    Pair(0, -6), Pair(-15, -16), Pair(-14, -2), Pair(-5, -3), Pair(5, 1), Pair(-7, -2), Pair(-23, -2), Pair(-4, -8),
    Pair(-8, -2), Pair(0, -8), Pair(3, 0), Pair(22, 6), Pair(4, -11), Pair(-9, -3), Pair(-16, -3), Pair(-19, -12),
    Pair(-1, -13), Pair(2, -16), Pair(7, 2), Pair(5, 11), Pair(0, 8), Pair(-12, -5), Pair(-8, 1), Pair(-29, -14),
    Pair(-9, -9), Pair(3, -4), Pair(6, -5), Pair(3, 14), Pair(2, 5), Pair(-6, 7), Pair(-19, -5), Pair(-2, -1),
    Pair(-8, 5), Pair(7, -11), Pair(2, -4), Pair(2, 1), Pair(-1, 11), Pair(12, -2), Pair(-6, 3), Pair(-9, -9),
    Pair(-5, -16), Pair(3, -13), Pair(-1, -11), Pair(0, -15), Pair(-1, -11), Pair(-8, -2), Pair(5, 0), Pair(-9, -8),
    Pair(-4, -8), Pair(-15, -1), Pair(-8, -9), Pair(-18, -30), Pair(-17, -4), Pair(-13, -8), Pair(-17, -20), Pair(0, -10),
    Pair(13, 1), Pair(-1, 4), Pair(3, 1), Pair(2, 27), Pair(-5, 10), Pair(-2, 8), Pair(-1, 3), Pair(5, 0),
    Pair(10, -4), Pair(12, -8), Pair(17, -11), Pair(2, -8), Pair(29, -6), Pair(16, 17), Pair(4, 7), Pair(5, 5),
    Pair(-6, 4), Pair(17, 9), Pair(16, -7), Pair(7, 7), Pair(6, -8), Pair(11, 7), Pair(0, 12), Pair(-2, -11),
    Pair(4, -3), Pair(4, 1), Pair(-3, 6), Pair(-16, 0), Pair(9, -3), Pair(7, -13), Pair(-4, 11), Pair(10, -2),
    Pair(-4, 3), Pair(-13, 1), Pair(-3, 7), Pair(-11, 7), Pair(12, 4), Pair(-14, 11), Pair(-4, -4), Pair(-3, -1),
    Pair(6, 4), Pair(-8, 6), Pair(-4, -7), Pair(-6, 4), Pair(9, -11), Pair(-3, 9), Pair(3, 6), Pair(0, -3),
    Pair(-5, -10), Pair(-14, -8), Pair(-1, 1), Pair(-5, 1), Pair(-1, -7), Pair(-8, -3), Pair(6, -13), Pair(-8, -9),
    Pair(-3, 1), Pair(-3, -3), Pair(-3, 4), Pair(2, -3), Pair(-2, -1), Pair(-2, 1), Pair(1, 1), Pair(-1, -8),
    Pair(-3, -16), Pair(-11, -15), Pair(15, 3), Pair(1, -1), Pair(9, -2), Pair(2, -8), Pair(1, -11), Pair(6, -3),
    Pair(9, -2), Pair(-24, -14), Pair(11, -5), Pair(11, 7), Pair(10, 2), Pair(-1, -8), Pair(-2, -3), Pair(-19, -14),
    Pair(3, -4), Pair(-8, 7), Pair(7, 0), Pair(15, 3), Pair(13, 0), Pair(7, 0), Pair(11, -5), Pair(14, -10),
    Pair(-25, -17), Pair(-12, -1), Pair(-11, 6), Pair(-10, 17), Pair(6, 17), Pair(12, 3), Pair(-7, 2), Pair(4, -1),
    Pair(-5, -19), Pair(-11, 11), Pair(-3, 10), Pair(-12, 27), Pair(1, 14), Pair(3, 3), Pair(-3, -2), Pair(-11, -6),
    Pair(-4, -8), Pair(-4, -3), Pair(-13, 0), Pair(-7, -1), Pair(-10, 5), Pair(-6, 4), Pair(-1, -3), Pair(-13, -7),
    Pair(-5, -18), Pair(-1, -16), Pair(-1, -7), Pair(-3, -21), Pair(1, 9), Pair(3, -12), Pair(-5, -22), Pair(-5, -12),
    Pair(-7, -11), Pair(-4, -16), Pair(-5, -24), Pair(-4, -20), Pair(-9, -15), Pair(-6, -12), Pair(-20, -9), Pair(-10, -13),
    Pair(-98, -34), Pair(-99, -37), Pair(-100, -44), Pair(-99, -37), Pair(-99, -38), Pair(-97, -33), Pair(-98, -37), Pair(-101, -45),
    Pair(-89, -39), Pair(-91, -20), Pair(-93, -27), Pair(-92, -39), Pair(-90, -22), Pair(-87, -10), Pair(-93, -19), Pair(-89, -39),
    Pair(-79, -35), Pair(-81, -11), Pair(-79, 25), Pair(-76, 9), Pair(-74, 14), Pair(-71, 16), Pair(-77, 17), Pair(-79, -40),
    Pair(-71, -26), Pair(-70, -13), Pair(-68, 5), Pair(-69, 14), Pair(-69, 13), Pair(-61, -8), Pair(-65, -29), Pair(-71, -40),
    Pair(-57, -37), Pair(-59, 1), Pair(-58, -5), Pair(-67, 16), Pair(-61, 8), Pair(-56, 3), Pair(-59, -16), Pair(-61, -41),
    Pair(-49, -50), Pair(-39, -14), Pair(-63, -5), Pair(-58, -4), Pair(-48, -3), Pair(-42, -17), Pair(-44, -29), Pair(-50, -35),
    Pair(13, -56), Pair(4, -21), Pair(1, -27), Pair(-26, -17), Pair(-25, -20), Pair(-10, -21), Pair(7, -27), Pair(14, -45),
    Pair(10, -56), Pair(28, -47), Pair(18, -44), Pair(-13, -37), Pair(-5, -49), Pair(-6, -34), Pair(22, -45), Pair(13, -61),
    // KnightMobility
    Pair(-33, -29), Pair(-19, -32), Pair(-12, -17), Pair(-5, -4), Pair(1, 4), Pair(8, 12), Pair(14, 24), Pair(20, 21),
    Pair(21, 29),
    // BishopMobility
    Pair(-21, -41), Pair(-22, -38), Pair(-13, -22), Pair(-9, -17), Pair(-7, -4), Pair(0, -4), Pair(2, -1), Pair(7, 3),
    Pair(10, 7), Pair(9, 16), Pair(5, 17), Pair(17, 19), Pair(15, 23), Pair(23, 24),
    // RookMobility
    Pair(-34, -49), Pair(-16, -32), Pair(-8, -28), Pair(-8, -15), Pair(-5, -13), Pair(-4, 3), Pair(-4, 6), Pair(0, 18),
    Pair(0, 20), Pair(12, 17), Pair(8, 26), Pair(5, 35), Pair(9, 33), Pair(13, 36), Pair(10, 53),
    // QueenMobility
    Pair(-10, -20), Pair(-24, -17), Pair(-12, -16), Pair(-10, -17), Pair(-8, -10), Pair(-9, -15), Pair(-8, -26), Pair(-3, -14),
    Pair(-3, -1), Pair(-1, -13), Pair(1, -10), Pair(6, 4), Pair(4, 12), Pair(12, 6), Pair(-3, 28), Pair(19, 24),
    Pair(16, 25), Pair(9, 17), Pair(6, 23), Pair(8, 24), Pair(21, 37), Pair(21, 32), Pair(6, 19), Pair(10, 27),
    Pair(15, 29), Pair(12, 26), Pair(12, 26), Pair(17, 34),
    // BishopPair
    Pair(20, 61),
    // DoubledPawn
    Pair(-10, -17),
    // IsolatedPawn
    Pair(-12, -11),
    // BackwardPawn
    Pair(-5, -6),
    // PawnPhalanx
    Pair(0, 0), Pair(5, 1), Pair(5, 10), Pair(8, 13), Pair(15, 22), Pair(23, 50), Pair(21, 48), Pair(21, 21),
    // PawnSupported
    Pair(0, 0), Pair(7, 6), Pair(8, 12), Pair(11, 11), Pair(16, 13), Pair(28, 10), Pair(21, 34), Pair(0, 0),
    // PassedPawn
    Pair(0, 0), Pair(15, -3), Pair(13, 5), Pair(8, 33), Pair(16, 60), Pair(24, 102), Pair(89, 140), Pair(0, 0),
    // PassedSafePush
    Pair(0, 0), Pair(3, 7), Pair(-2, 10), Pair(10, 11), Pair(-12, 28), Pair(9, 47), Pair(12, 86), Pair(0, 35),
    // PassedOwnKingDistance
    Pair(-1, 12), Pair(-19, 18), Pair(3, -4), Pair(-10, -14), Pair(5, -25), Pair(-2, -24), Pair(9, -36), Pair(-5, -12),
    // PassedEnemyKingDistance
    Pair(-10, -22), Pair(32, -8), Pair(29, -7), Pair(8, 20), Pair(-10, 36), Pair(-12, 40), Pair(-21, 48), Pair(-35, 32),
    // RookOpenFile
    Pair(39, -5),
    // RookHalfOpenFile
    Pair(17, -3),
    // RookOnSeventh
    Pair(13, 16),
    // KnightOutpost
    Pair(21, 11),
    // BishopOutpost
    Pair(22, 13),
    // MinorBehindPawn
    Pair(7, 8),
    // KingZoneAttack
    Pair(0, 0), Pair(6, -1), Pair(9, 2), Pair(9, -1), Pair(9, 10), Pair(0, 0),
    // SafeCheck
    Pair(0, 0), Pair(48, 0), Pair(13, 18), Pair(28, 12), Pair(22, 23), Pair(0, 0),
    // KingShelter
    Pair(-20, 3), Pair(12, 0), Pair(5, -1), Pair(-1, -1), Pair(-11, 5), Pair(-9, 27), Pair(2, 3), Pair(0, 0),
    Pair(-33, -3), Pair(14, -2), Pair(7, -9), Pair(-2, -7), Pair(-18, -8), Pair(-19, -6), Pair(0, 36), Pair(0, 0),
    // KingStorm
    Pair(-2, 2), Pair(5, 20), Pair(-18, 10), Pair(-10, 3), Pair(-5, 0), Pair(-1, 2), Pair(2, 2), Pair(0, 0),
    Pair(-5, -12), Pair(11, 29), Pair(-37, 29), Pair(-7, -6), Pair(-1, -16), Pair(1, -11), Pair(2, -11), Pair(0, 0),
    // ThreatByPawn
    Pair(48, 25),
    // ThreatByMinor
    Pair(0, 7), Pair(19, 20), Pair(36, 17), Pair(41, 19), Pair(45, 32), Pair(0, 0),
    // ThreatByRook
    Pair(-3, 20), Pair(9, 31), Pair(7, 30), Pair(0, 0), Pair(57, 46), Pair(0, 0),
    // Hanging
    Pair(17, 34),
    // Tempo
    Pair(22, 13),
};
// The groups above add up to 6 + 384 + 66 + 4 + 48 + 6 + 12 + 32 + 1 + 6 + 6 + 1 + 1 = 573 pairs,
// so this holds only while StrongWeightCount is 573. When that count changes, a pair must be added
// or removed here, or compilation stops. The check compares counts only: two groups swapped, or a
// pair moved from one group into its neighbour, still pass.
static_assert(std::size(Tuned) == StrongWeightCount, "one pair for every weight");

}  // namespace

// std::bit_cast copies the array's bytes into a StrongWeights at compile time. It compiles only
// when both types have the same size and are trivially copyable, and in a constant expression
// neither type may hold pointers, unions or references. Each member receives the pairs at its own
// byte offset. These match the labels above only while StrongWeights has no padding and declares
// its members in the array's order.
constexpr StrongWeights StrongParams = std::bit_cast<StrongWeights>(Tuned);
