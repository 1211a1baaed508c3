// The position's consistency check, for the tests and debug builds.
#include "board/invariants.h"

#include "base/tables.h"

bool PositionInvariantsHold(const Position& pos) {
  Bitboard pieceBB[11] = {};
  Bitboard colorBB[2] = {};
  int kingSquare[2] = {NoKingSquare, NoKingSquare};
  int phase = 0, material[2] = {0, 0}, pawns[2] = {0, 0};
  uint64_t key = 0;
  uint32_t pawnKey = 0;
  for (int s = 0; s < 64; ++s) {
    const PieceCode code = pos.Board[s];
    if (code == NoPiece) continue;
    // Empty squares are skipped; any code above BlackKing makes the check fail.
    if (code > BlackKing) return false;
    const int color = ColorOf(code);
    // Square s is bit 63 - s, the layout BitScan reads back.
    const Bitboard bit = Bitboard(1) << (63 - s);
    colorBB[color] |= bit;
    key ^= ZobristKeys[code][s];
    // Kings enter the colour sets and key but get no piece set, phase or material; a second king
    // of one colour fails.
    if (code >= WhiteKing) {
      if (kingSquare[color] != NoKingSquare) return false;
      kingSquare[color] = s;
      continue;
    }
    pieceBB[code] |= bit;
    // Phase counts every non-king piece, pawns included, while material counts only non-pawns.
    phase += PieceValueUnits[code];
    if (code <= BlackPawn) {
      ++pawns[color];
      pawnKey ^= uint32_t(ZobristKeys[code][s]);
    } else {
      material[color] += PieceValueUnits[code];
    }
  }
  // EpSquare 0 means no en-passant square, so no key is added.
  if (pos.EpSquare) {
    key ^= ZobristKeys[EpKeyRow][pos.EpSquare];
    pawnKey ^= uint32_t(ZobristKeys[EpKeyRow][pos.EpSquare]);
  }
  key ^= CastleRightsKey[pos.CastleRights & 31];

  // Only pawn through queen sets are compared here; kings are checked by their squares below.
  for (int code = WhitePawn; code <= BlackQueen; ++code)
    if (pieceBB[code] != pos.PieceBB[code]) return false;
  const Bitboard occupied = colorBB[0] | colorBB[1];
  return colorBB[0] == pos.ColorBB[0] && colorBB[1] == pos.ColorBB[1] && occupied == pos.Occupied &&
         Rotate90(occupied) == pos.OccupiedRot90 && RotateA1H8(occupied) == pos.OccupiedA1H8 &&
         RotateA8H1(occupied) == pos.OccupiedA8H1 && kingSquare[0] == pos.KingSquare[0] &&
         kingSquare[1] == pos.KingSquare[1] && phase == pos.MaterialPhase &&
         material[0] == pos.PieceMaterial[0] && material[1] == pos.PieceMaterial[1] &&
         pawns[0] == pos.PawnCount[0] && pawns[1] == pos.PawnCount[1] &&
         (key ^ pos.SetupKeyOffset) == pos.HashKey && (pawnKey ^ pos.SetupPawnKeyOffset) == pos.PawnHashKey &&
         pos.HistoryPtr->Key == pos.HashKey;
}
