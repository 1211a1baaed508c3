// Chess960: castling fields read and written, the start positions by number, castling made and
// taken back where the king's and rook's squares coincide, castling words, and the game layer's
// variant (no book, castling read the variant's way).
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/position.h"
#include "base/tables.h"
#include "board/invariants.h"
#include "board/makemove.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "position/san.h"
#include "position/setup.h"
#include "support/naive_rules.h"
#include "support/test_engine.h"

namespace {


Position pos;

class Chess960Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }
  static void Setup960(const char* fen) { ASSERT_TRUE(SetupPosition(pos, fen, nullptr, true)) << fen; }
  static std::string Fen() {
    char buffer[90];
    PositionToFen(pos, buffer);
    return buffer;
  }
  static std::string Text(Move m) {
    char buffer[8];
    MoveToText(buffer, m);
    return buffer;
  }
};

// Which rook each right belongs to, as read from Shredder-FEN and X-FEN fields, and the field
// written back (X-FEN: K/Q for the outermost rook, the file letter for an inner one).
TEST_F(Chess960Test, CastlingFieldsNameTheRooks) {
  struct Case {
    const char* fen;
    const char* rooks;  // the rooks of the rights held: white short, white long, black short, black long ("-" none)
    const char* written;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "h1 a1 h8 a8", "KQkq"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", "h1 a1 h8 a8", "KQkq"},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", "h1 f1 h8 f8", "KQkq"},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", "h1 f1 h8 f8", "KQkq"},
      // Two rooks on one side: K and k take the outermost, a letter the one it names.
      {"4k1rr/pppp1ppp/8/8/8/8/PPPP1PPP/RR2K3 w Bg - 0 1", "- b1 g8 -", "Bg"},
      {"4k1rr/pppp1ppp/8/8/8/8/PPPP1PPP/RR2K3 w Qk - 0 1", "- a1 h8 -", "Qk"},
      {"4k1rr/pppp1ppp/8/8/8/8/PPPP1PPP/RR2K3 w BAhg - 0 1", "- - - -", ""},  // one side twice: refused
      {"1r1kr3/8/8/8/8/8/6b1/1R1K2R1 b GBeb - 0 1", "g1 b1 e8 b8", "KQkq"},
      {"rk2r3/8/8/8/8/8/8/RK2R3 w - - 0 1", "- - - -", "-"},
      // Rights without their rook or king on the back rank.
      {"4k3/8/8/8/8/8/8/4K2R w G - 0 1", "- - - -", ""},
      {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", "- - - -", ""},
      {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", "- - - -", ""},
      {"4k3/8/8/8/8/8/8/R3K2r w H - 0 1", "- - - -", ""},
      {"4k3/8/8/8/8/8/8/R3K2R w E - 0 1", "- - - -", ""},
      {"4k3/8/8/8/8/8/8/R3K2R w KX - 0 1", "- - - -", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    const bool accepted = SetupPosition(pos, c.fen, nullptr, true);
    if (!*c.written) {
      EXPECT_FALSE(accepted);
      EXPECT_FALSE(pos.IsValid);
      continue;
    }
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(PositionInvariantsHold(pos));
    const int order[4] = {1, 3, 0, 2};  // white short, white long, black short, black long
    std::string rooks;
    for (int index : order) {
      if (!rooks.empty()) rooks += ' ';
      if (pos.CastleRights & CastleRightOfIndex[index]) {
        rooks += FileLetter(pos.Castles[index].RookFrom);
        rooks += RankDigit(pos.Castles[index].RookFrom);
      } else {
        rooks += '-';
      }
    }
    EXPECT_EQ(rooks, c.rooks);
    const std::string fen = Fen();
    EXPECT_EQ(fen.substr(fen.find(' ') + 3, std::string(c.written).size()), c.written);
  }
}

TEST_F(Chess960Test, StartPositionsByNumber) {
  char buffer[90];
  EXPECT_EQ(Chess960StartFen(-1, buffer), nullptr);
  EXPECT_EQ(Chess960StartFen(960, buffer), nullptr);
  const std::pair<int, const char*> known[] = {
      {0, "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1"},
      {518, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
      {959, "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1"},
  };
  for (const auto& [number, fen] : known) {
    ASSERT_NE(Chess960StartFen(number, buffer), nullptr);
    EXPECT_STREQ(buffer, fen);
  }
  // All 960 are different, with bishops on both colours and the king between the rooks.
  std::set<std::string> seen;
  for (int n = 0; n < 960; ++n) {
    ASSERT_NE(Chess960StartFen(n, buffer), nullptr);
    const std::string rank(buffer, 8);
    seen.insert(rank);
    const size_t b1 = rank.find('b'), b2 = rank.rfind('b');
    EXPECT_NE(b1 % 2, b2 % 2) << n;
    EXPECT_LT(rank.find('r'), rank.find('k')) << n;
    EXPECT_GT(rank.rfind('r'), rank.find('k')) << n;
    ASSERT_TRUE(SetupPosition(pos, buffer, nullptr, true)) << buffer;
    EXPECT_EQ(pos.CastleRights, CastleWhiteShort | CastleWhiteLong | CastleBlackShort | CastleBlackLong);
  }
  EXPECT_EQ(seen.size(), 960u);
}

// Castling where squares coincide: the board after it, the keys and every field after taking it
// back, and its words (the king taking its own rook; O-O and O-O-O in SAN).
TEST_F(Chess960Test, CastlingWithSharedSquares) {
  struct Case {
    const char* fen;
    const char* word;
    const char* san;
    const char* after;  // the back rank after castling
  };
  const Case cases[] = {
      {"r1k4r/pppppppp/8/8/8/8/PPPPPPPP/R5KR w KQkq - 0 1", "g1h1", "O-O", "R4RK1"},     // the king stays
      {"r1k4r/pppppppp/8/8/8/8/PPPPPPPP/R5KR b KQkq - 0 1", "c8a8", "O-O-O", "2kr3r"},   // the king stays
      {"1r2kr2/pp1p1ppp/8/8/8/8/PP1P1PPP/1K3R2 w Fbf - 0 1", "b1f1", "O-O", "5RK1"},     // the rook stays
      {"5kr1/pp4pp/8/8/8/8/PP4PP/2RK4 w Cg - 0 1", "d1c1", "O-O-O", "2KR4"},             // they change places
      {"5kr1/pp4pp/8/8/8/8/PP4PP/2RK4 b Cg - 0 1", "f8g8", "O-O", "5rk1"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RN2K2R w KQkq - 0 1", "e1h1", "O-O", "RN3RK1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Setup960(c.fen);
    const Move castle = ParseCoordinateMove(pos, c.word);
    ASSERT_TRUE(IsCastleKind(MoveKindOf(castle)));
    EXPECT_EQ(ParseSan(pos, c.san), castle);
    EXPECT_EQ(Text(castle), c.word);
    ASSERT_TRUE(IsLegalMove(pos, castle));
    const PositionSnapshot before = PositionSnapshot::TakeWithHistory(pos);
    UndoRecord undo;
    SaveUndoState(pos, undo);
    MakeMove(pos, castle, undo);
    EXPECT_TRUE(PositionInvariantsHold(pos));
    const std::string fen = Fen(), placement = fen.substr(0, fen.find(' '));
    const int mover = int(pos.SideToMove) ^ 1;
    EXPECT_EQ(mover == White ? placement.substr(placement.rfind('/') + 1) : placement.substr(0, placement.find('/')),
              c.after);
    EXPECT_EQ(pos.CastleRights & (mover == White ? CastleWhiteShort | CastleWhiteLong : CastleBlackShort | CastleBlackLong), 0);
    // The same position set up from its FEN has the same key.
    Position fresh;
    ASSERT_TRUE(SetupPosition(fresh, fen.c_str(), nullptr, true)) << fen;
    EXPECT_EQ(fresh.HashKey ^ fresh.SetupKeyOffset, pos.HashKey ^ pos.SetupKeyOffset) << fen;
    UnmakeMove(pos, castle, undo);
    EXPECT_STREQ(SnapshotDifference(before, PositionSnapshot::TakeWithHistory(pos)), nullptr);
  }
}

// The words of the other variant: in Chess960 the king's two-square step is no castling (a king
// move that is not legal), in standard chess the king taking its rook is no move either.
TEST_F(Chess960Test, CastlingWordsOfTheOtherVariantAreNoCastling) {
  Setup960("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  EXPECT_FALSE(IsLegalMove(pos, ParseCoordinateMove(pos, "e1g1")));
  EXPECT_FALSE(IsLegalMove(pos, ParseCoordinateMove(pos, "e1c1")));
  EXPECT_TRUE(IsLegalMove(pos, ParseCoordinateMove(pos, "e1h1")));
  EXPECT_TRUE(IsLegalMove(pos, ParseCoordinateMove(pos, "e1a1")));
  ASSERT_TRUE(SetupPosition(pos, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
  EXPECT_FALSE(IsLegalMove(pos, ParseCoordinateMove(pos, "e1h1")));
  EXPECT_EQ(ParseCoordinateMove(pos, "e1g1"), WhiteShortCastle);
}

// Random games from start positions: every move keeps the position consistent (keys included)
// and taking them all back restores the start exactly.
TEST_F(Chess960Test, RandomGamesKeepThePositionConsistent) {
  std::mt19937 rng(960);
  char fen[90];
  UndoRecord undo[200];
  for (int game = 0; game < 40; ++game) {
    Chess960StartFen(int(rng() % 960), fen);
    Setup960(fen);
    const PositionSnapshot initial = PositionSnapshot::TakeWithHistory(pos);
    std::vector<Move> played;
    for (int ply = 0; ply < 200; ++ply) {
      Move legal[MaxMoves];
      const int n = LegalMoves(pos, legal);
      if (n == 0) break;
      // Castling whenever it is legal, so that games reach it often.
      Move m = legal[rng() % unsigned(n)];
      for (int i = 0; i < n; ++i)
        if (IsCastleKind(MoveKindOf(legal[i]))) m = legal[i];
      SaveUndoState(pos, undo[ply]);
      MakeMove(pos, m, undo[ply]);
      played.push_back(m);
      ASSERT_TRUE(PositionInvariantsHold(pos)) << fen << " game " << game << " ply " << ply;
    }
    for (int ply = int(played.size()) - 1; ply >= 0; --ply) UnmakeMove(pos, played[ply], undo[ply]);
    EXPECT_STREQ(SnapshotDifference(initial, PositionSnapshot::TakeWithHistory(pos)), nullptr) << fen;
  }
}

// The game layer: the variant decides how setups and moves are read, the game without moves is
// set up again when it changes, and start position 518 has no book in Chess960.
TEST_F(Chess960Test, EngineVariant) {
  Engine& e = TestEngine();
  const char* fen = "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9";
  EXPECT_EQ(e.SetupGame(fen, false), SetupOutcome::Ready);
  EXPECT_EQ(e.GamePosition().CastleRights, 0);  // standard chess: no king on e1
  e.SetChess960(true);
  EXPECT_EQ(e.GamePosition().CastleRights, CastleWhiteShort | CastleWhiteLong | CastleBlackShort | CastleBlackLong);
  const Move o = e.ParseGameMove("g1f1");  // the king takes the f1 rook: long castling
  EXPECT_EQ(MoveKindOf(o), KindWhiteLongCastle);
  EXPECT_FALSE(e.IsLegalGameMove(o));  // c1 .. e1 are not empty
  EXPECT_EQ(e.SetupGame(StartFen, true), SetupOutcome::Ready);
  EXPECT_FALSE(e.Record().FromStandardStart);
  EXPECT_EQ(e.PlayBookMove(false), 0);
  EXPECT_TRUE(e.IsLegalGameMove(e.ParseGameMove("e2e4")));
  e.SetChess960(false);
  EXPECT_TRUE(e.Record().FromStandardStart);
  EXPECT_EQ(e.ParseGameMove("e1g1"), WhiteShortCastle);
}

}  // namespace
