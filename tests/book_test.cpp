// The opening book: loading "Horvel.book", playing book moves, and building books from games.
#include <gtest/gtest.h>

#include <random>
#include "support/test_engine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "base/tables.h"
#include "book/book.h"
#include "movegen/movegen.h"
#include "base/log.h"
#include "position/setup.h"
#include "search/tt.h"
#include "tools/converters.h"

namespace {

// The draws of the held-back line of the books these tests load.
std::mt19937& BookDraws() {
  static std::mt19937 draws(1);
  return draws;
}

namespace fs = std::filesystem;
using Line = std::vector<Move>;

constexpr int Sq(const char* name) { return (8 - (name[1] - '0')) * 8 + (name[0] - 'a'); }
constexpr Move Mv(const char* from, const char* to, int kind = KindQuiet) {
  return MakeMoveWord(Sq(from), Sq(to), kind);
}

const Move E2E4 = Mv("e2", "e4"), D2D4 = Mv("d2", "d4"), C2C4 = Mv("c2", "c4");
const Move E7E5 = Mv("e7", "e5"), C7C5 = Mv("c7", "c5");
const Move G1F3 = Mv("g1", "f3"), F3G1 = Mv("f3", "g1"), G8F6 = Mv("g8", "f6"), F6G8 = Mv("f6", "g8");

std::string Record(const Line& line) {
  std::string bytes(1, char(line.size()));
  for (Move m : line) {
    bytes += char(m & 0xff);
    bytes += char(m >> 8);
  }
  return bytes;
}

std::string Book(const std::vector<Line>& lines) {
  std::string bytes = std::to_string(lines.size()) + "\n";
  for (const Line& line : lines) bytes += Record(line);
  return bytes;
}

void WriteFile(const char* name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The knight shuffle Nf3 Nf6 Ng1 Ng8, repeated: a legal line of any length.
Line KnightShuffle(int plies) {
  const Move cycle[4] = {G1F3, G8F6, F3G1, F6G8};
  Line line;
  for (int i = 0; i < plies; ++i) line.push_back(cycle[i % 4]);
  return line;
}

// The board the tests walk through the book: a copy of the game's position, moves played on it.
Position pos;

// The book move stored for the board's position, or 0.
Move BookMoveHere() {
  const TTSlot* slot = TestEngine().Table().Probe(pos);
  return slot && SlotGeneration(*slot) == 0 ? SlotMove(*slot) : 0;
}

// Plays moves on the board for good (test positions only).
void Play(const Line& line) {
  static UndoRecord records[64];
  for (size_t i = 0; i < line.size(); ++i) {
    SaveUndoState(pos, records[i]);
    MakeMove(pos, line[i], records[i]);
  }
}

// Sets up the initial position without a book, then loads Horvel.book; the board starts there.
bool LoadFromStart() {
  EXPECT_NE(TestEngine().SetupGame(StartFen, false), SetupOutcome::Rejected);
  pos = TestEngine().GamePosition();
  return LoadBook(TestEngine().Table(), TestEngine().GamePosition(), "Horvel.book", BookDraws());
}

// Every test runs in a fresh directory of its own: the book and the log live in the working
// directory.
class BookTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }

  void SetUp() override {
    previous_ = fs::current_path();
    char pattern[] = "/tmp/horvel-book-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    TestEngine().ResetSettings();
  }

  void TearDown() override {
    CloseLog();
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  fs::path previous_, dir_;
};

TEST_F(BookTest, OneLineBookPlaysItsMoveAndLeavingItRaisesTheNextAllotment) {
  // Leaving the book: three times the allotment, at most a tenth of the control.
  const struct { uint32_t movesPerControl, expectedMs; } cases[] = {{40, 3000}, {20, 2000}, {5, 500}};
  WriteFile("Horvel.book", Book({{E2E4}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.movesPerControl);
    OpenLog();
    ASSERT_TRUE(LoadFromStart());
    TestEngine().SetLevel(c.movesPerControl, 0);
    TestEngine().SetMoveTime(1000);

    ASSERT_EQ(TestEngine().PlayBookMove(true), E2E4);
    EXPECT_EQ(TestEngine().GamePosition().Board[Sq("e4")], WhitePawn);
    EXPECT_TRUE(TestEngine().Clock().BookBonusDue());
    EXPECT_EQ(TestEngine().State(), EngineWaiting);
    EXPECT_EQ(TestEngine().Clock().MoveTimeMs(), 1000u);

    // Black to move after 1.e4: out of book.
    EXPECT_EQ(TestEngine().PlayBookMove(true), 0);
    EXPECT_EQ(TestEngine().Clock().MoveTimeMs(), c.expectedMs);
    EXPECT_FALSE(TestEngine().Clock().BookBonusDue());
    // Only the first searched move gets the bonus.
    EXPECT_EQ(TestEngine().PlayBookMove(true), 0);
    EXPECT_EQ(TestEngine().Clock().MoveTimeMs(), c.expectedMs);

    CloseLog();
    EXPECT_NE(ReadFile("Horvel.log").find("-M: move(book): e2e4\n"), std::string::npos);
  }
}

TEST_F(BookTest, EveryLineCanBeTheHeldBackOne) {
  // Where lines meet, the randomly held-back line decides: each load may choose another.
  WriteFile("Horvel.book", Book({{E2E4}, {D2D4}}));
  std::set<Move> firstMoves;
  for (int load = 0; load < 200 && firstMoves.size() < 2; ++load) {
    ASSERT_TRUE(LoadFromStart());
    firstMoves.insert(BookMoveHere());
  }
  EXPECT_EQ(firstMoves, (std::set<Move>{E2E4, D2D4}));

  WriteFile("Horvel.book", Book({{E2E4, E7E5, G1F3}, {E2E4, C7C5, G1F3}}));
  std::set<Move> replies;
  for (int load = 0; load < 200 && replies.size() < 2; ++load) {
    ASSERT_TRUE(LoadFromStart());
    EXPECT_EQ(BookMoveHere(), E2E4);
    Play({E2E4});
    replies.insert(BookMoveHere());
  }
  EXPECT_EQ(replies, (std::set<Move>{E7E5, C7C5}));
}

TEST_F(BookTest, LineWithAMoveThatIsNotPossibleFailsTheLoadAndLeavesNoLine) {
  // The third line's second move is White's again: no black piece can make it. The lines
  // before it are refused with it.
  WriteFile("Horvel.book", Book({{D2D4}, {C2C4}, {E2E4, E2E4}}));
  for (int load = 0; load < 20; ++load) {
    EXPECT_FALSE(LoadFromStart());
    EXPECT_EQ(BookMoveHere(), 0);
    Play({E2E4});
    EXPECT_EQ(BookMoveHere(), 0) << "a failed line stores nothing";
  }
}

TEST_F(BookTest, MalformedBooksFailCleanly) {
  const Line e4{E2E4};
  const std::string cut = Record({E2E4, D2D4}).substr(0, 4);
  const struct { const char* name; std::string bytes; bool loads; } cases[] = {
      {"one line", Book({e4}), true},
      {"header with blanks and trailing text", "  1 lines\n" + Record(e4), true},
      {"empty file", "", false},
      {"no number", "lines\n" + Record(e4), false},
      {"negative count", "-1\n" + Record(e4), false},
      {"zero lines", "0\n", false},
      {"huge count", "99999999999999999999\n" + Record(e4), false},
      {"fewer lines than counted", "3\n" + Record(e4) + Record({D2D4}), false},
      {"more lines than counted", "1\n" + Record(e4) + Record({D2D4}), false},
      {"record cut off", "2\n" + Record(e4) + cut, false},
      {"lines, then a record cut off", "3\n" + Record(e4) + Record({D2D4}) + cut, false},
      {"every line, then a record cut off", "1\n" + Record(e4) + cut, false},
      {"header only", "1\n", false},
      {"empty line", Book({{}}), false},
      {"garbage", std::string("1\n\xff\x01\x02\x03", 6), false},
      {"64 moves", Book({KnightShuffle(64)}), true},
      {"65 moves", Book({KnightShuffle(65)}), false},
      {"255 moves", Book({KnightShuffle(255)}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("Horvel.book", c.bytes);
    for (int load = 0; load < 4; ++load) {
      EXPECT_EQ(LoadFromStart(), c.loads);
      // A refused book is not played at all, not even the lines before its fault.
      if (!c.loads) {
        EXPECT_EQ(BookMoveHere(), 0);
      }
    }
    // Whatever the file held, the position is the initial one again.
    EXPECT_EQ(TestEngine().GamePosition().HashKey, StartPositionKey());
    EXPECT_EQ(TestEngine().GamePosition().HistoryPlies(), 0);
    EXPECT_EQ(TestEngine().GamePosition().Board[Sq("g1")], WhiteKnight);
  }
  fs::remove("Horvel.book");
  EXPECT_FALSE(LoadFromStart());
}

TEST_F(BookTest, OnlyTheInitialPositionHasABook) {
  WriteFile("Horvel.book", Book({{E2E4, E7E5}}));
  const char* others[] = {
      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -",
      "4k3/8/8/8/8/8/8/4K3 w - -",
  };
  for (const char* fen : others) {
    SCOPED_TRACE(fen);
    EXPECT_EQ(TestEngine().SetupGame(fen, true), SetupOutcome::Ready) << "another position is no book failure";
    EXPECT_FALSE(LoadBook(TestEngine().Table(), TestEngine().GamePosition(), "Horvel.book", BookDraws()));
    EXPECT_EQ(TestEngine().PlayBookMove(true), 0);
  }

  EXPECT_EQ(TestEngine().SetupGame(StartFen, true), SetupOutcome::Ready);
  pos = TestEngine().GamePosition();
  EXPECT_EQ(BookMoveHere(), E2E4);

  // Without the file the load fails (a setup then looks further: see the protocol tests).
  fs::remove("Horvel.book");
  EXPECT_NE(TestEngine().SetupGame(StartFen, false), SetupOutcome::Rejected);
  EXPECT_FALSE(LoadBook(TestEngine().Table(), TestEngine().GamePosition(), "Horvel.book", BookDraws()));
}

TEST_F(BookTest, BookMoveIsPlayedOnlyWhenLegalHere) {
  // A table entry that collides with this position may hold any move.
  const struct { const char* fen; Move move; } cases[] = {
      {StartFen, Mv("e2", "e5")},                        // not a move of this position
      {StartFen, Mv("e7", "e5")},                        // the other side's move
      {"4r1k1/8/8/8/8/8/4B3/4K3 w - -", Mv("e2", "d3")},  // the bishop is pinned
      {"4k3/8/8/8/8/8/8/4K3 w - -", ResultMate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    ASSERT_NE(TestEngine().SetupGame(c.fen, false), SetupOutcome::Rejected);
    TestEngine().Table().StoreBookMove(TestEngine().GamePosition(), c.move);
    EXPECT_EQ(TestEngine().PlayBookMove(true), 0);
    EXPECT_FALSE(TestEngine().Clock().BookBonusDue());
  }
}

// Reads a book file back into its lines, checking its form on the way.
std::multiset<Line> ReadBookLines(const char* name) {
  std::istringstream in(ReadFile(name));
  int count = 0;
  in >> count;
  in.ignore(1);
  std::multiset<Line> lines;
  for (int i = 0; i < count; ++i) {
    const int length = in.get();
    Line line;
    for (int j = 0; j < length; ++j) {
      const int lo = in.get(), hi = in.get();
      line.push_back(Move(lo | (hi << 8)));
    }
    lines.insert(line);
  }
  EXPECT_TRUE(in.good());
  EXPECT_EQ(in.peek(), EOF) << "nothing after the last line";
  return lines;
}

const char* const BuilderPgn =
    "[Event \"a\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n"
    "[Event \"prefix of the first\"]\n[Result \"0-1\"]\n\n1. e4 e5 0-1\n\n"
    "[Event \"longer than the book depth\"]\n[Result \"1/2-1/2\"]\n\n"
    "1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 Nbd7 7. Rc1 c6 8. Bd3 dxc4\n"
    "9. Bxc4 Nd5 10. Bxe7 Qxe7 11. O-O Nxc3 12. Rxc3 e5 13. Qc2 1/2-1/2\n\n"
    "[Event \"same moves, other result\"]\n[Result \"0-1\"]\n\n1. e4 e5 2. Nf3 Nc6 0-1\n\n"
    "[Event \"castling and promotion\"]\n[Result \"1-0\"]\n\n"
    "1. e4 f5 2. exf5 g6 3. fxg6 Nc6 4. gxh7 Bg7 5. hxg8=Q Rxg8 6. Nf3 e6 7. Be2 Qe7 8. O-O 1-0\n";

TEST_F(BookTest, BuilderTurnsGamesIntoABookThatLoadsInFull) {
  WriteFile("games.pgn", BuilderPgn);
  testing::internal::CaptureStdout();
  Pgn2Game("games.pgn", "games.game");
  Game2Book("games.game", "Horvel.book");
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("converted: 3 games. (dropped: 2)\n"), std::string::npos) << output;
  EXPECT_NE(output.find("file: Horvel.book \t\tcreated\n"), std::string::npos) << output;

  const std::multiset<Line> lines = ReadBookLines("Horvel.book");
  ASSERT_EQ(lines.size(), 3u);
  std::multiset<size_t> lengths;
  for (const Line& line : lines) lengths.insert(line.size());
  EXPECT_EQ(lengths, (std::multiset<size_t>{4, 15, 20}));
  EXPECT_EQ(lines.count({E2E4, E7E5, G1F3, Mv("b8", "c6")}), 1u);

  // Every line replays, and every position on it has its book move.
  for (int load = 0; load < 4; ++load) EXPECT_TRUE(LoadFromStart());
  for (const Line& line : lines) {
    ASSERT_TRUE(LoadFromStart());
    for (size_t i = 0; i < line.size(); ++i) {
      EXPECT_NE(BookMoveHere(), 0) << "ply " << i;
      EXPECT_TRUE(IsLegalMove(pos, line[i]));
      Play({line[i]});
    }
  }
  EXPECT_FALSE(fs::exists("Horvel.book.tmp"));
}

TEST_F(BookTest, BuilderReplacesABookOnlyAfterASuccessfulBuild) {
  WriteFile("games.pgn", BuilderPgn);
  testing::internal::CaptureStdout();
  Pgn2Game("games.pgn", "games.game");
  testing::internal::GetCapturedStdout();

  const std::string oldBook = Book({{D2D4}});
  WriteFile("Horvel.book", oldBook);
  // A stored move that is not legal: the whole build fails and the old book stays.
  WriteFile("bad.game", std::string("\x02\x80", 2) + Record({E2E4, E2E4}).substr(1));
  const struct { const char* gameFile; const char* message; } failures[] = {
      {"bad.game", "ERROR: "},
      {"missing.game", "Cannot open GAME input file: 'missing.game'\n"},
      {"Horvel.book", "ERROR: "},  // the book would replace its own input
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.gameFile);
    testing::internal::CaptureStdout();
    Game2Book(f.gameFile, "Horvel.book");
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find(f.message), std::string::npos) << output;
    EXPECT_EQ(output.find("OK"), std::string::npos) << output;
    EXPECT_EQ(ReadFile("Horvel.book"), oldBook);
    EXPECT_FALSE(fs::exists("Horvel.book.tmp"));
  }

  // A depth of 2 plies leaves e4 e5 (three games), d4 d5 and e4 f5.
  testing::internal::CaptureStdout();
  Game2Book("games.game", "Horvel.book", 2);
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("converted: 3 games. (dropped: 2)\n"), std::string::npos) << output;
  EXPECT_NE(output.find("file: Horvel.book \t\treplaced\n"), std::string::npos) << output;
  EXPECT_EQ(ReadBookLines("Horvel.book"),
            (std::multiset<Line>{{E2E4, E7E5}, {D2D4, Mv("d7", "d5")}, {E2E4, Mv("f7", "f5")}}));
  EXPECT_TRUE(LoadFromStart());
}

}  // namespace
