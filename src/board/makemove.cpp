// Making and taking back moves. Every update is a table read and an exclusive-or, OR or
// assignment; taking back copies the saved occupancies, keys and rights from the record.
#include "board/makemove.h"
#include <cstddef>
#include <cstdlib>
#include "base/tables.h"
#include "board/invariants.h"

namespace {

// The fields of a move word, as plain unsigned numbers: to in bits 0-5, from in bits 6-11,
// the kind from bit 12 on.
constexpr unsigned SquareField = 63;
constexpr int FromShift = 6;
constexpr int KindShift = 12;
// Words from FirstCaptureWord on are no quiet moves; from FirstSpecialWord on, no plain captures.
constexpr unsigned FirstCaptureWord = unsigned(KindCapture) << KindShift;
constexpr unsigned FirstSpecialWord = unsigned(KindEnPassant) << KindShift;

// Squares one row apart differ by RowStep. The from and to squares of a pawn's double step
// (rows 6 and 4, or 1 and 3, same file) differ in bit 4 alone.
constexpr int RowStep = 8;
constexpr std::size_t DoubleStepXor = 16;

inline uint32_t Low32(uint64_t key) { return uint32_t(key); }

// Clears the rights in mask that are still set, toggling their keys.
inline void ClearRights(Position& pos, uint16_t mask) {
  const uint16_t lost = pos.CastleRights & mask;
  pos.CastleRights ^= lost;
  pos.HashKey ^= CastleRightsKey[lost];
}

// A quiet move of any piece, the en-passant key of the position before already taken out of
// key, which stays in a register for the caller to write once. A pawn move resets the new
// history entry's fifty-move counter.
inline void QuietMove(Position& pos, std::size_t from, std::size_t to, int side, uint64_t& key, UndoRecord& undo) {
  const PieceCode p = pos.Board[from];
  const Bitboard ft = SquareMask[from] | SquareMask[to];
  pos.Board[to] = p;
  pos.Board[from] = NoPiece;
  pos.Occupied ^= ft;
  pos.ColorBB[side] ^= ft;
  pos.OccupiedRot90 ^= RotMask90[from] | RotMask90[to];
  pos.OccupiedA1H8 ^= RotMaskA1H8[from] | RotMaskA1H8[to];
  pos.OccupiedA8H1 ^= RotMaskA8H1[from] | RotMaskA8H1[to];
  const uint64_t keys = ZobristKeys[p][from] ^ ZobristKeys[p][to];
  key ^= keys;
  if (p <= BlackPawn) {
    const Bitboard pawns = pos.PieceBB[p];
    pos.PieceBB[p] = pawns ^ ft;
    uint32_t pawnKey = pos.PawnHashKey ^ Low32(keys);
    if ((from ^ to) == DoubleStepXor) {  // a double step (the only pawn move with this difference)
      const std::size_t ep = (from + to) >> 1;
      pos.EpSquare = uint8_t(ep);
      key ^= ZobristKeys[EpKeyRow][ep];
      pawnKey ^= Low32(ZobristKeys[EpKeyRow][ep]);
    }
    pos.PawnHashKey = pawnKey;
    undo.MoverBB = pawns;
    pos.HistoryPtr->Reversible = 0;
    return;
  }
  if (p >= WhiteKing) {
    pos.KingSquare[side] = uint8_t(to);
    const uint16_t lost = pos.CastleRights & ColorRights[side];
    pos.CastleRights ^= lost;
    key ^= CastleRightsKey[lost];
    return;
  }
  const Bitboard pieces = pos.PieceBB[p];
  pos.PieceBB[p] = pieces ^ ft;
  if (p >= WhiteRook && p <= BlackRook) {
    const uint16_t lost = pos.CastleRights & pos.RightsAt[from] & ColorRights[side];
    pos.CastleRights ^= lost;
    key ^= CastleRightsKey[lost];
  }
  undo.MoverBB = pieces;
}

[[gnu::noinline]] void MakeEnPassant(Position& pos, int from, int to, int side, UndoRecord& undo) {
  const int opponent = side ^ 1;
  const PieceCode p = pos.Board[from];
  const int c = side == White ? to + RowStep : to - RowStep;  // the captured pawn
  const PieceCode q = pos.Board[c];
  undo.MoverBB = pos.PieceBB[p];
  undo.Captured = q;
  pos.Board[to] = p;
  pos.Board[from] = NoPiece;
  pos.Board[c] = NoPiece;
  --pos.MaterialPhase;
  --pos.PawnCount[opponent];
  const uint64_t keys = ZobristKeys[q][c] ^ ZobristKeys[p][to] ^ ZobristKeys[p][from];
  pos.HashKey ^= keys;
  pos.PawnHashKey ^= Low32(keys);
  pos.PieceBB[q] &= ~SquareMask[c];
  pos.ColorBB[opponent] &= ~SquareMask[c];
  const Bitboard ft = SquareMask[from] | SquareMask[to];
  pos.PieceBB[p] ^= ft;
  pos.ColorBB[side] ^= ft;
  pos.Occupied = pos.ColorBB[Black] | pos.ColorBB[White];
  pos.OccupiedRot90 ^= RotMask90[from] ^ EpRotMask90[to];
  pos.OccupiedA1H8 ^= RotMaskA1H8[from] ^ EpRotMaskA1H8[to];
  pos.OccupiedA8H1 ^= RotMaskA8H1[from] ^ EpRotMaskA8H1[to];
}

[[gnu::noinline]] void MakePromotion(Position& pos, int from, int to, int kind, int side, UndoRecord& undo) {
  const int opponent = side ^ 1;
  const PieceCode n = PieceCode(PromotionPieceByKind[kind & 3] + opponent);
  const PieceCode pawn = PawnOf(side);
  const int gain = PieceValueUnits[n];
  if (kind < KindCapturePromoQueen) {
    const int8_t change = int8_t(gain - 1);
    undo.MaterialChange = change;
    pos.MaterialPhase = uint16_t(pos.MaterialPhase + change);
    pos.OccupiedRot90 |= RotMask90[to];
    pos.OccupiedA1H8 |= RotMaskA1H8[to];
    pos.OccupiedA8H1 |= RotMaskA8H1[to];
    pos.PieceMaterial[side] = uint8_t(pos.PieceMaterial[side] + gain);
  } else {
    const PieceCode c = pos.Board[to];
    undo.Captured = c;
    ClearRights(pos, pos.RightsAt[to]);
    pos.PieceMaterial[side] = uint8_t(pos.PieceMaterial[side] + gain);
    pos.PieceMaterial[opponent] = uint8_t(pos.PieceMaterial[opponent] - PieceValueUnits[c]);
    const int8_t change = int8_t(gain - 1 - PieceValueUnits[c]);
    undo.MaterialChange = change;
    pos.MaterialPhase = uint16_t(pos.MaterialPhase + change);
    pos.PieceBB[c] &= ~SquareMask[to];
    pos.ColorBB[opponent] &= ~SquareMask[to];
    pos.HashKey ^= ZobristKeys[c][to];
  }
  pos.OccupiedRot90 ^= RotMask90[from];
  pos.OccupiedA1H8 ^= RotMaskA1H8[from];
  pos.OccupiedA8H1 ^= RotMaskA8H1[from];
  undo.MoverBB = pos.PieceBB[pawn];
  pos.Board[from] = NoPiece;
  pos.Board[to] = n;
  pos.PawnHashKey ^= Low32(ZobristKeys[pawn][from]);
  pos.HashKey ^= ZobristKeys[n][to] ^ ZobristKeys[pawn][from];
  --pos.PawnCount[side];
  pos.PieceBB[n] |= SquareMask[to];
  pos.PieceBB[pawn] &= ~SquareMask[from];
  pos.ColorBB[side] ^= SquareMask[from] | SquareMask[to];
  pos.Occupied = pos.ColorBB[Black] | pos.ColorBB[White];
}

// Castling with the position's geometry: the squares may coincide in Chess960 (a king or rook
// already on its target, a king and rook changing places), so the board is emptied before it is
// filled and every bitboard changes by exclusive-or.
[[gnu::noinline]] void MakeCastle(Position& pos, int kind, int side) {
  if (kind == KindResult) std::abort();  // a result marker is not a move: a programming error
  const CastleGeometry& cg = pos.Castles[kind - KindBlackShortCastle];
  const PieceCode king = side == White ? WhiteKing : BlackKing;
  const PieceCode rook = side == White ? WhiteRook : BlackRook;
  ClearRights(pos, ColorRights[side]);
  pos.KingSquare[side] = cg.KingTo;
  pos.HashKey ^= cg.PieceKeys;
  pos.Board[cg.KingFrom] = NoPiece;
  pos.Board[cg.RookFrom] = NoPiece;
  pos.Board[cg.KingTo] = king;
  pos.Board[cg.RookTo] = rook;
  pos.PieceBB[rook] ^= SquareMask[cg.RookFrom] ^ SquareMask[cg.RookTo];
  pos.ColorBB[side] ^= cg.Toggle;
  pos.Occupied ^= cg.Toggle;
  pos.OccupiedRot90 ^= cg.ToggleRot90;
  pos.OccupiedA1H8 ^= cg.ToggleA1H8;
  pos.OccupiedA8H1 ^= cg.ToggleA8H1;
}

[[gnu::noinline]] void UnmakeSpecial(Position& pos, int from, int to, int kind, int side, const UndoRecord& undo) {
  const int opponent = side ^ 1;
  switch (kind) {
    case KindEnPassant: {
      const PieceCode p = pos.Board[to];
      const int c = side == White ? to + RowStep : to - RowStep;
      pos.Board[from] = p;
      pos.Board[to] = NoPiece;
      ++pos.MaterialPhase;
      ++pos.PawnCount[opponent];
      pos.Board[c] = undo.Captured;
      pos.ColorBB[opponent] |= SquareMask[c];
      pos.PieceBB[undo.Captured] |= SquareMask[c];
      pos.PieceBB[p] = undo.MoverBB;
      break;
    }

    case KindPromoQueen: case KindPromoKnight: case KindPromoRook: case KindPromoBishop: {
      pos.PieceMaterial[side] = uint8_t(pos.PieceMaterial[side] - (undo.MaterialChange + 1));
      pos.MaterialPhase = uint16_t(pos.MaterialPhase - undo.MaterialChange);
      const PieceCode pawn = PawnOf(side);
      pos.Board[from] = pawn;
      pos.PieceBB[pawn] = undo.MoverBB;
      pos.PieceBB[pos.Board[to]] &= ~SquareMask[to];
      pos.Board[to] = NoPiece;
      ++pos.PawnCount[side];
      break;
    }

    case KindCapturePromoQueen: case KindCapturePromoKnight: case KindCapturePromoRook:
    case KindCapturePromoBishop: {
      const PieceCode c = undo.Captured;
      const PieceCode n = pos.Board[to];
      const PieceCode pawn = PawnOf(side);
      pos.CastleRights = undo.SavedCastleRights;
      pos.MaterialPhase = uint16_t(pos.MaterialPhase - undo.MaterialChange);
      ++pos.PawnCount[side];
      pos.Board[from] = pawn;
      pos.PieceBB[pawn] = undo.MoverBB;
      pos.PieceBB[c] |= SquareMask[to];
      pos.ColorBB[opponent] |= SquareMask[to];
      pos.PieceBB[n] &= ~SquareMask[to];
      pos.PieceMaterial[side] = uint8_t(pos.PieceMaterial[side] - PieceValueUnits[n]);
      pos.PieceMaterial[opponent] = uint8_t(pos.PieceMaterial[opponent] + PieceValueUnits[c]);
      pos.Board[to] = c;
      break;
    }

    case KindResult:
      std::abort();

    default: {  // castling
      const CastleGeometry& cg = pos.Castles[kind - KindBlackShortCastle];
      const PieceCode rook = side == White ? WhiteRook : BlackRook;
      pos.CastleRights = undo.SavedCastleRights;
      pos.KingSquare[side] = cg.KingFrom;
      pos.Board[cg.KingTo] = NoPiece;
      pos.Board[cg.RookTo] = NoPiece;
      pos.Board[cg.KingFrom] = side == White ? WhiteKing : BlackKing;
      pos.Board[cg.RookFrom] = rook;
      pos.PieceBB[rook] ^= SquareMask[cg.RookFrom] ^ SquareMask[cg.RookTo];
      break;
    }
  }
}

}  // namespace

namespace {

// A capture by any piece; the side has already been flipped, and key is HashKey without the
// en-passant key of the position before. The keys stay in registers, and the rights lost by the
// mover and by the victim's corner are cleared together.
[[gnu::noinline]] void MakeCapture(Position& pos, unsigned word, int side, uint64_t key, UndoRecord& undo, HistoryEntry* entry) {
  const std::size_t to = word & SquareField, from = (word >> FromShift) & SquareField;
  const int opponent = side ^ 1;
  const PieceCode p = pos.Board[from];
  const PieceCode c = pos.Board[to];
  const Bitboard fromMask = SquareMask[from], toMask = SquareMask[to];
  const Bitboard ft = fromMask | toMask;
  const uint64_t victimKey = ZobristKeys[c][to];
  const uint64_t moverKeys = ZobristKeys[p][from] ^ ZobristKeys[p][to];
  const int8_t change = int8_t(-PieceValueUnits[c]);
  key ^= victimKey ^ moverKeys;
  uint32_t pawnKey = pos.PawnHashKey;
  pos.MaterialPhase = uint16_t(pos.MaterialPhase + change);
  pos.PieceBB[c] &= ~toMask;
  pos.ColorBB[opponent] &= ~toMask;
  pos.ColorBB[side] ^= ft;
  pos.Occupied ^= fromMask;
  pos.OccupiedRot90 ^= RotMask90[from];
  pos.OccupiedA1H8 ^= RotMaskA1H8[from];
  pos.OccupiedA8H1 ^= RotMaskA8H1[from];
  pos.Board[to] = p;
  pos.Board[from] = NoPiece;
  if (c <= BlackPawn) {
    --pos.PawnCount[opponent];
    pawnKey ^= Low32(victimKey);
  } else {
    pos.PieceMaterial[opponent] = uint8_t(pos.PieceMaterial[opponent] + change);
  }
  uint16_t rights = pos.RightsAt[to];
  if (p >= WhiteKing) {
    pos.KingSquare[side] = uint8_t(to);
    rights |= ColorRights[side];
  } else {
    const Bitboard pieces = pos.PieceBB[p];
    pos.PieceBB[p] = pieces ^ ft;
    undo.MoverBB = pieces;
    if (p <= BlackPawn) pawnKey ^= Low32(moverKeys);
    else if (p >= WhiteRook && p <= BlackRook) rights |= pos.RightsAt[from] & ColorRights[side];
  }
  const uint16_t lost = pos.CastleRights & rights;
  pos.CastleRights ^= lost;
  key ^= CastleRightsKey[lost];
  pos.HashKey = key;
  pos.PawnHashKey = pawnKey;
  undo.Captured = c;
  undo.MaterialChange = change;
  entry->Reversible = 0;
  entry->Key = key;
}

// En passant, promotions and castling; the side has already been flipped.
[[gnu::noinline]] void MakeOtherKinds(Position& pos, Move move, UndoRecord& undo, HistoryEntry* entry, int side) {
  const unsigned word = move;
  const int to = int(word & SquareField), from = int((word >> FromShift) & SquareField);
  const int kind = int(word >> KindShift);
  if (kind == KindEnPassant) {
    MakeEnPassant(pos, from, to, side, undo);
  } else if (kind < KindBlackShortCastle && kind != KindResult) {
    MakePromotion(pos, from, to, kind, side, undo);
  } else {
    MakeCastle(pos, kind, side);
  }
  entry->Reversible = 0;
  entry->Key = pos.HashKey;
}

// What every move does first: the history entry of the position left, the en-passant key
// taken out, the side flipped. The key without the en-passant key is returned for the caller
// to finish in a register.
struct MoveStart {
  HistoryEntry* Entry;  // the new position's entry
  uint64_t Key;
  int Side;  // the mover
  uint16_t QuietCounter;
};
inline MoveStart BeginMove(Position& pos, Move move) {
  MoveStart m;
  HistoryEntry* entry = pos.HistoryPtr;
  entry->LastMove = move;
  m.QuietCounter = uint16_t(entry->Reversible + 1);
  m.Entry = ++entry;
  pos.HistoryPtr = entry;
  m.Key = pos.HashKey;
  if (pos.EpSquare) {
    m.Key ^= ZobristKeys[EpKeyRow][pos.EpSquare];
    pos.PawnHashKey ^= Low32(ZobristKeys[EpKeyRow][pos.EpSquare]);
    pos.EpSquare = 0;
  }
  m.Side = int(pos.SideToMove);
  pos.SideToMove = uint32_t(m.Side ^ 1);
  return m;
}

// Every kind but the quiet move.
[[gnu::noinline]] void MakeNonQuiet(Position& pos, unsigned word, UndoRecord& undo) {
  const MoveStart start = BeginMove(pos, Move(word));
  if (word < FirstSpecialWord) {
    MakeCapture(pos, word, start.Side, start.Key, undo, start.Entry);
  } else {
    pos.HashKey = start.Key;
    MakeOtherKinds(pos, Move(word), undo, start.Entry, start.Side);
  }
}

}  // namespace

void MakeMove(Position& pos, Move move, UndoRecord& undo) {
  const unsigned word = move;  // squares as plain unsigned indices: no 16-bit arithmetic
  if (word >= FirstCaptureWord) {  // every kind but the quiet move, out of line
    MakeNonQuiet(pos, word, undo);
    CHECK_POSITION(pos);
    return;
  }
  // Few values stay live across the quiet move (the entry is read back, the counter written
  // first), so the hot path needs no saved registers.
  const MoveStart start = BeginMove(pos, move);
  start.Entry->Reversible = start.QuietCounter;
  uint64_t key = start.Key;
  QuietMove(pos, (word >> FromShift) & SquareField, word & SquareField, start.Side, key, undo);
  pos.HashKey = key;
  pos.HistoryPtr->Key = key;
  CHECK_POSITION(pos);
}

void UnmakeMove(Position& pos, Move move, const UndoRecord& undo) {
  const int side = int(pos.SideToMove ^ 1), opponent = side ^ 1;
  pos.SideToMove = uint32_t(side);
  pos.Occupied = undo.SavedOccupied;
  pos.OccupiedRot90 = undo.SavedRot90;
  pos.OccupiedA1H8 = undo.SavedA1H8;
  pos.OccupiedA8H1 = undo.SavedA8H1;
  pos.ColorBB[side] = undo.SavedOwnPieces;
  pos.EpSquare = undo.SavedEpSquare;
  pos.HashKey = undo.SavedHashKey;
  pos.PawnHashKey = undo.SavedPawnHashKey;
  --pos.HistoryPtr;

  const unsigned word = move;  // squares as plain unsigned indices: no 16-bit arithmetic
  const std::size_t to = word & SquareField, from = (word >> FromShift) & SquareField;
  const int kind = int(word >> KindShift);
  if (kind > KindCapture) {
    UnmakeSpecial(pos, int(from), int(to), kind, side, undo);
    CHECK_POSITION(pos);
    return;
  }
  pos.CastleRights = undo.SavedCastleRights;
  const PieceCode p = pos.Board[to];
  if (p >= WhiteKing) pos.KingSquare[side] = uint8_t(from);
  else pos.PieceBB[p] = undo.MoverBB;
  pos.Board[from] = p;
  pos.Board[to] = NoPiece;
  if (kind == KindCapture) {
    const PieceCode c = undo.Captured;
    pos.MaterialPhase = uint16_t(pos.MaterialPhase - undo.MaterialChange);
    if (c <= BlackPawn) ++pos.PawnCount[opponent];
    else pos.PieceMaterial[opponent] = uint8_t(pos.PieceMaterial[opponent] - undo.MaterialChange);
    pos.PieceBB[c] |= SquareMask[to];
    pos.ColorBB[opponent] |= SquareMask[to];
    pos.Board[to] = c;
  }
  CHECK_POSITION(pos);
}
