// Static exchange: plays out the captures on one square, least valuable attacker first. Two forms:
//  - StaticExchange, the generators' ordering score: the material balance turned into a score on
//    their scale (CaptureBase plus the gain for winning moves, about QuietScore for even or losing
//    ones), with piece-square gains, in 16-bit arithmetic.
//  - SeeAtLeast, a threshold test with the caller's piece values.
// They are not one routine: the ordering score stops as soon as one side is ExchangeMargin ahead,
// counts the king only as the last capturer, and adds the piece-square tables' gains; a threshold
// test answers a different question (is the balance at least t), and what the classic search
// orders by must stay exactly what it is.
#include "base/tables.h"
#include "board/attacks.h"
#include "base/pst.h"
#include "movegen/movegen.h"
#include "movegen/scores.h"

namespace {

// What a pawn gains by promoting to a queen on the target square.
constexpr int PromotionGain = 800;
// Room for the gains of one exchange: more than the pieces that can attack one square.
constexpr int MaxExchangeSteps = 40;

inline int Pst(int code, int phase, int s) { return PstByPhaseOfCode[code][phase][s]; }

// Sliders of the given set standing behind `from` on a line through `to`, seen from `from`.
// The attack lookups are made only when a slider stands on such a line at all.
inline Bitboard DiagonalXray(const Position& pos, int from, int to, Bitboard& diagonalSliders) {
  const Bitboard onLines = BishopRays[from] & BishopRays[to] & diagonalSliders;
  if (!onLines) return 0;
  const Bitboard found = onLines & BishopAttacksOf(pos, from);
  diagonalSliders &= ~found;
  return found;
}
inline Bitboard RookXray(const Position& pos, int from, int to, Bitboard& rookSliders) {
  const Bitboard onLines = RookRays[from] & RookRays[to] & rookSliders;
  if (!onLines) return 0;
  const Bitboard found = onLines & RookAttacksOf(pos, from);
  rookSliders &= ~found;
  return found;
}

// The result when the side that moved does not lose material: an even trade (first gain 0)
// scores just above a quiet move, a win scores by the gain and the victim's square value.
inline int16_t WinningScore(int firstGain, int gain, int delta, int victim, int phase, int to) {
  if (firstGain == 0) return int16_t(delta + EvenExchangeBase);
  return int16_t(gain + delta + (victim ? Pst(victim, phase, to) : 0) + CaptureBase);
}

}  // namespace

int16_t StaticExchange(const Position& pos, int piece, int from, int to, Bitboard rookSliders, Bitboard diagonalSliders) {
  const int mover = pos.SideToMove;
  const Bitboard moverMask = SquareMask[from];
  const int victim = pos.Board[to];
  // Gains stay within a few thousand, so plain ints give the 16-bit results.
  int gain[MaxExchangeSteps];
  gain[0] = PieceValue[victim];

  // Every piece of both colours that attacks the target square.
  Bitboard kingsNear = 0;
  if (KingAttacks[to] & SquareMask[pos.KingSquare[White]]) kingsNear |= SquareMask[pos.KingSquare[White]];
  if (KingAttacks[to] & SquareMask[pos.KingSquare[Black]]) kingsNear |= SquareMask[pos.KingSquare[Black]];
  const Bitboard pawns = (BlackPawnAttacks[to] & pos.PieceBB[WhitePawn]) | (WhitePawnAttacks[to] & pos.PieceBB[BlackPawn]);
  Bitboard attackers = (BishopAttacksOf(pos, to) & diagonalSliders) | (RookAttacksOf(pos, to) & rookSliders) | kingsNear |
                       (KnightAttacks[to] & (pos.PieceBB[WhiteKnight] | pos.PieceBB[BlackKnight])) | pawns;
  attackers &= ~moverMask;

  // Where each side starts looking for its next capturer.
  int cursor[2];
  if (attackers & (pos.PieceBB[WhitePawn] | pos.PieceBB[BlackPawn])) cursor[White] = WhitePawn, cursor[Black] = BlackPawn;
  else cursor[White] = WhiteKnight, cursor[Black] = BlackKnight;

  int treated = piece;  // the moving piece as it stands on the target
  const Bitboard opponent = pos.ColorBB[mover ^ 1];
  if ((piece == WhitePawn && to <= H8) || (piece == BlackPawn && to >= A1)) {
    gain[0] += PromotionGain;
    treated = piece == WhitePawn ? WhiteQueen : BlackQueen;
    diagonalSliders &= ~moverMask;
    attackers |= DiagonalXray(pos, from, to, diagonalSliders);
  } else if (piece <= BlackPawn || piece == WhiteBishop || piece == BlackBishop) {
    diagonalSliders &= ~moverMask;
    attackers |= DiagonalXray(pos, from, to, diagonalSliders);
  } else if (piece == WhiteRook || piece == BlackRook) {
    rookSliders &= ~moverMask;
    attackers |= RookXray(pos, from, to, rookSliders);
  } else if (piece == WhiteQueen || piece == BlackQueen) {
    diagonalSliders &= ~moverMask;
    rookSliders &= ~moverMask;
    const Bitboard found = RookXray(pos, from, to, rookSliders);
    attackers |= found ? found : DiagonalXray(pos, from, to, diagonalSliders);
  } else if (piece >= WhiteKing) {
    if (attackers & opponent) return GuardedKingCaptureScore;
  }

  const int phase = pos.PhaseIndex();
  const int delta = Pst(treated, phase, to) - Pst(piece, phase, from);
  if (!(attackers & opponent)) return WinningScore(gain[0], gain[0], delta, victim, phase, to);
  rookSliders &= ~attackers;
  diagonalSliders &= ~attackers;

  int i = 1;
  int side = mover ^ 1;
  int onTarget = treated;
  for (;;) {
    // The side's least valuable piece that attacks the target.
    int capturer = 0, square = 0;
    const int topCode = side == White ? WhiteQueen : BlackQueen;
    for (int code = cursor[side]; code <= topCode; code += 2) {
      const Bitboard b = pos.PieceBB[code] & attackers;
      if (b) {
        capturer = code;
        square = BitScan(b);
        attackers &= ~SquareMask[square];
        break;
      }
    }
    if (!capturer) {
      const int k = pos.KingSquare[side];
      if (!(KingAttacks[to] & SquareMask[k])) break;
      attackers &= ~SquareMask[k];
      if (attackers) break;
      capturer = side == White ? WhiteKing : BlackKing;
      square = k;
    }
    cursor[side] = capturer;
    gain[i] = PieceValue[onTarget] - gain[i - 1];

    // Stop as soon as one side would not go on capturing.
    if (gain[i] - PieceValue[capturer] > ExchangeMargin) {
      if (side == mover) return WinningScore(gain[0], gain[i - 2], delta, victim, phase, to);
      return int16_t(PieceValue[capturer] / 2 - gain[i] + delta + LosingExchangeBase);
    }

    // Pieces revealed behind the capturer join the exchange.
    if (capturer <= BlackPawn || capturer == WhiteBishop || capturer == BlackBishop) {
      attackers |= DiagonalXray(pos, square, to, diagonalSliders);
    } else if (capturer == WhiteRook || capturer == BlackRook) {
      attackers |= RookXray(pos, square, to, rookSliders);
    } else if (capturer == WhiteQueen || capturer == BlackQueen) {
      const Bitboard rookLine = RookXray(pos, square, to, rookSliders);
      if (rookLine) {
        attackers |= rookLine;
        if (cursor[White] > WhiteRook) cursor[White] = WhiteRook;
        if (cursor[Black] > BlackRook) cursor[Black] = BlackRook;
      } else {
        const Bitboard diagonal = DiagonalXray(pos, square, to, diagonalSliders);
        if (diagonal) {
          attackers |= diagonal;
          if (cursor[White] > WhiteBishop) cursor[White] = WhiteBishop;
          if (cursor[Black] > BlackBishop) cursor[Black] = BlackBishop;
        }
      }
    }

    onTarget = capturer;
    side ^= 1;
    ++i;
    if (!(attackers & pos.ColorBB[side]) || !attackers) break;
  }

  for (int k = i - 1; k >= 1; --k)
    if (-gain[k] < gain[k - 1]) gain[k - 1] = -gain[k];
  if (gain[0] <= -ExchangeMargin) return int16_t(gain[0] + delta + LosingExchangeBase);
  return WinningScore(gain[0], gain[0], delta, victim, phase, to);
}

bool SeeAtLeast(const Position& pos, Move move, int threshold, const int (&value)[PieceCodeCount]) {
  const int kind = MoveKindOf(move);
  if (IsCastleKind(kind)) return threshold <= 0;
  const int from = MoveFrom(move), to = MoveTo(move);
  const int side = pos.SideToMove;
  int nextVictim = pos.Board[from];
  int balance = (IsCaptureMove(move) ? value[CapturedPiece(pos, move)] : 0) - threshold;
  if (IsPromotionKind(kind)) {
    nextVictim = PromotedPiece(side, move);
    balance += value[nextVictim] - value[WhitePawn];
  }
  if (balance < 0) return false;
  balance -= nextVictim >= WhiteKing ? 0 : value[nextVictim];
  if (balance >= 0) return true;

  Bitboard occupied = (pos.Occupied ^ SquareMask[from]) | SquareMask[to];
  if (kind == KindEnPassant) occupied ^= SquareMask[to + (side == White ? 8 : -8)];
  // The sliders that may join from behind once a piece in front of them has captured.
  const Bitboard diagonal = pos.PieceBB[WhiteBishop] | pos.PieceBB[BlackBishop] | pos.PieceBB[WhiteQueen] |
                            pos.PieceBB[BlackQueen];
  const Bitboard straight = pos.PieceBB[WhiteRook] | pos.PieceBB[BlackRook] | pos.PieceBB[WhiteQueen] |
                            pos.PieceBB[BlackQueen];
  Bitboard attackers = AttackersTo(pos, to, occupied) & occupied;
  int colour = side ^ 1;
  for (;;) {
    const Bitboard mine = attackers & pos.ColorBB[colour];
    if (!mine) break;
    // The least valuable attacker: pawn, knight, bishop, rook, queen, then the king.
    int victim = CodeOf(WhiteKing, colour);
    Bitboard from_ = SquareMask[pos.KingSquare[colour]];
    for (int code = CodeOf(WhitePawn, colour); code <= WhiteQueen + 1; code += 2) {
      const Bitboard b = mine & pos.PieceBB[code];
      if (b) {
        victim = code;
        from_ = b & (0 - b);
        break;
      }
    }
    occupied ^= from_;
    if (victim <= BlackPawn || victim == WhiteBishop || victim == BlackBishop || victim == WhiteQueen || victim == BlackQueen)
      attackers |= BishopAttacksWith(to, occupied) & diagonal;
    if (victim == WhiteRook || victim == BlackRook || victim == WhiteQueen || victim == BlackQueen)
      attackers |= RookAttacksWith(to, occupied) & straight;
    attackers &= occupied;
    colour ^= 1;
    balance = -balance - 1 - value[victim];
    if (balance >= 0) {
      if (victim >= WhiteKing && (attackers & pos.ColorBB[colour])) colour ^= 1;
      break;
    }
  }
  return side != colour;
}
