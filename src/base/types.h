// Shared encodings: squares, colours, piece codes, bitboards, moves and scored moves.
#pragma once
#include <cstdint>

using Bitboard = uint64_t;
using Move = uint16_t;        // to: bits 0-5, from: bits 6-11, kind: bits 12-15; 0 = no move
using ScoredMove = uint32_t;  // low 16 bits: signed ordering score, high 16 bits: Move
using PieceCode = uint8_t;

// Square: 0 = a8, 7 = h8, 56 = a1, 63 = h1. In a Bitboard square s is bit 63 - s.
enum Square : int {
  A8, B8, C8, D8, E8, F8, G8, H8,
  A7, B7, C7, D7, E7, F7, G7, H7,
  A6, B6, C6, D6, E6, F6, G6, H6,
  A5, B5, C5, D5, E5, F5, G5, H5,
  A4, B4, C4, D4, E4, F4, G4, H4,
  A3, B3, C3, D3, E3, F3, G3, H3,
  A2, B2, C2, D2, E2, F2, G2, H2,
  A1, B1, C1, D1, E1, F1, G1, H1,
};
constexpr int NoKingSquare = 100;
constexpr int SquareCount = 64;
// The single bit of square s.
constexpr Bitboard SquareBit(int s) { return Bitboard(1) << (63 - s); }
// Every square of a file (0 = a) or a row (0 = rank 8).
constexpr Bitboard FileBits(int fileIndex) { return Bitboard(0x8080808080808080ULL) >> fileIndex; }
constexpr Bitboard RowBits(int row) { return Bitboard(0xff) << (56 - 8 * row); }
constexpr int FileOf(int s) { return s & 7; }
constexpr int RowOf(int s) { return s >> 3; }  // 0 = rank 8, 7 = rank 1
constexpr char FileLetter(int s) { return char('a' + (s & 7)); }
constexpr char RankDigit(int s) { return char('8' - (s >> 3)); }
constexpr int SquareOf(int fileIndex, int row) { return row * 8 + fileIndex; }
// The king's-move distance between two squares.
constexpr int SquareDistance(int a, int b) {
  const int dr = RowOf(a) > RowOf(b) ? RowOf(a) - RowOf(b) : RowOf(b) - RowOf(a);
  const int df = FileOf(a) > FileOf(b) ? FileOf(a) - FileOf(b) : FileOf(b) - FileOf(a);
  return dr > df ? dr : df;
}
// The dark squares (a1 is dark).
constexpr Bitboard DarkSquares = [] {
  Bitboard b = 0;
  for (int s = 0; s < 64; ++s)
    if ((RowOf(s) + FileOf(s)) & 1) b |= SquareBit(s);
  return b;
}();

enum Color : int { Black = 0, White = 1 };

// Piece codes: odd = white, even = black, below 3 = pawn.
enum : PieceCode {
  NoPiece = 0,
  WhitePawn = 1, BlackPawn = 2,
  WhiteKnight = 3, BlackKnight = 4,
  WhiteBishop = 5, BlackBishop = 6,
  WhiteRook = 7, BlackRook = 8,
  WhiteQueen = 9, BlackQueen = 10,
  WhiteKing = 11, BlackKing = 12,
};
constexpr int ColorOf(PieceCode p) { return p & 1; }
// The code of a piece kind (given by White's code) for colour color: Black's codes are one higher.
constexpr PieceCode CodeOf(PieceCode whiteCode, int color) { return PieceCode(whiteCode + 1 - color); }
constexpr PieceCode PawnOf(int color) { return color == White ? WhitePawn : BlackPawn; }
constexpr const char PieceLetters[] = ".PpNnBbRrQqKk";
// Tables by piece code have a row for every code from NoPiece to BlackKing.
constexpr int PieceCodeCount = 13;

// Centipawn values by piece code (ordering, exchange and evaluation).
constexpr int16_t PieceValue[13] = {0, 100, 100, 310, 310, 315, 315, 500, 500, 950, 950, 2000, 2000};
// Material in pawn units by piece code; kings count 0.
constexpr uint8_t PieceValueUnits[13] = {0, 1, 1, 3, 3, 3, 3, 5, 5, 9, 9, 0, 0};

// Castling-right flags.
enum : uint16_t {
  CastleWhiteShort = 1, CastleWhiteLong = 2, CastleBlackShort = 8, CastleBlackLong = 16,
};

// The castling right of each castling kind, by kind - KindBlackShortCastle.
constexpr uint16_t CastleRightOfIndex[4] = {CastleBlackShort, CastleWhiteShort, CastleBlackLong, CastleWhiteLong};

// Move kinds.
enum : int {
  KindQuiet = 0, KindCapture = 1, KindEnPassant = 2, KindResult = 3,
  KindPromoQueen = 4, KindPromoKnight = 5, KindPromoRook = 6, KindPromoBishop = 7,
  KindCapturePromoQueen = 8, KindCapturePromoKnight = 9, KindCapturePromoRook = 10,
  KindCapturePromoBishop = 11,
  KindBlackShortCastle = 12, KindWhiteShortCastle = 13, KindBlackLongCastle = 14,
  KindWhiteLongCastle = 15,
};

constexpr int MoveTo(Move m) { return m & 63; }
constexpr int MoveFrom(Move m) { return (m >> 6) & 63; }
constexpr int MoveKindOf(Move m) { return m >> 12; }
// A move's from and to squares together (its low 12 bits): the index of tables kept by move.
constexpr Move FromToMask = 0xfff;
constexpr int FromToCount = FromToMask + 1;
constexpr int FromToOf(Move m) { return m & FromToMask; }
constexpr Move MakeMoveWord(int from, int to, int kind) { return Move((kind << 12) | (from << 6) | to); }
constexpr bool IsPromotionKind(int kind) { return kind >= 4 && kind <= 11; }
// The capturing form of a promotion kind (KindPromoQueen .. KindPromoBishop).
constexpr int CapturePromotionOf(int kind) { return kind + (KindCapturePromoQueen - KindPromoQueen); }
// The row a pawn of color promotes on (rows count from rank 8).
constexpr int PromotionRow(int color) { return color == White ? RowOf(A8) : RowOf(A1); }
// Whether a pawn move to square s must promote: s is on the first or the last rank.
constexpr bool OnPromotionRank(int s) { return RowOf(s) == RowOf(A8) || RowOf(s) == RowOf(A1); }
constexpr bool IsCastleKind(int kind) { return kind >= 12; }

// Move classes. A capture takes a piece (en passant and capturing promotions included); a quiet
// move neither captures nor promotes (castling is quiet).
constexpr bool IsCaptureMove(Move m) {
  const int kind = MoveKindOf(m);
  return kind == KindCapture || kind == KindEnPassant || (kind >= KindCapturePromoQueen && kind <= KindCapturePromoBishop);
}
constexpr bool IsQuietMove(Move m) { return !IsCaptureMove(m) && !IsPromotionKind(MoveKindOf(m)); }
// A promotion to anything but a queen, capturing or not.
constexpr bool IsUnderPromotion(Move m) {
  const int kind = MoveKindOf(m);
  return IsPromotionKind(kind) && kind != KindPromoQueen && kind != KindCapturePromoQueen;
}
// The White piece a promotion kind makes, by kind & 3 (queen, knight, rook, bishop).
constexpr PieceCode PromotionPieceByKind[4] = {WhiteQueen, WhiteKnight, WhiteRook, WhiteBishop};
// The piece a promotion by side makes.
constexpr PieceCode PromotedPiece(int side, Move m) { return CodeOf(PromotionPieceByKind[MoveKindOf(m) & 3], side); }

// The four castling moves as whole words.
constexpr Move BlackShortCastle = 0xc106, WhiteShortCastle = 0xdf3e;
constexpr Move BlackLongCastle = 0xe102, WhiteLongCastle = 0xff3a;

// Result markers (kind 3) stored where a move would stand.
constexpr Move ResultMate = 0x3000, ResultStalemate = 0x3041, ResultRepetition = 0x3082,
               ResultFiftyMoves = 0x3186, ResultNoMaterial = 0x31c7;
constexpr Move NullMoveMarker = 0x3104;

// Scored move-list entries.
constexpr int ScoreOf(ScoredMove e) { return int16_t(e & 0xffff); }
constexpr Move MoveOf(ScoredMove e) { return Move(e >> 16); }
constexpr ScoredMove MakeScored(Move m, int score) { return (ScoredMove(m) << 16) | uint16_t(int16_t(score)); }

// Score scale of the search: centipawns for the side to move. A side mated at ply p scores
// p - MateScore; scores at MateThreshold and beyond, in either sign, are mate scores (a mate
// within MaxMatePly plies, the deepest path any search reaches), in both styles and in what the
// front ends show. NoScore
// starts a node's best score and marks an illegal move; no score lies below it, so stored
// scores are kept as score + ScoreOffset, never negative.
constexpr int NoScore = -8190;
constexpr int MateScore = 8100;
constexpr int MaxMatePly = 128;
constexpr int MateThreshold = MateScore - MaxMatePly;
constexpr int ScoreOffset = -NoScore;

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
