// Position setup from FEN/EPD (including the rejected positions), FEN output, the board
// diagram and coordinate notation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/tables.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "base/position.h"
#include "board/invariants.h"
#include "position/setup.h"

namespace {

// Square s is bit 63 - s, so square 0 (a8) is the top bit; the start position's expected color
// masks, white in the low 16 bits and black in the top 16, follow the same order.
constexpr Bitboard Sq(int s) { return Bitboard(1) << (63 - s); }
// Rows count down from rank 8, so "e1" passes file 4 and row 7, which fits the white king's square
// 60 in the start position; the two characters are not checked, so only well-formed names may be
// passed.
int SquareNamed(const char* name) { return SquareOf(name[0] - 'a', '8' - name[1]); }

// One position shared by every test in the file: each test sets it up again before use, and Fen()
// reads whatever the last setup left in it.
Position pos;

class PositionTest : public ::testing::Test {
 protected:
  // The lookup tables must be built before the suite's first SetupPosition.
  static void SetUpTestSuite() { InitTables(); }
  static std::string Fen() {
    // The written FEN carries no clock fields, as the round trips show, so at most 71 board
    // characters plus side, rights and en passant square must fit.
    char buffer[90];
    PositionToFen(pos, buffer);
    return buffer;
  }
};

TEST_F(PositionTest, StartPositionFields) {
  ASSERT_TRUE(SetupPosition(pos, StartFen));
  EXPECT_TRUE(pos.IsValid);
  // Rights are bits, K 1, Q 2, k 8, q 16, as the dropped-rights cases below show, so 27 is all
  // four.
  EXPECT_EQ(pos.CastleRights, 27);
  // 0 means no en passant square; square 0 is a8, which can never be one.
  EXPECT_EQ(pos.EpSquare, 0);
  EXPECT_EQ(pos.SideToMove, uint32_t(White));
  EXPECT_EQ(pos.MaterialPhase, 78);
  EXPECT_EQ(pos.PieceMaterial[White], 31);
  EXPECT_EQ(pos.PieceMaterial[Black], 31);
  EXPECT_EQ(pos.PawnCount[White], 8);
  EXPECT_EQ(pos.PawnCount[Black], 8);
  // White's sixteen pieces on squares 48 to 63 are bits 15 down to 0 under the bit order of Sq.
  EXPECT_EQ(pos.ColorBB[White], 0xFFFFULL);
  EXPECT_EQ(pos.ColorBB[Black], 0xFFFFULL << 48);
  // 60 is e1 and 4 is e8 in the numbering that counts rows from rank 8.
  EXPECT_EQ(pos.KingSquare[White], 60);
  EXPECT_EQ(pos.KingSquare[Black], 4);
  EXPECT_EQ(pos.HashKey, StartPositionKey());
  EXPECT_EQ(pos.HistoryPlies(), 0);
  // The history starts with one record, holding the setup's key.
  EXPECT_EQ(pos.GameHistory[0].Key, pos.HashKey);
  EXPECT_EQ(pos.Board[60], WhiteKing);
  EXPECT_EQ(pos.Board[4], BlackKing);
  // A copy is a position of its own, history included.
  const Position copy = pos;
  // The copy's history pointer points at its own first record, not at the source's array.
  EXPECT_EQ(copy.HistoryPtr, copy.GameHistory);
  EXPECT_EQ(copy.GameHistory[0].Key, pos.HashKey);
  EXPECT_EQ(copy.CastleRights, 27);
  EXPECT_TRUE(PositionInvariantsHold(pos));

  // Clock fields are ignored; the key holds the pieces alone, whatever the rights and side.
  ASSERT_TRUE(SetupPosition(pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b - - 0 1"));
  EXPECT_EQ(pos.HashKey, StartPositionKey());
  EXPECT_EQ(pos.CastleRights, 0);
  EXPECT_EQ(pos.SideToMove, uint32_t(Black));
}

// Rights letters may come in any order, a text may stop after the en passant field, and an
// uppercase W is still accepted, with rights "-" giving 0.
TEST_F(PositionTest, FieldsReadFromText) {
  struct Case {
    const char* fen;
    int castleRights, epSquare;
  };
  // e6 is square 20 (row 2, file 4) and e3 square 44 (row 5, file 4); Kq gives 1 + 16 = 17.
  const Case cases[] = {
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", 27, 20},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", 27, 44},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kq -", 17, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK -", 27, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R W - -", 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetupPosition(pos, c.fen)) << c.fen;
    EXPECT_EQ(pos.CastleRights, c.castleRights) << c.fen;
    EXPECT_EQ(pos.EpSquare, c.epSquare) << c.fen;
  }
}

// Each text already leaves out the clock fields, since the output never writes them and the
// strings must compare equal.
TEST_F(PositionTest, FenRoundTrips) {
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "r3k2r/8/8/8/8/8/8/R3K2R w Qk -",
      "7k/8/8/8/8/8/8/K7 b - -",
      "k7/8/8/3pP3/8/8/8/7K w - d6",
  };
  for (const char* fen : fens) {
    ASSERT_TRUE(SetupPosition(pos, fen)) << fen;
    EXPECT_EQ(Fen(), fen);
  }
}

TEST_F(PositionTest, RejectedTextsLeaveNoUsablePosition) {
  struct Case {
    const char* fen;
    const char* why;
  };
  // An unknown side letter or check on the side not to move rejects the whole text, while a bad en
  // passant square or castling right is only dropped, as the next test shows.
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "digit 9"},
      {"rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "digit 0"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -", "side x"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "no side"},
      {"rnbqkbnr/pppppppp/8/8", "text ends inside the board"},
      {"", "empty text"},
      {"rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -", "no black king"},
      {"8/8/8/8/8/8/8/8 w - -", "no kings"},
      {"k6k/8/8/8/8/8/8/K7 w - -", "two black kings"},
      {"P3k3/8/8/8/8/8/8/4K3 w - -", "pawn on rank 8"},
      {"4k3/8/8/8/8/8/8/p3K3 b - -", "pawn on rank 1"},
      {"4k3/8/8/8/8/QQQQQQQQ/QQQQQQQQ/Q3K3 w - -", "17 white pieces"},
      {"4k3/8/8/8/8/8/8/4R1K1 w - -", "side not to move in check"},
      {"8/8/8/8/8/8/8/3kK3 w - -", "kings next to each other"},
      {"4k3/8/8/8/8/8/2n5/4K3 b - -", "knight gives check with the checker's side to move"},
      {"4k3/8/8/8/8/8/PPPPPPP/4K4 w - -", "ranks of seven and nine squares"},
      {"4k3/8/8/8/8/8/PPPPPPP/5K3 w - -", "a short rank made up by a long one"},
      {"4k3/8/8/8/8/8/8/4K2 w - -", "last rank short"},
      {"4k3/8/8/8/8/8/8/8/4K3 w - -", "nine ranks"},
      {"4k3/8/8/8/8/8/88/4K3 w - -", "sixteen squares in one rank"},
      {"4k38/8/8/8/8/8/8/4K3 w - -", "no separator after a full rank"},
      {"4k3//8/8/8/8/8/8/4K3 w - -", "empty rank"},
  };
  for (const Case& c : cases) {
    // A good setup first, so a rejection must also clear the valid state.
    ASSERT_TRUE(SetupPosition(pos, StartFen));
    EXPECT_FALSE(SetupPosition(pos, c.fen)) << c.why;
    // IsValid must drop to false even when the text fails after part of the board has been read,
    // as with the text that ends inside the board.
    EXPECT_FALSE(pos.IsValid) << c.why;
  }
  // The side to move may stand in check, even in double check.
  EXPECT_TRUE(SetupPosition(pos, "4k3/8/8/8/8/8/8/4K2r w - -"));
  EXPECT_TRUE(SetupPosition(pos, "4k3/8/8/8/1b6/3n4/8/4K3 w - -"));
  // IsValid stays set for an accepted position whose side to move is in double check.
  EXPECT_TRUE(pos.IsValid);
}

// Setup keeps an en passant square only on rank 6 with White to move or rank 3 with Black, with
// the passed pawn in front of it and the square it came from empty; rights need king and rook on
// their home squares. Otherwise the field is zeroed and setup still succeeds.
TEST_F(PositionTest, InconsistentEnPassantSquareAndRightsAreDropped) {
  struct Case {
    const char* fen;
    int epSquare, castleRights;
  };
  // d6 is square 19 and d3 square 43; with K 1, Q 2, k 8, q 16, a knight on h8 leaves 27 & ~8.
  const Case cases[] = {
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", 19, 0},           // black pawn passed d6
      {"4k3/8/8/3pP3/8/8/8/4K3 b - d6", 0, 0},            // wrong side to move
      {"4k3/8/8/4P3/8/8/8/4K3 w - d6", 0, 0},             // no pawn in front
      {"4k3/3p4/8/3pP3/8/8/8/4K3 w - d6", 0, 0},          // d7 still occupied
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3", 43, 0},           // white pawn passed d3
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d4", 0, 0},            // rank 4 is no target
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - z9", 0, 0},            // out of the board
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - a8", 0, 0},            // a8 can never be one
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 0, 27},
      {"r3k3/8/8/8/8/8/8/4K2R w KQkq -", 0, 1 | 16},      // missing rooks lose their rights
      {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq -", 0, 8 | 16},    // king off e1 loses both
      {"r2k3r/8/8/8/8/8/8/R3K2R w KQkq -", 0, 1 | 2},
      {"r3k2n/8/8/8/8/8/8/R3K2R w KQkq -", 0, 27 & ~8},  // a knight is no rook
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetupPosition(pos, c.fen)) << c.fen;
    EXPECT_EQ(pos.EpSquare, c.epSquare) << c.fen;
    EXPECT_EQ(pos.CastleRights, c.castleRights) << c.fen;
  }
}

TEST_F(PositionTest, ClearingTheEnPassantSquareKeepsKeysConsistent) {
  ASSERT_TRUE(SetupPosition(pos, "4k3/8/8/3pP3/8/8/8/4K3 w - d6"));
  // After clearing, the same e5d6 text parses as a quiet move, because the parser takes the en
  // passant kind from EpSquare; the invariant check then runs on the changed state.
  ClearEnPassantSquare(pos);
  EXPECT_EQ(pos.EpSquare, 0);
  EXPECT_EQ(MoveKindOf(ParseCoordinateMove(pos, "e5d6")), KindQuiet);
  EXPECT_TRUE(PositionInvariantsHold(pos));
}

TEST_F(PositionTest, EpdOperations) {
  struct Case {
    const char* tail;
    uint8_t kind;
    const char* moveText;
  };
  // An operation counts only when ended by ";" or a blank; its move text is copied as written and
  // not checked against the position, and the key stays that of the start position.
  const Case cases[] = {
      {" bm Nf3;", EpdBestMove, "Nf3"},
      {" am e4; id \"x\"", EpdAvoidMove, "e4"},
      {" bm Nf3", EpdNoOperation, ""},  // no closing ";" or blank at the end: nothing remembered
      {" bm Qh5;", EpdBestMove, "Qh5"},  // not a move here: the game layer ignores it
  };
  for (const Case& c : cases) {
    const std::string text = std::string(StartFen) + c.tail;
    EpdOperation epd;
    ASSERT_TRUE(SetupPosition(pos, text.c_str(), &epd)) << text;
    EXPECT_EQ(epd.Kind, c.kind) << text;
    EXPECT_STREQ(epd.MoveText, c.moveText) << text;
    EXPECT_EQ(pos.HashKey, StartPositionKey());
  }
}

TEST_F(PositionTest, FenAndDiagramAfterAMove) {
  ASSERT_TRUE(SetupPosition(pos, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3"));
  EXPECT_EQ(Fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
  testing::internal::CaptureStdout();
  // PrintBoard starts each rank line with a newline and the rank digit, follows every square with
  // a space, shows empty squares as dots and ends with a blank line and the file letters.
  PrintBoard(pos.Board);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n8 r n b q k b n r "
            "\n7 p p p p p p p p "
            "\n6 . . . . . . . . "
            "\n5 . . . . . . . . "
            "\n4 . . . . P . . . "
            "\n3 . . . . . . . . "
            "\n2 P P P P . P P P "
            "\n1 R N B Q K B N R "
            "\n\n  A B C D E F G H\n");
}

TEST_F(PositionTest, CoordinateNotation) {
  struct Case {
    const char* fen;
    const char* text;
    Move expected;
  };
  // Castling text becomes the castle word only with the right; without it e1g1 is a plain king
  // move. An uppercase or meaningless promotion letter gives a word of kind KindResult rather than
  // 0, while malformed squares or uppercase coordinates give 0. Capture and en passant kinds come
  // from the board and EpSquare.
  const Case cases[] = {
      {StartFen, "e2e4", 0x0d24},
      {"4k3/8/8/8/8/8/8/4K2R w K -", "e1g1", WhiteShortCastle},
      {"4k3/8/8/8/8/8/8/4K2R w - -", "e1g1", 0x0f3e},
      {"r3k3/8/8/8/8/8/8/4K3 b q -", "e8c8", BlackLongCastle},
      {"k7/4P3/8/8/8/8/8/4K3 w - -", "e7e8q", MakeMoveWord(12, 4, KindPromoQueen)},
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8n", 0x5200},
      {"k2n4/4P3/8/8/8/8/8/4K3 w - -", "e7d8n", MakeMoveWord(12, 3, KindCapturePromoKnight)},
      {"k7/4P3/8/8/8/8/8/4K3 w - -", "e7e8Q", MakeMoveWord(12, 4, KindResult)},  // no letter here
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", MakeMoveWord(28, 19, KindEnPassant)},
      {"4k3/8/8/3pN3/8/8/8/4K3 w - -", "e5d6", MakeMoveWord(28, 19, KindQuiet)},
      {"4k3/8/8/8/8/8/4N3/4K3 w - -", "e2e4", MakeMoveWord(52, 36, KindQuiet)},
      {"4k3/8/8/8/4p3/8/4N3/4K3 w - -", "e2e4", MakeMoveWord(52, 36, KindCapture)},
      {"4k3/8/8/8/8/8/4N3/4K3 w - -", "e2e4q", MakeMoveWord(52, 36, KindResult)},
      {StartFen, "hard", 0},
      {StartFen, "e2e", 0},
      {StartFen, "e2e9", 0},
      {StartFen, "E2E4", 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetupPosition(pos, c.fen)) << c.fen;
    EXPECT_EQ(ParseCoordinateMove(pos, c.text), c.expected) << c.text << " in " << c.fen;
  }

  // The parser reads the position it is given, not another one.
  ASSERT_TRUE(SetupPosition(pos, "4k3/8/8/8/4p3/8/4N3/4K3 w - -"));
  Position other = pos;
  // Only e4 differs between the two positions, so the capture kind can come from nowhere but the
  // board passed in.
  other.Board[36] = NoPiece;
  EXPECT_EQ(MoveKindOf(ParseCoordinateMove(pos, "e2e4")), KindCapture);
  EXPECT_EQ(MoveKindOf(ParseCoordinateMove(other, "e2e4")), KindQuiet);

  struct Text {
    Move move;
    const char* text;
  };
  const Text texts[] = {
      {BlackShortCastle, "e8g8"}, {WhiteShortCastle, "e1g1"}, {BlackLongCastle, "e8c8"},
      {WhiteLongCastle, "e1c1"},  {0x0d24, "e2e4"},
      {MakeMoveWord(SquareNamed("b7"), SquareNamed("a8"), KindCapturePromoRook), "b7a8r"},
      {MakeMoveWord(SquareNamed("g2"), SquareNamed("g1"), KindPromoBishop), "g2g1b"},
      {MakeMoveWord(SquareNamed("d5"), SquareNamed("e6"), KindEnPassant), "d5e6"},
  };
  for (const Text& t : texts) {
    // Six bytes hold the longest text: two squares, a promotion letter and the terminator, as in
    // "b7a8r".
    char buffer[6];
    char* end = MoveToText(buffer, t.move);
    EXPECT_STREQ(buffer, t.text);
    // The returned pointer is the terminator's address, so a caller can append right after the
    // text.
    EXPECT_EQ(end, buffer + std::char_traits<char>::length(t.text));
  }
}

TEST_F(PositionTest, APromotionLetterOnlyOnAPawnReachingItsLastRank) {
  // Each plain word is a legal move. With a letter that means nothing there, or anything after
  // the letter, the word still reads as a move word (a front end hears it is illegal) but is
  // never legal.
  struct Case {
    const char* fen;
    const char* word;
    const char* plain;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/7R/4K3 w - -", "h2h8q", "h2h8"},
      {"4k3/8/8/8/3N4/8/8/4K3 w - -", "d4e6r", "d4e6"},
      {"4k3/8/8/8/8/8/8/4K2R w K -", "e1g1q", "e1g1"},
      {"4k3/1P6/8/8/8/8/8/4K3 w - -", "b7b8qq", "b7b8q"},
      {"4k3/8/8/8/8/8/1p6/4K3 b - -", "b2b1nb", "b2b1n"},
      {StartFen, "e2e4q", "e2e4"},
      {StartFen, "g1f3x", "g1f3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " in " + c.fen);
    ASSERT_TRUE(SetupPosition(pos, c.fen));
    // The plain word must be legal first, so the tail of the longer word is the only thing that
    // can make it illegal.
    EXPECT_TRUE(IsLegalMove(pos, ParseCoordinateMove(pos, c.plain)));
    const Move m = ParseCoordinateMove(pos, c.word);
    EXPECT_NE(m, 0);
    EXPECT_FALSE(IsLegalMove(pos, m));
  }
}

}  // namespace
