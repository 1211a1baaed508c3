// The six staged move generators: all moves, captures and check evasions, each for both colours.
// They write pseudo-legal moves with ordering scores; the caller rejects moves that leave the
// own king attacked after making them. Squares and pieces are visited lowest bit first
// (h1 towards a8): the emission order decides ties between equal scores in the search.
#include "base/tables.h"
#include "movegen/movegen.h"
#include "movegen/scores.h"

namespace {

constexpr Bitboard FileA = FileBits(FileOf(A1)), FileH = FileBits(FileOf(H1));
constexpr Bitboard Rank8 = RowBits(RowOf(A8)), Rank7 = RowBits(RowOf(A7));
constexpr Bitboard Rank6 = RowBits(RowOf(A6)), Rank3 = RowBits(RowOf(A3));
constexpr Bitboard Rank2 = RowBits(RowOf(A2)), Rank1 = RowBits(RowOf(A1));

// Colour-dependent geometry of the side to move. Forward is towards rank 8 for White.
template <int C>
struct Side {
  static constexpr int Them = C ^ 1;
  static constexpr PieceCode Pawn = C == White ? WhitePawn : BlackPawn;
  static constexpr PieceCode King = C == White ? WhiteKing : BlackKing;
  static constexpr int Push = C == White ? -8 : 8;   // to - from of a single push
  static constexpr int DirA = C == White ? -9 : 7;   // capture towards the a-file side
  static constexpr int DirB = C == White ? -7 : 9;   // capture towards the h-file side
  static constexpr Bitboard LastRank = C == White ? Rank8 : Rank1;
  static constexpr Bitboard ThirdRank = C == White ? Rank3 : Rank6;
  static constexpr Bitboard SeventhRank = C == White ? Rank7 : Rank2;
  static Bitboard Forward(Bitboard b) { return C == White ? b << 8 : b >> 8; }
  static Bitboard CaptureA(Bitboard b) { return C == White ? (b & ~FileA) << 9 : (b & ~FileA) >> 7; }
  static Bitboard CaptureB(Bitboard b) { return C == White ? (b & ~FileH) << 7 : (b & ~FileH) >> 9; }
};

template <int WhiteCode>
inline Bitboard AttacksFrom(const Position& pos, int s) {
  if constexpr (WhiteCode == WhiteKnight) return KnightAttacks[s];
  else if constexpr (WhiteCode == WhiteBishop) return BishopAttacksOf(pos, s);
  else if constexpr (WhiteCode == WhiteRook) return RookAttacksOf(pos, s);
  else return QueenAttacksOf(pos, s);
}

template <int WhiteCode>
inline Bitboard RaysFrom(int s) {
  if constexpr (WhiteCode == WhiteBishop) return BishopRays[s];
  else if constexpr (WhiteCode == WhiteRook) return RookRays[s];
  else return QueenRays[s];
}

inline ScoredMove* Put(ScoredMove* list, int from, int to, int kind, int score) {
  *list = MakeScored(MakeMoveWord(from, to, kind), score);
  return list + 1;
}

// The four promotions of one pawn move, queen first; kind is the queen's kind (KindPromoQueen
// for a push, KindCapturePromoQueen for a capture) and value the captured piece's.
inline ScoredMove* PutPromotions(ScoredMove* list, int from, int to, int kind, int value) {
  list = Put(list, from, to, kind, value + QueenPromotionScore);
  list = Put(list, from, to, kind + 1, value + KnightPromotionScore);
  list = Put(list, from, to, kind + 2, value + RookPromotionScore);
  return Put(list, from, to, kind + 3, value + BishopPromotionScore);
}

struct Sliders {
  Bitboard Rook, Diagonal;
  explicit Sliders(const Position& pos)
      : Rook(pos.PieceBB[WhiteRook] | pos.PieceBB[BlackRook] | pos.PieceBB[WhiteQueen] | pos.PieceBB[BlackQueen]),
        Diagonal(pos.PieceBB[WhiteBishop] | pos.PieceBB[BlackBishop] | pos.PieceBB[WhiteQueen] |
                 pos.PieceBB[BlackQueen]) {}
};

// Score of a capture by a knight, bishop, rook or queen worth Value: the exchange is played
// out only when the victim is worth clearly less than the capturer.
template <int Value>
inline int CaptureScore(const Position& pos, int code, int from, int to, const Sliders& sliders) {
  const int v = PieceValue[pos.Board[to]];
  if (v < Value - ExchangeMargin) return StaticExchange(pos, code, from, to, sliders.Rook, sliders.Diagonal);
  return v + CaptureBase - Value;
}

// Pawn captures in one direction, en passant first, then promotions, then the rest.
template <int C, int Dir>
inline ScoredMove* PawnCaptures(const Position& pos, ScoredMove* list, Bitboard attacks) {
  using S = Side<C>;
  if (pos.EpSquare && (attacks & SquareMask[pos.EpSquare]))
    list = Put(list, pos.EpSquare - Dir, pos.EpSquare, KindEnPassant, EnPassantScore);
  Bitboard targets = attacks & pos.ColorBB[S::Them];
  for (Bitboard b = targets & S::LastRank; b; b &= b - 1) {
    const int to = BitScan(b);
    list = PutPromotions(list, to - Dir, to, KindCapturePromoQueen, PieceValue[pos.Board[to]]);
  }
  for (Bitboard b = targets & ~S::LastRank; b; b &= b - 1) {
    const int to = BitScan(b);
    list = Put(list, to - Dir, to, KindCapture, PieceValue[pos.Board[to]] + PawnCaptureBase);
  }
  return list;
}

// Every move of the pieces of one kind: captures first, then quiet moves.
template <int C, int WhiteCode, bool Quiet>
inline ScoredMove* PieceMoves(const Position& pos, ScoredMove* list, const Sliders& sliders) {
  constexpr PieceCode code = CodeOf(WhiteCode, C);
  constexpr int value = PieceValue[WhiteCode];
  const Bitboard enemy = pos.ColorBB[C ^ 1];
  for (Bitboard pieces = pos.PieceBB[code]; pieces; pieces &= pieces - 1) {
    const int from = BitScan(pieces);
    const Bitboard targets = AttacksFrom<WhiteCode>(pos, from) & ~pos.ColorBB[C];
    for (Bitboard b = targets & enemy; b; b &= b - 1) {
      const int to = BitScan(b);
      const int score = CaptureScore<value>(pos, code, from, to, sliders);
      if (Quiet || score >= PromisingFloor) list = Put(list, from, to, KindCapture, score);
    }
    if constexpr (Quiet)
      for (Bitboard b = targets & ~enemy; b; b &= b - 1)
        list = Put(list, from, BitScan(b), KindQuiet, QuietScore);
  }
  return list;
}

inline Bitboard KingTargets(const Position& pos, int own, int k) {
  return KingAttacks[k] & ~KingAttacks[pos.KingSquare[own ^ 1]] & ~pos.ColorBB[own];
}

template <int C>
ScoredMove* GenerateAllMoves(const Position& pos, ScoredMove* list, const CheckInfo&) {
  using S = Side<C>;
  const Sliders sliders(pos);
  const Bitboard pawns = pos.PieceBB[S::Pawn];
  list = PawnCaptures<C, S::DirA>(pos, list, S::CaptureA(pawns));
  list = PawnCaptures<C, S::DirB>(pos, list, S::CaptureB(pawns));
  list = PieceMoves<C, WhiteKnight, true>(pos, list, sliders);
  list = PieceMoves<C, WhiteQueen, true>(pos, list, sliders);
  list = PieceMoves<C, WhiteRook, true>(pos, list, sliders);
  list = PieceMoves<C, WhiteBishop, true>(pos, list, sliders);

  const Bitboard empty = ~pos.Occupied;
  const Bitboard single = S::Forward(pawns) & empty;
  for (Bitboard b = single & S::LastRank; b; b &= b - 1) {
    const int to = BitScan(b);
    list = PutPromotions(list, to - S::Push, to, KindPromoQueen, 0);
  }
  for (Bitboard b = S::Forward(single & S::ThirdRank) & empty; b; b &= b - 1) {
    const int to = BitScan(b);
    list = Put(list, to - 2 * S::Push, to, KindQuiet, QuietScore);
  }
  for (Bitboard b = single & ~S::LastRank; b; b &= b - 1) {
    const int to = BitScan(b);
    list = Put(list, to - S::Push, to, KindQuiet, QuietScore);
  }

  const int k = pos.KingSquare[C];
  const Bitboard targets = KingTargets(pos, C, k);
  for (Bitboard b = targets & pos.ColorBB[S::Them]; b; b &= b - 1) {
    const int to = BitScan(b);
    list = Put(list, k, to, KindCapture, StaticExchange(pos, S::King, k, to, sliders.Rook, sliders.Diagonal));
  }
  for (Bitboard b = targets & empty; b; b &= b - 1) list = Put(list, k, BitScan(b), KindQuiet, QuietScore);

  // Castling, whenever the right is held and the squares between are empty (the king's path is
  // tested once the move is made).
  if (pos.CastleRights) {
    constexpr int ShortIndex = KindWhiteShortCastle - KindBlackShortCastle - (C ^ 1);
    constexpr int LongIndex = ShortIndex + 2;
    const CastleGeometry& shortCastle = pos.Castles[ShortIndex];
    const CastleGeometry& longCastle = pos.Castles[LongIndex];
    if ((pos.CastleRights & CastleRightOfIndex[ShortIndex]) && !(pos.Occupied & shortCastle.Between))
      *list++ = MakeScored(shortCastle.Word, ShortCastleScore);
    if ((pos.CastleRights & CastleRightOfIndex[LongIndex]) && !(pos.Occupied & longCastle.Between))
      *list++ = MakeScored(longCastle.Word, LongCastleScore);
  }
  return list;
}

template <int C>
ScoredMove* GenerateCaptures(const Position& pos, ScoredMove* list, const CheckInfo&) {
  using S = Side<C>;
  const Sliders sliders(pos);
  const Bitboard pawns = pos.PieceBB[S::Pawn];
  list = PawnCaptures<C, S::DirA>(pos, list, S::CaptureA(pawns));
  list = PawnCaptures<C, S::DirB>(pos, list, S::CaptureB(pawns));

  // Queen promotions by a push that do not lose the new queen.
  if (pawns & S::SeventhRank) {
    for (Bitboard b = S::Forward(pawns & S::SeventhRank) & ~pos.Occupied; b; b &= b - 1) {
      const int to = BitScan(b);
      const int score = StaticExchange(pos, S::Pawn, to - S::Push, to, sliders.Rook, sliders.Diagonal);
      if (score >= PromisingFloor) list = Put(list, to - S::Push, to, KindPromoQueen, score);
    }
  }

  list = PieceMoves<C, WhiteKnight, false>(pos, list, sliders);
  list = PieceMoves<C, WhiteBishop, false>(pos, list, sliders);
  list = PieceMoves<C, WhiteRook, false>(pos, list, sliders);
  list = PieceMoves<C, WhiteQueen, false>(pos, list, sliders);

  const int k = pos.KingSquare[C];
  for (Bitboard b = KingTargets(pos, C, k) & pos.ColorBB[S::Them]; b; b &= b - 1) {
    const int to = BitScan(b);
    const int score = StaticExchange(pos, S::King, k, to, sliders.Rook, sliders.Diagonal);
    if (score >= PromisingFloor) list = Put(list, k, to, KindCapture, score);
  }
  return list;
}

// Evasions by the bishops, rooks or queens (one kind): captures of the checker on c, then
// interpositions on the squares of block. A kind's attack set is looked up only when an
// empty-board ray of that kind could reach the square at all.
template <int C, int WhiteCode>
inline ScoredMove* SliderEvasions(const Position& pos, ScoredMove* list, int c, int v, Bitboard block) {
  constexpr PieceCode code = CodeOf(WhiteCode, C);
  constexpr int captureScore = CaptureBase - PieceValue[WhiteCode];
  constexpr int blockScore = QuietScore - PieceValue[WhiteCode];
  const Bitboard pieces = pos.PieceBB[code];
  if (RaysFrom<WhiteCode>(c) & pieces)
    for (Bitboard b = AttacksFrom<WhiteCode>(pos, c) & pieces; b; b &= b - 1)
      list = Put(list, BitScan(b), c, KindCapture, v + captureScore);
  if (block)
    for (Bitboard p = pieces; p; p &= p - 1) {
      const int from = BitScan(p);
      if (!(RaysFrom<WhiteCode>(from) & block)) continue;
      for (Bitboard b = AttacksFrom<WhiteCode>(pos, from) & block; b; b &= b - 1)
        list = Put(list, from, BitScan(b), KindQuiet, blockScore);
    }
  return list;
}

template <int C>
ScoredMove* GenerateEvasions(const Position& pos, ScoredMove* list, const CheckInfo& check) {
  using S = Side<C>;
  const int k = pos.KingSquare[C];
  Bitboard block = 0;  // empty squares between a distant sliding checker and the king
  if (!(check.Checkers & (check.Checkers - 1))) {
    const int c = BitScan(check.Checkers);
    const int checker = pos.Board[c];
    const int v = PieceValue[checker];
    if (checker > BlackKnight && !(KingAttacks[k] & SquareMask[c]))
      block = check.KingRankFileAttacks ? RookAttacksOf(pos, c) & check.KingRankFileAttacks
                                        : BishopAttacksOf(pos, c) & check.KingDiagonalAttacks;
    const Bitboard pawns = pos.PieceBB[S::Pawn];

    // En passant removes a checking pawn that has just made its double step; the capturing
    // pawns are tried a-file side first (White: e + 7, e + 9; Black: e - 9, e - 7).
    const int e = pos.EpSquare;
    if (e && c == e - S::Push) {
      if (FileOf(e) != FileOf(A1) && pos.Board[e - S::DirB] == S::Pawn)
        list = Put(list, e - S::DirB, e, KindEnPassant, EnPassantScore);
      if (FileOf(e) != FileOf(H1) && pos.Board[e - S::DirA] == S::Pawn)
        list = Put(list, e - S::DirA, e, KindEnPassant, EnPassantScore);
    }

    // Pawn captures of the checker (the pawns that attack c, a-file side first).
    const Bitboard pawnAttackers = (C == White ? BlackPawnAttacks[c] : WhitePawnAttacks[c]) & pawns;
    if (pawnAttackers) {
      const bool promotes = SquareMask[c] & S::LastRank;
      auto capture = [&](int from) {
        if (!(pawnAttackers & SquareMask[from])) return;
        if (promotes) list = PutPromotions(list, from, c, KindCapturePromoQueen, v);
        else list = Put(list, from, c, KindCapture, v + PawnCaptureBase);
      };
      if (FileOf(c) != FileOf(A1)) capture(c - S::DirB);  // White: c + 7, Black: c - 9
      if (FileOf(c) != FileOf(H1)) capture(c - S::DirA);  // White: c + 9, Black: c - 7
    }

    // Knights: captures of the checker, then interpositions.
    const Bitboard knights = pos.PieceBB[CodeOf(WhiteKnight, C)];
    for (Bitboard b = KnightAttacks[c] & knights; b; b &= b - 1)
      list = Put(list, BitScan(b), c, KindCapture, v + CaptureBase - PieceValue[WhiteKnight]);
    if (block)
      for (Bitboard p = knights; p; p &= p - 1) {
        const int from = BitScan(p);
        for (Bitboard b = KnightAttacks[from] & block; b; b &= b - 1)
          list = Put(list, from, BitScan(b), KindQuiet, QuietScore - PieceValue[WhiteKnight]);
      }

    list = SliderEvasions<C, WhiteBishop>(pos, list, c, v, block);
    list = SliderEvasions<C, WhiteRook>(pos, list, c, v, block);
    list = SliderEvasions<C, WhiteQueen>(pos, list, c, v, block);

    // Pawn interpositions: double pushes, then single pushes (promotions first).
    if (block) {
      const Bitboard single = S::Forward(pawns) & ~pos.Occupied;
      if (single) {
        for (Bitboard b = S::Forward(single & S::ThirdRank) & ~pos.Occupied & block; b; b &= b - 1) {
          const int to = BitScan(b);
          list = Put(list, to - 2 * S::Push, to, KindQuiet, QuietScore);
        }
        for (Bitboard b = single & block & S::LastRank; b; b &= b - 1) {
          const int to = BitScan(b);
          list = PutPromotions(list, to - S::Push, to, KindPromoQueen, 0);
        }
        for (Bitboard b = single & block & ~S::LastRank; b; b &= b - 1) {
          const int to = BitScan(b);
          list = Put(list, to - S::Push, to, KindQuiet, QuietScore);
        }
      }
    }
  }

  // King moves (the only ones in double check).
  const Bitboard targets = KingTargets(pos, C, k) & ~block;
  Bitboard captures = targets & pos.ColorBB[S::Them];
  if (captures) {
    const Sliders sliders(pos);
    for (; captures; captures &= captures - 1) {
      const int to = BitScan(captures);
      list = Put(list, k, to, KindCapture, StaticExchange(pos, S::King, k, to, sliders.Rook, sliders.Diagonal));
    }
  }
  for (Bitboard b = targets & ~pos.Occupied; b; b &= b - 1) list = Put(list, k, BitScan(b), KindQuiet, QuietScore);
  return list;
}

}  // namespace

const MoveGenerator MoveGenTable[6] = {
    GenerateAllMoves<Black>, GenerateAllMoves<White>, GenerateCaptures<Black>,
    GenerateCaptures<White>, GenerateEvasions<Black>, GenerateEvasions<White>,
};
