// Move generators (emission order and scores), static exchange, move validity and book replay.
#include <gtest/gtest.h>
#include "support/test_engine.h"

#include <algorithm>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "base/tables.h"
#include "book/book.h"
#include "book/format.h"
#include "base/pst.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "position/setup.h"
#include "search/tt.h"

namespace {

Position pos;

class MoveGen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }
  void SetUp() override { TestTable().Clear(); }
  static void Setup(const char* fen) { ASSERT_TRUE(SetupPosition(pos, fen)) << fen; }
};

int Sq(const char* name) { return SquareOf(name[0] - 'a', '8' - name[1]); }
Move Word(const char* text, int kind) { return MakeMoveWord(Sq(text), Sq(text + 2), kind); }
int Pst(int code, const char* square) { return PstByPhaseOfCode[code][pos.PhaseIndex()][Sq(square)]; }

// "move kind score" lines of one generator in emission order, as horvel-bench prints them.
std::vector<std::string> Generate(int kind) {
  CheckInfo check;
  ComputeCheckInfo(pos, check);
  ScoredMove list[MaxMoves];
  const ScoredMove* end = MoveGenTable[kind + pos.SideToMove](pos, list, check);
  std::vector<std::string> out;
  for (const ScoredMove* e = list; e != end; ++e) {
    char text[8];
    MoveToText(text, MoveOf(*e));
    out.push_back(std::string(text) + " " + std::to_string(MoveKindOf(MoveOf(*e))) + " " +
                  std::to_string(ScoreOf(*e)));
  }
  return out;
}

std::vector<std::string> MovesOnly(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(l.substr(0, l.find(' ')));
  return out;
}

int16_t Exchange(int piece, const char* from, const char* to) {
  const Bitboard* bb = pos.PieceBB;
  const Bitboard rooks = bb[WhiteRook] | bb[BlackRook] | bb[WhiteQueen] | bb[BlackQueen];
  const Bitboard diagonals = bb[WhiteBishop] | bb[BlackBishop] | bb[WhiteQueen] | bb[BlackQueen];
  return StaticExchange(pos, piece, Sq(from), Sq(to), rooks, diagonals);
}

TEST_F(MoveGen, InitialPositionOrder) {
  Setup(StartFen);
  const std::vector<std::string> expected = {
      "g1h3 0 -30000", "g1f3 0 -30000", "b1c3 0 -30000", "b1a3 0 -30000", "h2h4 0 -30000",
      "g2g4 0 -30000", "f2f4 0 -30000", "e2e4 0 -30000", "d2d4 0 -30000", "c2c4 0 -30000",
      "b2b4 0 -30000", "a2a4 0 -30000", "h2h3 0 -30000", "g2g3 0 -30000", "f2f3 0 -30000",
      "e2e3 0 -30000", "d2d3 0 -30000", "c2c3 0 -30000", "b2b3 0 -30000", "a2a3 0 -30000"};
  EXPECT_EQ(Generate(GenAll), expected);
}

TEST_F(MoveGen, PawnCapturesEnPassantAndPromotions) {
  // Both en-passant captures, one per capture direction, before everything else.
  Setup("4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1");
  std::vector<std::string> all = Generate(GenAll);
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0], "f5e6 2 -9500");
  EXPECT_EQ(all[1], "d5e6 2 -9500");

  // A capture onto the last rank: four promotions, queen first, before the push promotions.
  Setup("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  all = Generate(GenAll);
  const std::vector<std::string> promotions = {
      "b7a8q 8 -8901", "b7a8n 9 -29505", "b7a8r 10 -29525", "b7a8b 11 -29550",
      "b7b8q 4 -9401", "b7b8n 5 -30005", "b7b8r 6 -30025", "b7b8b 7 -30050"};
  ASSERT_GE(all.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 8), promotions);
}

TEST_F(MoveGen, PieceOrderAndCastling) {
  // Pawn captures, then knights, queens, rooks, bishops, pawn pushes (double first), king,
  // castling king-side before queen-side; targets of each piece from h1 towards a8.
  Setup("4k3/8/8/8/8/1pNQ4/P5B1/R3K2R w KQ - 0 1");
  const std::vector<std::string> expected = {
      "a2b3",
      "c3d1", "c3b1", "c3e2", "c3e4", "c3a4", "c3d5", "c3b5",
      "d3f1", "d3d1", "d3b1", "d3e2", "d3d2", "d3c2", "d3h3", "d3g3", "d3f3", "d3e3", "d3e4",
      "d3d4", "d3c4", "d3f5", "d3d5", "d3b5", "d3g6", "d3d6", "d3a6", "d3h7", "d3d7", "d3d8",
      "h1g1", "h1f1", "h1h2", "h1h3", "h1h4", "h1h5", "h1h6", "h1h7", "h1h8",
      "a1d1", "a1c1", "a1b1",
      "g2f1", "g2h3", "g2f3", "g2e4", "g2d5", "g2c6", "g2b7", "g2a8",
      "a2a4", "a2a3",
      "e1f1", "e1d1", "e1f2", "e1e2", "e1d2",
      "e1g1", "e1c1"};
  const std::vector<std::string> all = Generate(GenAll);
  EXPECT_EQ(MovesOnly(all), expected);
  EXPECT_EQ(all.front(), "a2b3 1 -9500");
  EXPECT_EQ(all[all.size() - 2], "e1g1 13 -29000");
  EXPECT_EQ(all.back(), "e1c1 15 -29500");

  // Castling is written whenever the right is held and the squares between are empty, even in
  // check; a piece between king and rook suppresses it.
  Setup("r3k1nr/8/8/8/8/8/8/4R1K1 b kq - 0 1");
  const std::vector<std::string> black = MovesOnly(Generate(GenAll));
  EXPECT_EQ(black.back(), "e8c8");
  EXPECT_EQ(std::count(black.begin(), black.end(), "e8g8"), 0);
}

TEST_F(MoveGen, KingNeverStepsNextToTheOtherKing) {
  Setup("8/8/8/3k4/8/3K4/8/8 w - - 0 1");
  EXPECT_EQ(MovesOnly(Generate(GenAll)),
            (std::vector<std::string>{"d3e2", "d3d2", "d3c2", "d3e3", "d3c3"}));
}

TEST_F(MoveGen, EvasionsOfADistantSlider) {
  // The bishop on a5 checks along b4-c3-d2: captures of it and interpositions by each kind in
  // the fixed order, then king moves that leave out the interposition squares.
  Setup("6k1/QN6/8/b7/7R/4B3/1PP5/4KN2 w - - 0 1");
  const std::vector<std::string> expected = {
      "b7a5 1 -9495",  "f1d2 0 -30310", "e3d2 0 -30315", "h4b4 0 -30500", "a7a5 1 -10135",
      "b2b4 0 -30000", "c2c3 0 -30000", "e1d1 0 -30000", "e1f2 0 -30000", "e1e2 0 -30000"};
  EXPECT_EQ(Generate(GenEvasions), expected);

  // A rook checking along the back rank: the pawn takes it (four capture-promotions) before
  // it blocks by promoting on b8; the king may not step onto g8.
  Setup("r6K/1P6/4k3/8/8/8/8/8 w - - 0 1");
  EXPECT_EQ(Generate(GenEvasions),
            (std::vector<std::string>{"b7a8q 8 -8901", "b7a8n 9 -29505", "b7a8r 10 -29525",
                                      "b7a8b 11 -29550", "b7b8q 4 -9401", "b7b8n 5 -30005",
                                      "b7b8r 6 -30025", "b7b8b 7 -30050", "h8h7 0 -30000",
                                      "h8g7 0 -30000"}));
}

TEST_F(MoveGen, EvasionsOfAPawnCheckAndOfDoubleCheck) {
  // The pawn that just double-stepped gives check: en passant takes it, then the king moves.
  Setup("8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1");
  const int kingTakes = 100 + Pst(BlackKing, "d4") - Pst(BlackKing, "c5") + Pst(WhitePawn, "d4") - 9500;
  const std::vector<std::string> expected = {
      "e4d3 2 -9500",  "c5d4 1 " + std::to_string(kingTakes), "c5c4 0 -30000", "c5b4 0 -30000",
      "c5d5 0 -30000", "c5b5 0 -30000", "c5d6 0 -30000", "c5c6 0 -30000", "c5b6 0 -30000"};
  EXPECT_EQ(Generate(GenEvasions), expected);

  // Rook and knight both check: king moves only, although the bishop could take the knight.
  Setup("4r1k1/8/8/8/8/3n4/2B5/4K3 w - - 0 1");
  EXPECT_EQ(MovesOnly(Generate(GenEvasions)),
            (std::vector<std::string>{"e1f1", "e1d1", "e1f2", "e1e2", "e1d2"}));
}

TEST_F(MoveGen, CapturesGeneratorKeepsOnlyCapturesThatDoNotLose) {
  // Dropped: Qxd5 and Nxd5 (d5 defended by e6 and c7), Nxe6 (defended by c7), every quiet
  // move and the under-promotions by push. Kept: the pawn capture bxa6 although a6 is
  // defended, the queen promotion and the two captures of the undefended h5 pawn.
  Setup("6k1/1Pn5/p3p3/1P1p3p/5N2/8/8/3QK3 w - - 0 1");
  const int promote = 800 + Pst(WhiteQueen, "b8") - Pst(WhitePawn, "b7") - 9500;
  const int knightTakes = 100 + Pst(WhiteKnight, "h5") - Pst(WhiteKnight, "f4") + Pst(BlackPawn, "h5") - 9500;
  const int queenTakes = 100 + Pst(WhiteQueen, "h5") - Pst(WhiteQueen, "d1") + Pst(BlackPawn, "h5") - 9500;
  EXPECT_EQ(Generate(GenCaptures),
            (std::vector<std::string>{"b5a6 1 -9500", "b7b8q 4 " + std::to_string(promote),
                                      "f4h5 1 " + std::to_string(knightTakes),
                                      "d1h5 1 " + std::to_string(queenTakes)}));
  // The full generator still writes the dropped queen capture, at its exchange score.
  const int queenLoses = 50 - 850 + Pst(WhiteQueen, "d5") - Pst(WhiteQueen, "d1") - 30000;
  const std::vector<std::string> all = Generate(GenAll);
  EXPECT_NE(std::find(all.begin(), all.end(), "d1d5 1 " + std::to_string(queenLoses)), all.end());
}

TEST_F(MoveGen, StaticExchangeCases) {
  // Knight takes an undefended pawn.
  Setup("4k3/8/8/3p4/8/4N3/8/4K3 w - - 0 1");
  int delta = Pst(WhiteKnight, "d5") - Pst(WhiteKnight, "e3");
  EXPECT_EQ(Exchange(WhiteKnight, "e3", "d5"), 100 + delta + Pst(BlackPawn, "d5") - 9500);

  // The same pawn defended by a pawn: the recapture decides at once.
  Setup("4k3/8/4p3/3p4/8/4N3/8/4K3 w - - 0 1");
  EXPECT_EQ(Exchange(WhiteKnight, "e3", "d5"), 50 - 210 + delta - 30000);

  // Knight takes a pawn defended by the queen, backed by an own pawn: the queen will not
  // recapture, so the pawn is won.
  Setup("4k3/8/3q4/3p4/2P5/4N3/8/4K3 w - - 0 1");
  EXPECT_EQ(Exchange(WhiteKnight, "e3", "d5"), 100 + delta + Pst(BlackPawn, "d5") - 9500);

  // King captures: defended is refused outright, undefended wins the piece.
  Setup("4k3/8/8/8/8/2b5/3p4/4K3 w - - 0 1");
  EXPECT_EQ(Exchange(WhiteKing, "e1", "d2"), -32767);
  Setup("4k3/8/8/8/8/8/3p4/4K3 w - - 0 1");
  EXPECT_EQ(Exchange(WhiteKing, "e1", "d2"),
            100 + Pst(WhiteKing, "d2") - Pst(WhiteKing, "e1") + Pst(BlackPawn, "d2") - 9500);

  // Queen promotion by a push onto a safe square.
  Setup("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(Exchange(WhitePawn, "b7", "b8"), 800 + Pst(WhiteQueen, "b8") - Pst(WhitePawn, "b7") - 9500);

  // Black's side of the board: a pawn promotes on rank 1 and the king is unaffected.
  Setup("4k3/8/8/8/8/8/6p1/K7 b - - 0 1");
  EXPECT_EQ(Exchange(BlackPawn, "g2", "g1"), 800 + Pst(BlackQueen, "g1") - Pst(BlackPawn, "g2") - 9500);

  // Doubled rooks: the rook behind joins the exchange, so Rxd6 wins the knight.
  Setup("3r2k1/8/3n4/8/8/8/3R4/3R2K1 w - - 0 1");
  delta = Pst(WhiteRook, "d6") - Pst(WhiteRook, "d2");
  EXPECT_EQ(Exchange(WhiteRook, "d2", "d6"), 310 + delta + Pst(BlackKnight, "d6") - 9500);
  // Without the second rook the knight is defended once too often.
  Setup("3r2k1/8/3n4/8/8/8/3R4/6K1 w - - 0 1");
  EXPECT_EQ(Exchange(WhiteRook, "d2", "d6"), 310 - 500 + delta - 30000);

  // An even trade scores just above a quiet move.
  Setup("4k3/8/3n4/8/4N3/8/8/4K3 w - - 0 1");
  EXPECT_EQ(Exchange(WhiteKnight, "e4", "d6"), 310 + Pst(WhiteKnight, "d6") - Pst(WhiteKnight, "e4") +
                                                   Pst(BlackKnight, "d6") - 9500)
      << "no cost of capture when the victim is undefended";
  Setup("4k3/2p5/3n4/8/4N3/8/8/4K3 w - - 0 1");
  EXPECT_EQ(Exchange(WhiteKnight, "e4", "d6"), Pst(WhiteKnight, "d6") - Pst(WhiteKnight, "e4") - 29985);
}

TEST_F(MoveGen, IsMovePseudoLegalCases) {
  struct Case {
    const char* fen;
    const char* move;
    int kind;
    bool expected;
  };
  const char* const board = "r3k2r/8/8/3pP3/n6P/2nP4/1N6/R3K2R w KQkq d6 0 1";
  const Case cases[] = {
      {board, "b2d1", KindQuiet, true},
      {board, "b2d3", KindQuiet, false},  // own piece on the target
      {board, "b2a4", KindQuiet, false},  // enemy piece needs the capture kind
      {board, "b2a4", KindCapture, true},
      {board, "b2c4", KindCapture, false},  // nothing to capture
      {board, "b2b4", KindQuiet, false},    // not a knight move
      {board, "e5d6", KindCapture, false},  // empty target
      {board, "e5d6", KindEnPassant, true},
      {board, "e5f6", KindEnPassant, false},  // not the en-passant square
      {board, "h4a4", KindCapture, false},    // across the board edge
      {board, "d3d4", KindQuiet, true},
      {board, "d3d5", KindQuiet, false},
      {board, "a1a3", KindQuiet, true},
      {board, "a1a5", KindQuiet, false},  // through the knight on a4
      {board, "a1a4", KindCapture, true},
      {board, "e1f1", KindQuiet, true},
      {board, "e1g1", KindWhiteShortCastle, false},  // castling is never accepted here
      {board, "e1c1", KindWhiteLongCastle, false},
      {board, "c3d1", KindQuiet, false},  // the other side's piece
      {board, "f3f4", KindQuiet, false},  // empty from-square
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", KindQuiet, true},
      {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e2e4", KindQuiet, false},
      {"4k3/8/8/8/8/8/8/3K4 b - - 0 1", "e8e7", KindQuiet, true},
      {"8/8/8/3k4/8/3K4/8/8 w - - 0 1", "d3d4", KindQuiet, false},  // next to the other king
      {"8/8/8/3k4/8/3K4/8/8 w - - 0 1", "d3c2", KindQuiet, true},
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", KindPromoKnight, true},
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8", KindCapturePromoQueen, true},
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8", KindPromoQueen, false},
      {"4k3/8/8/8/8/8/6p1/4K2R b - - 0 1", "g2h1", KindCapturePromoRook, true},
      {"4k3/8/8/8/8/8/6p1/4K2R b - - 0 1", "g2g1", KindPromoQueen, true},
      {"4k3/8/8/8/8/8/6p1/4K2R b - - 0 1", "g2g1", KindCapture, false},
  };
  for (const Case& c : cases) {
    Setup(c.fen);
    EXPECT_EQ(IsMovePseudoLegal(pos, Word(c.move, c.kind)), c.expected) << c.fen << " " << c.move << " kind " << c.kind;
  }
}

TEST_F(MoveGen, ReplayBookLine) {
  Setup(StartFen);
  const uint64_t startKey = pos.HashKey;
  const Move e4 = Word("e2e4", KindQuiet), e5 = Word("e7e5", KindQuiet);

  // Nothing to play: true and no change.
  EXPECT_TRUE(ReplayBookLine(TestTable(), pos, nullptr, 0));
  EXPECT_EQ(TestTable().Probe(pos), nullptr);

  // A line whose third move is impossible, one that leaves the king in check, and one longer
  // than a book record holds: false, the position as before, nothing stored.
  const Move blocked[] = {e4, e5, Word("e4e5", KindQuiet)};
  const Move selfCheck[] = {e4, Word("f7f6", KindQuiet), Word("d1h5", KindQuiet), Word("a7a6", KindQuiet)};
  char fenBefore[100], fenAfter[100];
  PositionToFen(pos, fenBefore);
  const int historyBefore = pos.HistoryPlies();
  EXPECT_FALSE(ReplayBookLine(TestTable(), pos, blocked, 3));
  EXPECT_FALSE(ReplayBookLine(TestTable(), pos, selfCheck, 4));
  // Knights out and back: legal for as long as the line goes.
  const Move shuffle[] = {Word("g1f3", KindQuiet), Word("g8f6", KindQuiet), Word("f3g1", KindQuiet),
                          Word("f6g8", KindQuiet)};
  Move longLine[MaxBookLine + 1];
  for (int i = 0; i <= MaxBookLine; ++i) longLine[i] = shuffle[i % 4];
  EXPECT_FALSE(ReplayBookLine(TestTable(), pos, longLine, MaxBookLine + 1));
  EXPECT_EQ(TestTable().Probe(pos), nullptr) << "a line too long is refused before anything is stored";
  EXPECT_TRUE(ReplayBookLine(TestTable(), pos, longLine, MaxBookLine)) << "a full-length book line fits";
  TestTable().Clear();
  PositionToFen(pos, fenAfter);
  EXPECT_STREQ(fenAfter, fenBefore);
  EXPECT_EQ(pos.HashKey, startKey);
  EXPECT_EQ(pos.HistoryPlies(), historyBefore);
  EXPECT_EQ(TestTable().Probe(pos), nullptr);

  // Two moves: each is stored in slot 0, generation 0, under the key of the position it was
  // played from; the slot's depth and score stay as they were.
  const Move two[] = {e4, e5};
  for (int i = 0; i < 4; ++i) TestTable().NewGeneration();  // a search of generation 5
  TestTable().Store(pos, Word("d2d4", KindQuiet), 17, 3, BoundExact);
  ASSERT_TRUE(ReplayBookLine(TestTable(), pos, two, 2));
  EXPECT_EQ(pos.HistoryPlies(), historyBefore);
  EXPECT_EQ(pos.HashKey, startKey);
  const TTSlot* slot = TestTable().Probe(pos);
  ASSERT_EQ(slot, &TestTable().BucketOf(pos).Slot[0]);
  EXPECT_EQ(SlotMove(*slot), e4);
  EXPECT_EQ(SlotGeneration(*slot), 0);
  EXPECT_EQ(SlotDepth(*slot), 3);
  EXPECT_EQ(SlotScore(*slot), 17);
  UndoRecord undo;
  SaveUndoState(pos, undo);
  MakeMove(pos, e4, undo);
  slot = TestTable().Probe(pos);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(SlotMove(*slot), e5);
  EXPECT_EQ(SlotGeneration(*slot), 0);
  UnmakeMove(pos, e4, undo);
}

TEST_F(MoveGen, CrowdedPositionFitsTheList) {
  // Fifteen queens: more moves than any game position reaches, all written in one list.
  Setup("knQ3QQ/pp2Q3/1Q6/Q6Q/Q4Q2/3Q4/Q5Q1/Q1Q1Q1K1 w - - 0 1");
  EXPECT_EQ(Generate(GenAll).size(), 236u);
}

}  // namespace
