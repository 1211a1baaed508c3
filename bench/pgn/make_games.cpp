// Writes random legal games as PGN shaped like a front end's saved games: seven tags in
// varying order, a score/time comment after every move, SAN with capture and check marks,
// a final comment and the result. Built against the engine core by pgn_throughput.sh.
//   make_games COUNT SEED > games.pgn
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "board/attacks.h"
#include "board/makemove.h"
#include "base/tables.h"
#include "movegen/movegen.h"
#include "position/setup.h"

namespace {

// Each ply of a game gets one record. The game is at most 199 plies long, so Records[ply + 1]
// stays below index 200.
PlyRecord Records[400];

// Fills out with the legal moves and returns their count. Each pseudo-legal move is made on the
// global position, tested, and then unmade. A count of zero (mate or stalemate) ends the game in
// main.
int LegalMoves(Move* out, PlyRecord& record) {
  ComputeCheckInfo(record);
  ScoredMove list[MaxMoves];
  // The table index is the generator kind plus the side to move. The evasion generator is used
  // whenever the side to move is in check.
  const int gen = (record.Check.Checkers ? GenEvasions : GenAll) + int(SideToMove);
  ScoredMove* end = MoveGenTable[gen](list, record.Check);
  int n = 0;
  for (ScoredMove* e = list; e < end; ++e) {
    const Move m = MoveOf(*e);
    // mover is read before MakeMove, so the legality test is about the side that moved.
    const int mover = int(SideToMove);
    SaveUndoState(record);
    MakeMove(m, record);
    if (!KingLeftInCheck(m, mover)) out[n++] = m;
    UnmakeMove(m, record);
  }
  return n;
}

std::string Square(int s) { return {FileLetter(s), RankDigit(s)}; }

// Castling moves come out as O-O or O-O-O, and pawns get their from-file only when capturing.
// Other pieces get a letter, plus a qualifier when another legal move of the same piece code
// reaches the same square: the file if it differs, else the rank, else the full square. For
// example, knights on b1 and f3 both going to d2 give "Nbd2". main appends the check mark.
std::string San(Move m, const Move* legal, int count) {
  const int kind = MoveKindOf(m), from = MoveFrom(m), to = MoveTo(m);
  if (kind == KindWhiteShortCastle || kind == KindBlackShortCastle) return "O-O";
  if (kind == KindWhiteLongCastle || kind == KindBlackLongCastle) return "O-O-O";
  // This test treats every kind numbered from KindCapturePromoQueen upward as a capture.
  const bool capture = kind == KindCapture || kind == KindEnPassant || kind >= KindCapturePromoQueen;
  const PieceCode piece = Board[from];
  std::string s;
  if (piece <= BlackPawn) {
    if (capture) s += FileLetter(from);
  } else {
    // (piece + 1) / 2 folds consecutive pairs of piece codes onto one letter of the string.
    s += "?PNBRQK"[(piece + 1) / 2];
    bool sameFile = false, sameRank = false, other = false;
    for (int i = 0; i < count; ++i) {
      const Move o = legal[i];
      if (o == m || MoveTo(o) != to || Board[MoveFrom(o)] != piece) continue;
      other = true;
      sameFile |= FileOf(MoveFrom(o)) == FileOf(from);
      sameRank |= RowOf(MoveFrom(o)) == RowOf(from);
    }
    if (other) {
      if (!sameFile) s += FileLetter(from);
      else if (!sameRank) s += RankDigit(from);
      else s += Square(from);
    }
  }
  if (capture) s += 'x';
  s += Square(to);
  if (IsPromotionKind(kind)) {
    s += '=';
    // The low two bits of kind - 4 index the letters QNRB.
    s += "QNRB"[(kind - 4) & 3];
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // The defaults are 20000 games and seed 1. atoi turns non-numeric text into 0.
  const int games = argc > 1 ? std::atoi(argv[1]) : 20000;
  std::mt19937 random(argc > 2 ? std::atoi(argv[2]) : 1);
  InitTables();
  static const char* const results[] = {"1-0", "0-1", "1/2-1/2"};
  Move legal[MaxMoves];
  std::string out;
  for (int g = 0; g < games; ++g) {
    SetupPosition(StartFen);
    // Each game lasts 20 to 199 plies. Its result is drawn before play and has no link to the
    // moves.
    const int wanted = 20 + int(random() % 180);
    const char* result = results[random() % 3];
    out.clear();
    const std::string tags[] = {
        "[Event \"Computer Chess Game\"]", "[Site \"bench\"]", "[Date \"2026.12.16\"]",
        "[Round \"" + std::to_string(g + 1) + "\"]", "[White \"Horvel\"]", "[Black \"Opponent\"]",
        "[TimeControl \"40/60\"]"};
    // The Result tag goes before tag resultAt, or after all seven tags when resultAt is 7, so the
    // tag order changes from game to game.
    const int resultAt = int(random() % 8);
    for (int t = 0; t < 8; ++t) {
      if (t == resultAt) out += std::string("[Result \"") + result + "\"]\n";
      if (t < 7) out += tags[t] + "\n";
    }
    out += "\n";
    int ply = 0, column = 0;
    for (; ply < wanted; ++ply) {
      const int count = LegalMoves(legal, Records[ply]);
      // With no legal move the game stops early but keeps its drawn result.
      if (count == 0) break;
      const Move m = legal[random() % count];
      std::string text;
      // Move numbers appear only before even plies.
      if (ply % 2 == 0) text = std::to_string(ply / 2 + 1) + ". ";
      text += San(m, legal, count);
      SaveUndoState(Records[ply]);
      MakeMove(m, Records[ply]);
      // Check info for the position after the move goes into the next ply's record, and its
      // checkers decide the '+'. LegalMoves recomputes the same check info on the next ply.
      ComputeCheckInfo(Records[ply + 1]);
      if (Records[ply + 1].Check.Checkers) text += '+';
      char comment[48];
      // The fake comment holds a score of -2.00 to +1.99, a depth of 1 to 20, and a time of 0.0 to
      // 4.9 s.
      std::snprintf(comment, sizeof comment, " {%+.2f/%d %.1fs}", int(random() % 400 - 200) / 100.0,
                    int(random() % 20 + 1), int(random() % 50) / 10.0);
      text += comment;
      // A token that would pass column 79 starts a new line. For example, at column 70 a
      // 12-character token gives 82 > 79, so it wraps. Otherwise tokens are joined by one space.
      if (column + int(text.size()) > 79) {
        out += '\n';
        column = 0;
      } else if (column > 0) {
        out += ' ';
        ++column;
      }
      out += text;
      column += int(text.size());
    }
    out += "\n{Game ends} ";
    out += result;
    out += "\n\n";
    // Each game is built whole in out and then written to stdout in one call.
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  return 0;
}
