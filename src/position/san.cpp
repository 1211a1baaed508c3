// SAN, long coordinate and castling words read against the current position.
// Forgiving about notation (capture and check marks, '=' and annotation signs are dropped,
// captures are taken from the board), strict only where a piece must be chosen.
#include <cstring>
#include "base/tables.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "position/san.h"

namespace {

// The side to move's piece of a given white code (white codes are odd, black = white + 1).
int OwnCode(const Position& pos, int whiteCode) { return CodeOf(PieceCode(whiteCode), int(pos.SideToMove)); }
bool IsPawn(const Position& pos, int s) { return pos.Board[s] == WhitePawn || pos.Board[s] == BlackPawn; }

Move CastleIfAllowed(const Position& pos, bool kingSide) {
  const int index = (kingSide ? 0 : 2) + int(pos.SideToMove);
  return (pos.CastleRights & CastleRightOfIndex[index]) ? pos.Castles[index].Word : 0;
}

// One step back towards the mover's side.
int StepBack(const Position& pos, int to) { return pos.SideToMove == White ? to + 8 : to - 8; }

int PromotionKind(char letter) { return PromotionLetterKind(letter, true); }

int CapturePromotionKind(char letter) {
  const int kind = PromotionKind(letter);
  return kind ? CapturePromotionOf(kind) : 0;
}

Move ParseLongMove(Position& pos, const char* text) {
  // Read against the live board; Q, N, R and B name promotions in either case.
  const CoordinateContext live = {pos.Board, pos.Castles, pos.CastleRights, pos.EpSquare, true};
  return ParseCoordinateWord(text, live);
}

Move ResolveSanMove(Position& pos, const char* token, int to, Bitboard allowedFrom) {
  int kind = pos.Board[to] != NoPiece ? KindCapture : KindQuiet;
  Bitboard candidates;
  const char piece = token[0];
  switch (piece) {
    case 'N': candidates = pos.PieceBB[OwnCode(pos, WhiteKnight)] & KnightAttacks[to]; break;
    case 'B': candidates = pos.PieceBB[OwnCode(pos, WhiteBishop)] & BishopAttacksOf(pos, to); break;
    case 'R': candidates = pos.PieceBB[OwnCode(pos, WhiteRook)] & RookAttacksOf(pos, to); break;
    case 'Q': candidates = pos.PieceBB[OwnCode(pos, WhiteQueen)] & QueenAttacksOf(pos, to); break;
    case 'K': {
      const int king = pos.KingSquare[pos.SideToMove];
      if (king > 63) return 0;
      return MakeMoveWord(king, to, kind);
    }
    default:
      if (!IsFileLetter(piece)) return 0;
      // A pawn capture from the named file: the pawn stands diagonally behind the target, on
      // the squares an enemy pawn on the target would attack.
      candidates = pos.SideToMove == White ? pos.PieceBB[WhitePawn] & BlackPawnAttacks[to]
                                       : pos.PieceBB[BlackPawn] & WhitePawnAttacks[to];
      candidates &= FileBits(piece - 'a');
      kind = pos.Board[to] != NoPiece ? KindCapture : KindEnPassant;
      allowedFrom = ~Bitboard(0);
      break;
  }
  candidates &= allowedFrom;
  if (!candidates) return 0;
  if (!(candidates & (candidates - 1))) return MakeMoveWord(BitScan(candidates), to, kind);

  // Several pieces see the target: only one of them may be able to go there.
  Move found = 0;
  for (Bitboard rest = candidates; rest; rest &= rest - 1) {
    const Move move = MakeMoveWord(BitScan(rest), to, kind);
    if (!IsLegalMove(pos, move)) continue;
    if (found) return 0;
    found = move;
  }
  return found;
}

}  // namespace

Move ParseSan(Position& pos, const char* token) {
  char text[10];
  int length = 0;
  for (int i = 0; i < 9 && token[i]; ++i) {
    if (!std::strchr("x+#!?=-", token[i])) text[length++] = token[i];
  }
  text[length] = 0;

  switch (length) {
    case 2: {
      if (!std::strcmp(text, "00") || !std::strcmp(text, "OO")) return CastleIfAllowed(pos, true);
      const int to = SquareAt(text[0], text[1]);
      if (to < 0) return 0;
      int from = StepBack(pos, to);
      if (from < 0 || from > 63) return 0;
      if (!IsPawn(pos, from)) from = StepBack(pos, from);
      if (from < 0 || from > 63) return 0;
      return MakeMoveWord(from, to, KindQuiet);
    }
    case 3: {
      if (!std::strcmp(text, "000") || !std::strcmp(text, "OOO")) return CastleIfAllowed(pos, false);
      if (PromotionKind(text[2])) {
        const int to = SquareAt(text[0], text[1]);
        if (to < 0) return 0;
        const int from = StepBack(pos, to);
        if (from < 0 || from > 63) return 0;
        return MakeMoveWord(from, to, PromotionKind(text[2]));
      }
      const int to = SquareAt(text[1], text[2]);
      if (to < 0) return 0;
      return ResolveSanMove(pos, text, to, ~Bitboard(0));
    }
    case 4: {
      if (PromotionKind(text[3])) {
        // Capture with promotion: from-file, to-file, to-rank, piece letter.
        const int to = SquareAt(text[1], text[2]);
        if (to < 0 || !IsFileLetter(text[0])) return 0;
        const bool fromLeft = text[0] < text[1];
        const int from = pos.SideToMove == White ? (fromLeft ? to + 7 : to + 9)
                                             : (fromLeft ? to - 9 : to - 7);
        if (from < 0 || from > 63) return 0;
        const int kind = pos.Board[to] != NoPiece ? CapturePromotionKind(text[3]) : PromotionKind(text[3]);
        return MakeMoveWord(from, to, kind);
      }
      if (const Move move = ParseLongMove(pos, text)) return move;
      const int to = SquareAt(text[2], text[3]);
      if (to < 0) return 0;
      const char pieceAndTarget[4] = {text[0], text[2], text[3], 0};
      if (IsFileLetter(text[1])) return ResolveSanMove(pos, pieceAndTarget, to, FileBits(text[1] - 'a'));
      if (IsRankDigit(text[1])) return ResolveSanMove(pos, pieceAndTarget, to, RowBits('8' - text[1]));
      return 0;
    }
    case 5: {
      if (const Move move = ParseLongMove(pos, text + 1)) return move;
      return ParseLongMove(pos, text);
    }
    default:
      return 0;
  }
}
