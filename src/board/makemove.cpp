// Making and taking back moves. Every update is a table read and an exclusive-or, OR or
// assignment; taking back copies the saved occupancies, keys and rights from the record.
#include "board/makemove.h"
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include "base/tables.h"

namespace {

// The fields of a move word, as plain unsigned numbers: to in bits 0-5, from in bits 6-11,
// the kind from bit 12 on.
constexpr unsigned SquareField = 63;
constexpr int FromShift = 6;
constexpr int KindShift = 12;
// Words from FirstCaptureWord on are no quiet moves; from FirstSpecialWord on, no plain captures.
constexpr unsigned FirstCaptureWord = unsigned(KindCapture) << KindShift;
constexpr unsigned FirstSpecialWord = unsigned(KindEnPassant) << KindShift;

// Row 0 of the hash keys holds the en-passant keys, by en-passant square.
constexpr int EpKeyRow = 0;
// Squares one row apart differ by RowStep. The from and to squares of a pawn's double step
// (rows 6 and 4, or 1 and 3, same file) differ in bit 4 alone.
constexpr int RowStep = 8;
constexpr std::size_t DoubleStepXor = 16;

// Castling by kind - KindBlackShortCastle: black short, white short, black long, white long.
struct CastleSquares {
  int kingFrom, kingTo, rookFrom, rookTo;
};
constexpr CastleSquares Castles[4] = {{E8, G8, H8, F8}, {E1, G1, H1, F1}, {E8, C8, A8, D8}, {E1, C1, A1, D1}};

// The four squares a castling move toggles, in each layout.
struct CastleMasks {
  Bitboard normal, rot90, a1h8, a8h1;
};
constexpr CastleMasks MakeCastleMasks(const CastleSquares& c) {
  CastleMasks m{};
  for (int s : {c.kingFrom, c.kingTo, c.rookFrom, c.rookTo}) {
    m.normal |= SquareBit(s);
    m.rot90 |= Bitboard(1) << Rot90Bit(s);
    m.a1h8 |= Bitboard(1) << RotA1H8Bit(s);
    m.a8h1 |= Bitboard(1) << RotA8H1Bit(s);
  }
  return m;
}
constexpr CastleMasks CastleMaskOf[4] = {MakeCastleMasks(Castles[0]), MakeCastleMasks(Castles[1]),
                                         MakeCastleMasks(Castles[2]), MakeCastleMasks(Castles[3])};

// Promoted piece by kind & 3 for White; Black's code is one higher.
constexpr PieceCode PromotedWhite[4] = {WhiteQueen, WhiteKnight, WhiteRook, WhiteBishop};

inline uint32_t Low32(uint64_t key) { return uint32_t(key); }

// Clears the rights in mask that are still set, toggling their keys.
inline void ClearRights(uint16_t mask) {
  const uint16_t lost = CastleRights & mask;
  CastleRights ^= lost;
  HashKey ^= CastleRightsKey[lost];
}

// A quiet move of any piece, the en-passant key of the position before already taken out of
// key, which stays in a register for the caller to write once. A pawn move resets the new
// history entry's fifty-move counter.
inline void QuietMove(std::size_t from, std::size_t to, int side, uint64_t& key, UndoRecord& undo) {
  const PieceCode p = Board[from];
  const Bitboard ft = SquareMask[from] | SquareMask[to];
  Board[to] = p;
  Board[from] = NoPiece;
  Occupied ^= ft;
  ColorBB[side] ^= ft;
  OccupiedRot90 ^= RotMask90[from] | RotMask90[to];
  OccupiedA1H8 ^= RotMaskA1H8[from] | RotMaskA1H8[to];
  OccupiedA8H1 ^= RotMaskA8H1[from] | RotMaskA8H1[to];
  const uint64_t keys = ZobristKeys[p][from] ^ ZobristKeys[p][to];
  key ^= keys;
  if (p <= BlackPawn) {
    const Bitboard pawns = PieceBB[p];
    PieceBB[p] = pawns ^ ft;
    uint32_t pawnKey = PawnHashKey ^ Low32(keys);
    if ((from ^ to) == DoubleStepXor) {  // a double step (the only pawn move with this difference)
      const std::size_t ep = (from + to) >> 1;
      EpSquare = uint8_t(ep);
      key ^= ZobristKeys[EpKeyRow][ep];
      pawnKey ^= Low32(ZobristKeys[EpKeyRow][ep]);
    }
    PawnHashKey = pawnKey;
    undo.MoverBB = pawns;
    HistoryPtr->Reversible = 0;
    return;
  }
  if (p >= WhiteKing) {
    KingSquare[side] = uint8_t(to);
    const uint16_t lost = CastleRights & ColorRights[side];
    CastleRights ^= lost;
    key ^= CastleRightsKey[lost];
    return;
  }
  const Bitboard pieces = PieceBB[p];
  PieceBB[p] = pieces ^ ft;
  if (p >= WhiteRook && p <= BlackRook) {
    const uint16_t lost = CastleRights & CornerRights[from] & ColorRights[side];
    CastleRights ^= lost;
    key ^= CastleRightsKey[lost];
  }
  undo.MoverBB = pieces;
}

[[gnu::noinline]] void MakeEnPassant(int from, int to, int side, UndoRecord& undo) {
  const int opponent = side ^ 1;
  const PieceCode p = Board[from];
  const int c = side == White ? to + RowStep : to - RowStep;  // the captured pawn
  const PieceCode q = Board[c];
  undo.MoverBB = PieceBB[p];
  undo.Captured = q;
  Board[to] = p;
  Board[from] = NoPiece;
  Board[c] = NoPiece;
  --MaterialPhase;
  --PawnCount[opponent];
  const uint64_t keys = ZobristKeys[q][c] ^ ZobristKeys[p][to] ^ ZobristKeys[p][from];
  HashKey ^= keys;
  PawnHashKey ^= Low32(keys);
  PieceBB[q] &= ~SquareMask[c];
  ColorBB[opponent] &= ~SquareMask[c];
  const Bitboard ft = SquareMask[from] | SquareMask[to];
  PieceBB[p] ^= ft;
  ColorBB[side] ^= ft;
  Occupied = ColorBB[Black] | ColorBB[White];
  OccupiedRot90 ^= RotMask90[from] ^ EpRotMask90[to];
  OccupiedA1H8 ^= RotMaskA1H8[from] ^ EpRotMaskA1H8[to];
  OccupiedA8H1 ^= RotMaskA8H1[from] ^ EpRotMaskA8H1[to];
}

[[gnu::noinline]] void MakePromotion(int from, int to, int kind, int side, UndoRecord& undo) {
  const int opponent = side ^ 1;
  const PieceCode n = PieceCode(PromotedWhite[kind & 3] + opponent);
  const PieceCode pawn = PawnOf(side);
  const int gain = PieceValueUnits[n];
  if (kind < KindCapturePromoQueen) {
    const int8_t change = int8_t(gain - 1);
    undo.MaterialChange = change;
    MaterialPhase = uint16_t(MaterialPhase + change);
    OccupiedRot90 |= RotMask90[to];
    OccupiedA1H8 |= RotMaskA1H8[to];
    OccupiedA8H1 |= RotMaskA8H1[to];
    PieceMaterial[side] = uint8_t(PieceMaterial[side] + gain);
  } else {
    const PieceCode c = Board[to];
    undo.Captured = c;
    ClearRights(CornerRights[to]);
    PieceMaterial[side] = uint8_t(PieceMaterial[side] + gain);
    PieceMaterial[opponent] = uint8_t(PieceMaterial[opponent] - PieceValueUnits[c]);
    const int8_t change = int8_t(gain - 1 - PieceValueUnits[c]);
    undo.MaterialChange = change;
    MaterialPhase = uint16_t(MaterialPhase + change);
    PieceBB[c] &= ~SquareMask[to];
    ColorBB[opponent] &= ~SquareMask[to];
    HashKey ^= ZobristKeys[c][to];
  }
  OccupiedRot90 ^= RotMask90[from];
  OccupiedA1H8 ^= RotMaskA1H8[from];
  OccupiedA8H1 ^= RotMaskA8H1[from];
  undo.MoverBB = PieceBB[pawn];
  Board[from] = NoPiece;
  Board[to] = n;
  PawnHashKey ^= Low32(ZobristKeys[pawn][from]);
  HashKey ^= ZobristKeys[n][to] ^ ZobristKeys[pawn][from];
  --PawnCount[side];
  PieceBB[n] |= SquareMask[to];
  PieceBB[pawn] &= ~SquareMask[from];
  ColorBB[side] ^= SquareMask[from] | SquareMask[to];
  Occupied = ColorBB[Black] | ColorBB[White];
}

[[gnu::noinline]] void MakeCastle(int kind, int side) {
  if (kind == KindResult) std::abort();  // a result marker is not a move: a programming error
  const CastleSquares& cs = Castles[kind - KindBlackShortCastle];
  const CastleMasks& cm = CastleMaskOf[kind - KindBlackShortCastle];
  const PieceCode king = side == White ? WhiteKing : BlackKing;
  const PieceCode rook = side == White ? WhiteRook : BlackRook;
  ClearRights(ColorRights[side]);
  KingSquare[side] = uint8_t(cs.kingTo);
  HashKey ^= ZobristKeys[king][cs.kingFrom] ^ ZobristKeys[king][cs.kingTo] ^
             ZobristKeys[rook][cs.rookFrom] ^ ZobristKeys[rook][cs.rookTo];
  Board[cs.kingFrom] = NoPiece;
  Board[cs.rookFrom] = NoPiece;
  Board[cs.kingTo] = king;
  Board[cs.rookTo] = rook;
  PieceBB[rook] ^= SquareMask[cs.rookFrom] | SquareMask[cs.rookTo];
  ColorBB[side] ^= cm.normal;
  Occupied ^= cm.normal;
  OccupiedRot90 ^= cm.rot90;
  OccupiedA1H8 ^= cm.a1h8;
  OccupiedA8H1 ^= cm.a8h1;
}

[[gnu::noinline]] void UnmakeSpecial(int from, int to, int kind, int side, const UndoRecord& undo) {
  const int opponent = side ^ 1;
  switch (kind) {
    case KindEnPassant: {
      const PieceCode p = Board[to];
      const int c = side == White ? to + RowStep : to - RowStep;
      Board[from] = p;
      Board[to] = NoPiece;
      ++MaterialPhase;
      ++PawnCount[opponent];
      Board[c] = undo.Captured;
      ColorBB[opponent] |= SquareMask[c];
      PieceBB[undo.Captured] |= SquareMask[c];
      PieceBB[p] = undo.MoverBB;
      break;
    }

    case KindPromoQueen: case KindPromoKnight: case KindPromoRook: case KindPromoBishop: {
      PieceMaterial[side] = uint8_t(PieceMaterial[side] - (undo.MaterialChange + 1));
      MaterialPhase = uint16_t(MaterialPhase - undo.MaterialChange);
      const PieceCode pawn = PawnOf(side);
      Board[from] = pawn;
      PieceBB[pawn] = undo.MoverBB;
      PieceBB[Board[to]] &= ~SquareMask[to];
      Board[to] = NoPiece;
      ++PawnCount[side];
      break;
    }

    case KindCapturePromoQueen: case KindCapturePromoKnight: case KindCapturePromoRook:
    case KindCapturePromoBishop: {
      const PieceCode c = undo.Captured;
      const PieceCode n = Board[to];
      const PieceCode pawn = PawnOf(side);
      CastleRights = undo.SavedCastleRights;
      MaterialPhase = uint16_t(MaterialPhase - undo.MaterialChange);
      ++PawnCount[side];
      Board[from] = pawn;
      PieceBB[pawn] = undo.MoverBB;
      PieceBB[c] |= SquareMask[to];
      ColorBB[opponent] |= SquareMask[to];
      PieceBB[n] &= ~SquareMask[to];
      PieceMaterial[side] = uint8_t(PieceMaterial[side] - PieceValueUnits[n]);
      PieceMaterial[opponent] = uint8_t(PieceMaterial[opponent] + PieceValueUnits[c]);
      Board[to] = c;
      break;
    }

    case KindResult:
      std::abort();

    default: {  // castling
      const CastleSquares& cs = Castles[kind - KindBlackShortCastle];
      const PieceCode rook = side == White ? WhiteRook : BlackRook;
      CastleRights = undo.SavedCastleRights;
      KingSquare[side] = uint8_t(cs.kingFrom);
      Board[cs.kingFrom] = Board[cs.kingTo];
      Board[cs.rookFrom] = rook;
      Board[cs.kingTo] = NoPiece;
      Board[cs.rookTo] = NoPiece;
      PieceBB[rook] ^= SquareMask[cs.rookFrom] | SquareMask[cs.rookTo];
      break;
    }
  }
}

}  // namespace

namespace {

// A capture by any piece; the side has already been flipped, and key is HashKey without the
// en-passant key of the position before. The keys stay in registers, and the rights lost by the
// mover and by the victim's corner are cleared together.
[[gnu::noinline]] void MakeCapture(unsigned word, int side, uint64_t key, UndoRecord& undo, HistoryEntry* entry) {
  const std::size_t to = word & SquareField, from = (word >> FromShift) & SquareField;
  const int opponent = side ^ 1;
  const PieceCode p = Board[from];
  const PieceCode c = Board[to];
  const Bitboard fromMask = SquareMask[from], toMask = SquareMask[to];
  const Bitboard ft = fromMask | toMask;
  const uint64_t victimKey = ZobristKeys[c][to];
  const uint64_t moverKeys = ZobristKeys[p][from] ^ ZobristKeys[p][to];
  const int8_t change = int8_t(-PieceValueUnits[c]);
  key ^= victimKey ^ moverKeys;
  uint32_t pawnKey = PawnHashKey;
  MaterialPhase = uint16_t(MaterialPhase + change);
  PieceBB[c] &= ~toMask;
  ColorBB[opponent] &= ~toMask;
  ColorBB[side] ^= ft;
  Occupied ^= fromMask;
  OccupiedRot90 ^= RotMask90[from];
  OccupiedA1H8 ^= RotMaskA1H8[from];
  OccupiedA8H1 ^= RotMaskA8H1[from];
  Board[to] = p;
  Board[from] = NoPiece;
  if (c <= BlackPawn) {
    --PawnCount[opponent];
    pawnKey ^= Low32(victimKey);
  } else {
    PieceMaterial[opponent] = uint8_t(PieceMaterial[opponent] + change);
  }
  uint16_t rights = CornerRights[to];
  if (p >= WhiteKing) {
    KingSquare[side] = uint8_t(to);
    rights |= ColorRights[side];
  } else {
    const Bitboard pieces = PieceBB[p];
    PieceBB[p] = pieces ^ ft;
    undo.MoverBB = pieces;
    if (p <= BlackPawn) pawnKey ^= Low32(moverKeys);
    else if (p >= WhiteRook && p <= BlackRook) rights |= CornerRights[from] & ColorRights[side];
  }
  const uint16_t lost = CastleRights & rights;
  CastleRights ^= lost;
  key ^= CastleRightsKey[lost];
  HashKey = key;
  PawnHashKey = pawnKey;
  undo.Captured = c;
  undo.MaterialChange = change;
  entry->Reversible = 0;
  entry->Key = key;
}

// En passant, promotions and castling; the side has already been flipped.
[[gnu::noinline]] void MakeOtherKinds(Move move, UndoRecord& undo, HistoryEntry* entry, int side) {
  const unsigned word = move;
  const int to = int(word & SquareField), from = int((word >> FromShift) & SquareField);
  const int kind = int(word >> KindShift);
  if (kind == KindEnPassant) {
    MakeEnPassant(from, to, side, undo);
  } else if (kind < KindBlackShortCastle && kind != KindResult) {
    MakePromotion(from, to, kind, side, undo);
  } else {
    MakeCastle(kind, side);
  }
  entry->Reversible = 0;
  entry->Key = HashKey;
}

// What every move does first: the history entry of the position left, the en-passant key
// taken out, the side flipped. The key without the en-passant key is returned for the caller
// to finish in a register.
struct MoveStart {
  HistoryEntry* entry;  // the new position's entry
  uint64_t key;
  int side;  // the mover
  uint16_t quietCounter;
};
inline MoveStart BeginMove(Move move) {
  MoveStart m;
  HistoryEntry* entry = HistoryPtr;
  entry->LastMove = move;
  m.quietCounter = uint16_t(entry->Reversible + 1);
  m.entry = ++entry;
  HistoryPtr = entry;
  m.key = HashKey;
  if (EpSquare) {
    m.key ^= ZobristKeys[EpKeyRow][EpSquare];
    PawnHashKey ^= Low32(ZobristKeys[EpKeyRow][EpSquare]);
    EpSquare = 0;
  }
  m.side = int(SideToMove);
  SideToMove = uint32_t(m.side ^ 1);
  return m;
}

// Every kind but the quiet move.
[[gnu::noinline]] void MakeNonQuiet(unsigned word, UndoRecord& undo) {
  const MoveStart start = BeginMove(Move(word));
  if (word < FirstSpecialWord) {
    MakeCapture(word, start.side, start.key, undo, start.entry);
  } else {
    HashKey = start.key;
    MakeOtherKinds(Move(word), undo, start.entry, start.side);
  }
}

}  // namespace

void MakeMove(Move move, PlyRecord& record) {
  const unsigned word = move;  // squares as plain unsigned indices: no 16-bit arithmetic
  if (word >= FirstCaptureWord) {  // every kind but the quiet move, out of line
    MakeNonQuiet(word, record.Undo);
    return;
  }
  // Few values stay live across the quiet move (the entry is read back, the counter written
  // first), so the hot path needs no saved registers.
  const MoveStart start = BeginMove(move);
  start.entry->Reversible = start.quietCounter;
  uint64_t key = start.key;
  QuietMove((word >> FromShift) & SquareField, word & SquareField, start.side, key, record.Undo);
  HashKey = key;
  HistoryPtr->Key = key;
}

void UnmakeMove(Move move, PlyRecord& record) {
  const UndoRecord& undo = record.Undo;
  const int side = int(SideToMove ^ 1), opponent = side ^ 1;
  SideToMove = uint32_t(side);
  Occupied = undo.SavedOccupied;
  OccupiedRot90 = undo.SavedRot90;
  OccupiedA1H8 = undo.SavedA1H8;
  OccupiedA8H1 = undo.SavedA8H1;
  ColorBB[side] = undo.SavedOwnPieces;
  EpSquare = undo.SavedEpSquare;
  HashKey = undo.SavedHashKey;
  PawnHashKey = undo.SavedPawnHashKey;
  --HistoryPtr;

  const unsigned word = move;  // squares as plain unsigned indices: no 16-bit arithmetic
  const std::size_t to = word & SquareField, from = (word >> FromShift) & SquareField;
  const int kind = int(word >> KindShift);
  if (kind > KindCapture) {
    UnmakeSpecial(int(from), int(to), kind, side, undo);
    return;
  }
  CastleRights = undo.SavedCastleRights;
  const PieceCode p = Board[to];
  if (p >= WhiteKing) KingSquare[side] = uint8_t(from);
  else PieceBB[p] = undo.MoverBB;
  Board[from] = p;
  Board[to] = NoPiece;
  if (kind == KindCapture) {
    const PieceCode c = undo.Captured;
    MaterialPhase = uint16_t(MaterialPhase - undo.MaterialChange);
    if (c <= BlackPawn) ++PawnCount[opponent];
    else PieceMaterial[opponent] = uint8_t(PieceMaterial[opponent] - undo.MaterialChange);
    PieceBB[c] |= SquareMask[to];
    ColorBB[opponent] |= SquareMask[to];
    Board[to] = c;
  }
}
