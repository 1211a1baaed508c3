// The move-ordering scale: the signed 16-bit score every generated move carries, higher tried
// first. The generators and the static exchange score the moves; the search re-scores its hash
// move and killers on the same scale (search/classic_ordering.h). From the top down:
//   the hash move                        HashMoveScore
//   captures, queen promotions           CaptureBase + gain (a few thousand at most)
//   the killers of alpha-beta            just above PromisingFloor
//   castling                             ShortCastleScore, LongCastleScore
//   exchanges that break even            EvenExchangeBase + square gain
//   quiet moves                          QuietScore
//   losing exchanges, interpositions by pieces and under-promotions: below QuietScore
#pragma once
#include <cstdint>
#include "base/types.h"

// The search's hash move: above every generated score.
constexpr int HashMoveScore = 30000;

// A capture that wins material or trades evenly by value: CaptureBase plus the victim's value
// minus the capturer's, so the most valuable victim by the least valuable attacker goes first.
// A capture played out by the static exchange scores CaptureBase plus its gain.
constexpr int CaptureBase = -9500;
constexpr int PawnCaptureBase = CaptureBase - PieceValue[WhitePawn];
// En passant trades pawn for pawn.
constexpr int EnPassantScore = CaptureBase;
// A push to a queen ranks with a capture that wins almost a pawn; the captured piece's value
// adds to it for a capture that promotes.
constexpr int QueenPromotionScore = CaptureBase + 99;

// The lowest score of a promising move. The captures generator drops captures that score below
// it, and the alpha-beta and root searches pick the moves at or above it by score before
// ordering the rest by history.
constexpr int PromisingFloor = -10000;
// The killers of the alpha-beta and root searches: just above PromisingFloor, so after the
// promising captures and before everything else.
constexpr int Killer1Score = PromisingFloor + 2;
constexpr int Killer2Score = PromisingFloor + 1;
// Quiescence lifts its killers (captures there) by these instead.
constexpr int QuiesceKiller1Bonus = 1500;
constexpr int QuiesceKiller2Bonus = 1000;

// Castling goes before the other quiet moves, short before long.
constexpr int ShortCastleScore = -29000;
constexpr int LongCastleScore = -29500;

// Quiet moves. An interposition by a piece scores below by the piece's value (the cheaper
// blocker first).
constexpr int QuietScore = -30000;
// An exchange that breaks even: just above the quiet moves, plus the mover's square gain.
constexpr int EvenExchangeBase = QuietScore + 15;
// A losing exchange scores QuietScore minus what it loses (plus the square gain).
constexpr int LosingExchangeBase = QuietScore;
// Under-promotions: a push to one comes after the quiet moves, knight before rook before bishop;
// a capture that under-promotes adds the captured piece's value.
constexpr int KnightPromotionScore = QuietScore - 5;
constexpr int RookPromotionScore = QuietScore - 25;
constexpr int BishopPromotionScore = QuietScore - 50;
// A king capture onto a square the enemy guards: illegal, so last of all.
constexpr int GuardedKingCaptureScore = -32767;

// Material differences smaller than this count as even, both in the static exchange and in the
// generators' choice of the captures it has to play out.
constexpr int ExchangeMargin = 50;

// Phase-two ordering keys add HistoryKeyOffset + score to a move's history counter: the offset
// lifts every 16-bit score above zero so that the key stays unsigned.
constexpr int HistoryKeyOffset = 33000;
static_assert(HistoryKeyOffset + INT16_MIN > 0);
