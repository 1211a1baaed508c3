/*
 * A square-by-square move generator and a field-by-field snapshot of the engine's Position, for
 * checking the engine against. NaiveBoard::FromEngine copies the 64 squares, side, castling rights
 * and en-passant square. PseudoLegalMoves lists moves from that array, IsLegal rejects those that
 * leave the mover's king attacked (via Attacked), and LegalMoves chains the two.
 * PositionSnapshot::Take copies the Position's boards, counts, keys and history length,
 * TakeWithHistory adds the key/reversible pairs, and SnapshotDifference names the first field
 * where two snapshots differ.
 */
#include "support/naive_rules.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr int KnightSteps[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
constexpr int KingSteps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
constexpr int RookLines[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int BishopLines[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int PromotionPieces = 4;  // queen, knight, rook, bishop: consecutive move kinds

bool OnBoard(int row, int file) { return row >= 0 && row < 8 && file >= 0 && file < 8; }

// Relies on each black piece code directly following its white code, e.g. CodeOf(Black,
// WhiteKnight) is WhiteKnight + 1.
PieceCode CodeOf(int color, PieceCode whiteCode) { return color == White ? whiteCode : PieceCode(whiteCode + 1); }

bool IsKing(PieceCode p) { return p == WhiteKing || p == BlackKing; }
bool IsPawn(PieceCode p) { return p == WhitePawn || p == BlackPawn; }
bool IsKnight(PieceCode p) { return p == WhiteKnight || p == BlackKnight; }
bool MovesDiagonally(PieceCode p) { return p == WhiteBishop || p == BlackBishop || p == WhiteQueen || p == BlackQueen; }
bool MovesStraight(PieceCode p) { return p == WhiteRook || p == BlackRook || p == WhiteQueen || p == BlackQueen; }

// Also true when a equals b; used to keep a king off any square touching the enemy king.
bool NextTo(int a, int b) {
  return std::abs(RowOf(a) - RowOf(b)) <= 1 && std::abs(FileOf(a) - FileOf(b)) <= 1;
}

}  // namespace

NaiveBoard NaiveBoard::FromEngine(const Position& pos) {
  NaiveBoard b;
  std::copy(pos.Board, pos.Board + 64, b.squares);
  b.side = int(pos.SideToMove);
  b.castleRights = pos.CastleRights;
  b.epSquare = pos.EpSquare;
  return b;
}

// Returns -1 when that colour has no king on the board.
int NaiveBoard::KingSquareOf(int color) const {
  for (int s = 0; s < 64; ++s)
    if (squares[s] == CodeOf(color, WhiteKing)) return s;
  return -1;
}

// Looks outward from s for each kind of attacker of colour by, rather than generating that side's
// moves.
bool NaiveBoard::Attacked(int s, int by) const {
  const int row = RowOf(s), file = FileOf(s);
  const auto holds = [&](int r, int f, PieceCode whiteCode) {
    return OnBoard(r, f) && squares[SquareOf(f, r)] == CodeOf(by, whiteCode);
  };
  // White pawns move towards row 0, so a white pawn attacking s stands one row index higher; a
  // black one stands one lower.
  const int pawnRow = by == White ? row + 1 : row - 1;  // white pawns attack towards rank 8
  if (holds(pawnRow, file - 1, WhitePawn) || holds(pawnRow, file + 1, WhitePawn)) return true;
  for (const auto& d : KnightSteps)
    if (holds(row + d[0], file + d[1], WhiteKnight)) return true;
  for (const auto& d : KingSteps)
    if (holds(row + d[0], file + d[1], WhiteKing)) return true;
  // The first pass walks rook lines for rooks, the second bishop lines for bishops; a queen
  // matches on either pass.
  for (int straight : {1, 0}) {
    const auto& lines = straight ? RookLines : BishopLines;
    const PieceCode slider = CodeOf(by, straight ? WhiteRook : WhiteBishop);
    for (const auto& d : lines) {
      int r = row + d[0], f = file + d[1];
      while (OnBoard(r, f) && squares[SquareOf(f, r)] == NoPiece) r += d[0], f += d[1];
      if (!OnBoard(r, f)) continue;
      const PieceCode p = squares[SquareOf(f, r)];
      if (p == slider || p == CodeOf(by, WhiteQueen)) return true;
    }
  }
  return false;
}

// Castling here only needs the right and empty squares between king and rook; the attacked-square
// test is left to IsLegal. King captures are never produced, and a king never steps next to the
// enemy king.
std::vector<Move> NaiveBoard::PseudoLegalMoves() const {
  std::vector<Move> moves;
  const auto add = [&](int from, int to, int kind) { moves.push_back(MakeMoveWord(from, to, kind)); };
  const int enemyKing = KingSquareOf(side ^ 1);
  for (int from = 0; from < 64; ++from) {
    const PieceCode p = squares[from];
    if (p == NoPiece || ColorOf(p) != side) continue;
    // A plain move or capture; never onto an own piece or a king.
    const auto target = [&](int to) {
      const PieceCode t = squares[to];
      // Own pieces and either king block the square.
      if (t != NoPiece && (ColorOf(t) == side || IsKing(t))) return;
      add(from, to, t == NoPiece ? KindQuiet : KindCapture);
    };
    if (IsPawn(p)) {
      const int forward = side == White ? -8 : 8;
      const int to = from + forward;
      // Worked out from the single-step square; diagonal captures land on the same row, so the
      // flag covers them too.
      const bool promotes = RowOf(to) == 0 || RowOf(to) == 7;
      const auto pawnTo = [&](int t, bool capture) {
        if (!promotes)
          add(from, t, capture ? KindCapture : KindQuiet);
        else
          for (int k = 0; k < PromotionPieces; ++k) add(from, t, (capture ? KindCapturePromoQueen : KindPromoQueen) + k);
      };
      if (squares[to] == NoPiece) {
        pawnTo(to, false);
        const int startRow = side == White ? 6 : 1;
        // The double step needs both squares empty and never promotes.
        if (RowOf(from) == startRow && squares[to + forward] == NoPiece) add(from, to + forward, KindQuiet);
      }
      for (int df : {-1, 1}) {
        // Tests the diagonal file on the board so a pawn on an edge file cannot wrap to the other
        // edge.
        if (!OnBoard(RowOf(to), FileOf(from) + df)) continue;
        const int t = to + df;
        const PieceCode victim = squares[t];
        if (victim != NoPiece && ColorOf(victim) != side && !IsKing(victim)) pawnTo(t, true);
        // A zero epSquare is treated as no en-passant square; the square itself is empty, so only
        // the en-passant move is added there.
        if (epSquare && t == epSquare) add(from, t, KindEnPassant);
      }
    } else if (IsKnight(p) || IsKing(p)) {
      for (const auto& d : IsKnight(p) ? KnightSteps : KingSteps) {
        const int r = RowOf(from) + d[0], f = FileOf(from) + d[1];
        if (!OnBoard(r, f)) continue;
        if (IsKing(p) && enemyKing >= 0 && NextTo(SquareOf(f, r), enemyKing)) continue;
        target(SquareOf(f, r));
      }
    } else {
      // Sliders: every square along each line up to and including the first piece, listed in
      // square order.
      bool reached[64] = {};
      // Marking squares first and emitting them in the loop below gives ascending square order
      // whatever the line order, and a queen's two walks never overlap.
      const auto walk = [&](const int (&lines)[4][2]) {
        for (const auto& d : lines)
          for (int r = RowOf(from) + d[0], f = FileOf(from) + d[1]; OnBoard(r, f); r += d[0], f += d[1]) {
            reached[SquareOf(f, r)] = true;
            if (squares[SquareOf(f, r)] != NoPiece) break;
          }
      };
      if (MovesDiagonally(p)) walk(BishopLines);
      if (MovesStraight(p)) walk(RookLines);
      for (int to = 0; to < 64; ++to)
        if (reached[to]) target(to);
    }
  }
  const auto empty = [&](std::initializer_list<int> path) {
    return std::all_of(path.begin(), path.end(), [&](int s) { return squares[s] == NoPiece; });
  };
  if (side == White) {
    if ((castleRights & CastleWhiteShort) && empty({61, 62})) moves.push_back(WhiteShortCastle);
    if ((castleRights & CastleWhiteLong) && empty({57, 58, 59})) moves.push_back(WhiteLongCastle);
  } else {
    if ((castleRights & CastleBlackShort) && empty({5, 6})) moves.push_back(BlackShortCastle);
    if ((castleRights & CastleBlackLong) && empty({1, 2, 3})) moves.push_back(BlackLongCastle);
  }
  return moves;
}

// For castling, every square from the king's start to its target inclusive must be safe, so
// castling out of or through check is refused; e.g. from 60 to 62 tests 60, 61 and 62.
bool NaiveBoard::IsLegal(Move m) const {
  const int from = MoveFrom(m), to = MoveTo(m), kind = MoveKindOf(m);
  if (IsCastleKind(kind)) {
    const int step = to > from ? 1 : -1;
    for (int s = from; s != to + step; s += step)
      if (Attacked(s, side ^ 1)) return false;
    return true;
  }
  // Only the mover's king matters here, so a promoting pawn may stay a pawn on its new square.
  NaiveBoard after = *this;
  // The captured pawn stands one row behind the target from the mover's side: to + 8 for White,
  // which moves towards row 0.
  if (kind == KindEnPassant) after.squares[side == White ? to + 8 : to - 8] = NoPiece;
  after.squares[to] = squares[from];
  after.squares[from] = NoPiece;
  // Only the mover's king matters; the pieces are moved on a copy, so this board is untouched.
  return !after.Attacked(after.KingSquareOf(side), side ^ 1);
}

// Keeps the order of PseudoLegalMoves.
std::vector<Move> NaiveBoard::LegalMoves() const {
  std::vector<Move> legal;
  for (Move m : PseudoLegalMoves())
    if (IsLegal(m)) legal.push_back(m);
  return legal;
}

// Copies 11 piece bitboards, both colour boards, the four occupancy boards and the keys; history
// stays empty, so two Take snapshots always agree on it.
PositionSnapshot PositionSnapshot::Take(const Position& pos) {
  PositionSnapshot s;
  std::copy(pos.Board, pos.Board + 64, s.board);
  std::copy(pos.PieceBB, pos.PieceBB + 11, s.pieceBB);
  std::copy(pos.ColorBB, pos.ColorBB + 2, s.colorBB);
  s.occupied[0] = pos.Occupied;
  s.occupied[1] = pos.OccupiedRot90;
  s.occupied[2] = pos.OccupiedA1H8;
  s.occupied[3] = pos.OccupiedA8H1;
  std::copy(pos.KingSquare, pos.KingSquare + 2, s.kingSquare);
  s.epSquare = pos.EpSquare;
  std::copy(pos.PieceMaterial, pos.PieceMaterial + 2, s.pieceMaterial);
  std::copy(pos.PawnCount, pos.PawnCount + 2, s.pawnCount);
  s.sideToMove = pos.SideToMove;
  s.pawnHashKey = pos.PawnHashKey;
  s.castleRights = pos.CastleRights;
  s.materialPhase = pos.MaterialPhase;
  s.hashKey = pos.HashKey;
  s.historyPlies = pos.HistoryPlies();
  return s;
}

PositionSnapshot PositionSnapshot::TakeWithHistory(const Position& pos) {
  PositionSnapshot s = Take(pos);
  // GameHistory through HistoryPtr inclusive holds HistoryPlies() + 1 entries.
  s.history.reserve(size_t(pos.HistoryPlies()) + 1);
  for (const HistoryEntry* h = pos.GameHistory; h <= pos.HistoryPtr; ++h) s.history.emplace_back(h->Key, h->Reversible);
  return s;
}

// Compares in a fixed order and returns the name of the first differing field, or nullptr when all
// match.
const char* SnapshotDifference(const PositionSnapshot& a, const PositionSnapshot& b) {
  if (!std::equal(a.board, a.board + 64, b.board)) return "Board";
  if (!std::equal(a.pieceBB, a.pieceBB + 11, b.pieceBB)) return "PieceBB";
  if (!std::equal(a.colorBB, a.colorBB + 2, b.colorBB)) return "ColorBB";
  if (!std::equal(a.occupied, a.occupied + 4, b.occupied)) return "occupancies";
  if (!std::equal(a.kingSquare, a.kingSquare + 2, b.kingSquare)) return "KingSquare";
  if (a.epSquare != b.epSquare) return "EpSquare";
  if (!std::equal(a.pieceMaterial, a.pieceMaterial + 2, b.pieceMaterial)) return "PieceMaterial";
  if (!std::equal(a.pawnCount, a.pawnCount + 2, b.pawnCount)) return "PawnCount";
  if (a.sideToMove != b.sideToMove) return "SideToMove";
  if (a.pawnHashKey != b.pawnHashKey) return "PawnHashKey";
  if (a.castleRights != b.castleRights) return "CastleRights";
  if (a.materialPhase != b.materialPhase) return "MaterialPhase";
  if (a.hashKey != b.hashKey) return "HashKey";
  if (a.historyPlies != b.historyPlies) return "HistoryPtr";
  if (a.history != b.history) return "GameHistory";
  return nullptr;
}
