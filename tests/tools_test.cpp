// SAN and PGN reading, the GAME file and the converter commands.
#include <gtest/gtest.h>
#include "support/test_engine.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "base/tables.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "position/setup.h"
#include "tools/converters.h"
#include "tools/gamefile.h"
#include "tools/pgn.h"

namespace {

namespace fs = std::filesystem;

const fs::path Fixtures = fs::path(__FILE__).parent_path() / "fixtures";

constexpr int Sq(const char* name) { return (8 - (name[1] - '0')) * 8 + (name[0] - 'a'); }
constexpr Move Mv(const char* from, const char* to, int kind = KindQuiet) {
  return MakeMoveWord(Sq(from), Sq(to), kind);
}

// The position the SAN tests read their tokens against and the replays here play on.
Position pos;

void UsePosition(const char* fen) {
  static const bool tablesReady = (InitTables(), true);
  (void)tablesReady;
  ASSERT_TRUE(SetupPosition(pos, fen)) << fen;
}

std::string ReadFile(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteFile(const fs::path& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}
std::string Words(const std::vector<uint16_t>& words) {
  std::string bytes;
  for (uint16_t w : words) {
    bytes += char(w & 0xff);
    bytes += char(w >> 8);
  }
  return bytes;
}

// Every position-changing routine must leave the start position as it found it: the board a
// reader plays on, and the game's position, which no converter may touch.
void ExpectStartPosition(const Position& p = TestEngine().GamePosition()) {
  EXPECT_EQ(p.HashKey, StartPositionKey());
  char fen[96];
  PositionToFen(p, fen);
  EXPECT_STREQ(fen, StartFen);
}

// ---------------------------------------------------------------- SAN

struct SanCase {
  const char* fen;
  const char* token;
  Move expected;  // 0: the token names no single move
};

const char* const Start = StartFen;
const char* const Castles = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq -";
const char* const NoCastles = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Qk -";
const char* const AfterE4D5 = "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -";
const char* const EnPassant = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq d6";
const char* const TwoKnights = "rnbqkb1r/ppp1pppp/5n2/3p4/3P4/5N2/PPP1PPPP/RNBQKB1R b KQkq -";
const char* const TwoRooks = "4k3/8/8/R7/8/8/8/R3K3 w - -";
const char* const QueenTakes = "4k3/8/8/8/7Q/8/8/4r1K1 w - -";
const char* const Promote = "3r4/4P3/8/8/8/8/8/k3K3 w - -";
const char* const BlackPromote = "4k3/8/8/8/8/8/3p4/K3R3 b - -";
const char* const KnightsFree = "4k3/8/8/8/8/5N2/8/1N2K3 w - -";
const char* const KnightPinned = "4k3/8/8/8/4b3/5N2/6K1/1N6 w - -";
// In check from the rook on e8; both knights reach the blocking square e4, the one on c3 is pinned.
const char* const BlockPinned = "4r2k/8/8/b7/8/2N3N1/8/4K3 w - -";
const char* const BlockFree = "4r2k/8/8/8/8/2N3N1/8/4K3 w - -";

const SanCase SanCases[] = {
    {Start, "e4", Mv("e2", "e4")},
    {Start, "e3", Mv("e2", "e3")},
    {Start, "Nf3", Mv("g1", "f3")},
    {Start, "Ng1f3", Mv("g1", "f3")},
    {Start, "e2e4", Mv("e2", "e4")},
    {Start, "Nd5", 0},
    {Start, "Ke5", Mv("e1", "e5")},  // the king's square, whether it can go there or not
    {Start, "Z9", 0},
    {Start, "e9", 0},
    {Start, "Nf3extra!", 0},
    {Castles, "O-O", WhiteShortCastle},
    {Castles, "0-0", WhiteShortCastle},
    {Castles, "O-O-O", WhiteLongCastle},
    {Castles, "0-0-0+", WhiteLongCastle},
    {Castles, "e1g1", WhiteShortCastle},
    {NoCastles, "O-O", 0},
    {NoCastles, "O-O-O", WhiteLongCastle},
    {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq -", "O-O", BlackShortCastle},
    {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq -", "OOO", BlackLongCastle},
    {NoCastles, "O-O-O-O", 0},
    {AfterE4D5, "exd5", Mv("e4", "d5", KindCapture)},
    {AfterE4D5, "exd5+", Mv("e4", "d5", KindCapture)},
    {AfterE4D5, "ed5", Mv("e4", "d5", KindCapture)},
    {EnPassant, "exd6", Mv("e5", "d6", KindEnPassant)},
    {EnPassant, "e5d6", Mv("e5", "d6", KindEnPassant)},
    {TwoKnights, "Nbd7", Mv("b8", "d7")},
    {TwoKnights, "Nbxd7", Mv("b8", "d7")},
    {TwoKnights, "Nfd7", Mv("f6", "d7")},
    {TwoKnights, "Nd7", 0},
    {TwoRooks, "R1a3", Mv("a1", "a3")},
    {TwoRooks, "R5a3", Mv("a5", "a3")},
    {TwoRooks, "Raa3", 0},
    {TwoRooks, "Ra3", 0},
    {QueenTakes, "Qh4xe1", Mv("h4", "e1", KindCapture)},
    {QueenTakes, "Qxe1+", Mv("h4", "e1", KindCapture)},
    {Promote, "e8=Q", Mv("e7", "e8", KindPromoQueen)},
    {Promote, "e8Q", Mv("e7", "e8", KindPromoQueen)},
    {Promote, "e8q", Mv("e7", "e8", KindPromoQueen)},
    {Promote, "e8=N", Mv("e7", "e8", KindPromoKnight)},
    {Promote, "e7e8r", Mv("e7", "e8", KindPromoRook)},
    {Promote, "e7e8Q", Mv("e7", "e8", KindPromoQueen)},  // either case, unlike the protocol
    {Promote, "e8", Mv("e7", "e8", KindQuiet)},  // no letter: a kind no generator produces
    {Promote, "exd8=N+", Mv("e7", "d8", KindCapturePromoKnight)},
    {Promote, "exd8=Q", Mv("e7", "d8", KindCapturePromoQueen)},
    {Promote, "e7d8b", Mv("e7", "d8", KindCapturePromoBishop)},
    {BlackPromote, "dxe1=Q+", Mv("d2", "e1", KindCapturePromoQueen)},
    {BlackPromote, "d1=R", Mv("d2", "d1", KindPromoRook)},
    {KnightsFree, "Nd2", 0},
    {KnightPinned, "Nd2", Mv("b1", "d2")},
    {BlockPinned, "Ne4", Mv("g3", "e4")},
    {BlockFree, "Ne4", 0},
};

TEST(SanTest, TokensGiveTheirMoves) {
  for (const SanCase& c : SanCases) {
    UsePosition(c.fen);
    char got[8] = "-", want[8] = "-";
    const Move move = ParseSan(pos, c.token);
    if (move) MoveToText(got, move);
    if (c.expected) MoveToText(want, c.expected);
    EXPECT_EQ(move, c.expected) << c.token << " in " << c.fen << ": got " << got << " kind "
                                << MoveKindOf(move) << ", want " << want << " kind "
                                << MoveKindOf(c.expected);
  }
}

TEST(SanTest, ResolvingAnAmbiguityLeavesThePositionAlone) {
  UsePosition(KnightPinned);
  const uint64_t key = pos.HashKey;
  ParseSan(pos, "Nd2");
  EXPECT_EQ(pos.HashKey, key);
  char fen[96];
  PositionToFen(pos, fen);
  EXPECT_STREQ(fen, KnightPinned);
}

// ---------------------------------------------------------------- PGN reading

struct ReadResult {
  uint16_t bits = 0;
  std::string error;
  std::string output;
  std::string rest;  // what is left of the text after the game
  GameRecord record{};
};

ReadResult Read(const std::string& pgn) {
  UsePosition(StartFen);
  static const std::unique_ptr<ToolBoard> board = std::make_unique<ToolBoard>();
  board->Pos = pos;
  ReadResult r;
  std::istringstream in(pgn);
  testing::internal::CaptureStdout();
  try {
    r.bits = ReadGame(*board, in, r.record);
    AtEndOfGames(in);
    r.rest.assign(std::istreambuf_iterator<char>(in), {});
  } catch (const ToolError& e) {
    r.error = e.what();
  }
  r.output = testing::internal::GetCapturedStdout();
  ExpectStartPosition(board->Pos);
  return r;
}

std::vector<Move> StoredMoves(const GameRecord& record) {
  return std::vector<Move>(record.Moves, record.Moves + GameMoveCount(record));
}

TEST(PgnTest, ReadsMovetextPastCommentsVariationsAndGlyphs) {
  const ReadResult r = Read(
      "[Event \"x\"]\n[Result \"1-0\"]\n[White \"y\"]\n\n"
      "1. e4 {+0.25/12 1.3s} e5 $1 2. Nf3 (2. f4 {a {nested} note} exf4 (2... d5)) Nc6\n"
      "3. Bb5 a6 4. O-O {White mates, not really} 1-0\n");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.bits, 0x8000);
  EXPECT_EQ(r.record.Header, 0x8000 | 7);
  const std::vector<Move> want = {Mv("e2", "e4"), Mv("e7", "e5"), Mv("g1", "f3"), Mv("b8", "c6"),
                                  Mv("f1", "b5"), Mv("a7", "a6"), WhiteShortCastle};
  EXPECT_EQ(StoredMoves(r.record), want);
}

TEST(PgnTest, ErrorsCarryTheirTextsAndRestoreThePosition) {
  const struct {
    const char* pgn;
    const char* error;
  } cases[] = {
      {"[Result \"2-0\"]\n1. e4 2-0\n", "Result Error 1"},
      {"[Event \"no result\"]\n\n1. e4 e5 1-0\n", "Result Error 2"},
      {"[Result \"1-0\"]\n1. e4 e5 *\n", "Result * error"},
      {"[Result \"1-0\"]\n1. e4 e5 2. e5 1-0\n", "MOVE NOT LEGAL 1"},
      {"[Result \"1-0\"]\n1. e4 e5 2. Ke3 1-0\n", "MOVE NOT LEGAL 1"},
      {"[Result \"1-0\"]\n1. e4 e5 2. e8 1-0\n", "MOVE NOT LEGAL 1"},
      {"[Result \"1-0\"]\n1. d3 e5 2. Nc3 Bb4 3. Nd5 1-0\n", "MOVE NOT LEGAL 2 - check revealed"},
      {"[Result \"1-0\"]\n1. e4 e5 1-1\n", "wrong end result 1"},
      // Castling with zeros is read like castling with letters.
      {"[Result \"1-0\"]\n1. e4 e5 2. 0-0 1-0\n", "MOVE NOT LEGAL 1"},
      {"[Result \"0-1\"]\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0-0 0-1\n", "MOVE NOT LEGAL 1"},
  };
  for (const auto& c : cases) {
    const ReadResult r = Read(c.pgn);
    EXPECT_EQ(r.error, c.error) << c.pgn;
    EXPECT_EQ(r.bits, 0) << c.pgn;
  }
  // An illegal move shows the board and where the game stopped.
  const ReadResult r = Read("[Result \"1-0\"]\n1. d3 e5 2. Nc3 Bb4 3. Nd5 1-0\n");
  EXPECT_NE(r.output.find("move: Nd5, plyNo:5\n"), std::string::npos) << r.output;
}

// A game that cannot be recorded is read to its end: the next game's tags come next.
TEST(PgnTest, GamesThatAreNotRecordedAreReadOver) {
  const struct {
    const char* pgn;
    const char* output;
  } cases[] = {
      {"[Result \"*\"]\n1. e4 e5 *\n", ""},
      {"[Result \"1-0\"]\n1-0\n", ""},  // no moves
      {"[Result \"1-0\"]\n1. e4 Z9 2. d4 {a comment} 1-0\n", "move: Z9, plyNo:2\n"},
      {"[Result \"1-0\"]\n1. e4 Z9 2. d4\n", "move: Z9, plyNo:2\n"},  // no result token
      {"[Result \"1-0\"]\n1. e4 e5 2. -0-0 1-0\n", "move: -0-0, plyNo:3\n"},
      {"[FEN \"4k3/8/4K3/8/8/8/8/7R w - - 0 1\"]\n[Result \"1-0\"]\n1. Rh8# 1-0\n", ""},
  };
  for (const auto& c : cases) {
    const std::string next = "[Event \"next\"]\n";
    ReadResult r = Read(std::string(c.pgn) + "\n" + next);
    EXPECT_EQ(r.error, "") << c.pgn;
    EXPECT_EQ(r.bits, 0) << c.pgn;
    EXPECT_EQ(r.output, c.output) << c.pgn;
    EXPECT_EQ(r.rest, next) << c.pgn;
  }
  for (const char* pgn : {"[Event \"cut\"]\n[Result \"1-0", ""}) {  // ends in or before the tags
    const ReadResult r = Read(pgn);
    EXPECT_EQ(r.bits, 0);
    EXPECT_EQ(r.error, "");
  }
}

// Chess960 games are read from their FEN (castling by their rooks' files) and never recorded.
TEST(PgnTest, Chess960GamesAreReadButNotRecorded) {
  const std::string tags = "[Variant \"Chess960\"]\n[FEN \"r1k4r/pppppppp/8/8/8/8/PPPPPPPP/R5KR w KQkq - 0 1\"]\n";
  const struct {
    std::string pgn;
    const char* output;
  } cases[] = {
      {tags + "[Result \"1-0\"]\n1. O-O O-O-O 2. a3 a6 1-0\n", ""},
      {tags + "[Result \"1-0\"]\n1. O-O O-O-O 2. O-O-O 1-0\n", "move: O-O-O, plyNo:3\n"},  // the right is gone
      // Without a FEN: start position 518, where Chess960 castles as standard chess does.
      {"[Variant \"chess 960\"]\n[Result \"0-1\"]\n1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. O-O O-O 0-1\n", ""},
  };
  for (const auto& c : cases) {
    const std::string next = "[Event \"next\"]\n";
    const ReadResult r = Read(c.pgn + "\n" + next);
    EXPECT_EQ(r.error, "") << c.pgn;
    EXPECT_EQ(r.bits, 0) << c.pgn;
    EXPECT_TRUE(r.record.Result.Chess960) << c.pgn;
    EXPECT_EQ(r.output, c.output) << c.pgn;
    EXPECT_EQ(r.rest, next) << c.pgn;
  }
  // A move the Chess960 position does not allow is an error as in any game.
  EXPECT_EQ(Read(tags + "[Result \"1-0\"]\n1. Kh2 1-0\n").error, "MOVE NOT LEGAL 1");
}

// Knights going out and back: any number of legal plies.
std::string KnightShuffle(int plies) {
  static const char* const cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  std::string text;
  for (int i = 0; i < plies; ++i) {
    if (i % 2 == 0) text += std::to_string(i / 2 + 1) + ". ";
    text += cycle[i % 4];
    text += i % 8 == 7 ? "\n" : " ";
  }
  return text;
}

// Castling written with zeros is a move whatever the result; only 0-1 itself ends the game.
TEST(PgnTest, CastlingWithZerosComesBeforeTheResultToken) {
  const char* const italian = "1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 ";
  const char* const queensPawn = "1. d4 d5 2. Nc3 Nc6 3. Bf4 Bf5 4. Qd2 Qd7 5. e3 ";
  const struct {
    std::string pgn;
    uint16_t header;
    Move last;
  } cases[] = {
      {"[Result \"0-1\"]\n" + std::string(italian) + "4. 0-0 Nxe4 0-1\n", 0x4000 | 8, Mv("f6", "e4", KindCapture)},
      {"[Result \"0-1\"]\n" + std::string(italian) + "4. 0-0 0-0 0-1\n", 0x4000 | 8, BlackShortCastle},
      {"[Result \"0-1\"]\n" + std::string(queensPawn) + "0-0-0 0-1\n", 0x4000 | 10, BlackLongCastle},
      {"[Result \"1-0\"]\n" + std::string(italian) + "4. 0-0+ 1-0\n", 0x8000 | 7, WhiteShortCastle},
      {"[Result \"1/2-1/2\"]\n" + std::string(queensPawn) + "0-0-0# 6. 0-0-0 1/2-1/2\n", 0xC000 | 11,
       WhiteLongCastle},
      {"[Result \"0-1\"]\n" + std::string(italian) + "4.0-0 0-1", 0x4000 | 7, WhiteShortCastle},
  };
  for (const auto& c : cases) {
    const ReadResult r = Read(c.pgn);
    EXPECT_EQ(r.error, "") << c.pgn;
    EXPECT_EQ(r.record.Header, c.header) << c.pgn;
    EXPECT_EQ(r.record.Moves[GameMoveCount(r.record) - 1], c.last) << c.pgn;
    EXPECT_EQ(r.rest, "") << c.pgn;
  }
}

TEST(PgnTest, LongGamesStopAtTheLastStoredMove) {
  ReadResult r = Read("[Result \"1/2-1/2\"]\n" + KnightShuffle(1023) + " 1/2-1/2\n");
  EXPECT_EQ(r.record.Header, 0xC000 | 1023);
  EXPECT_EQ(r.record.Moves[1022], Mv("f3", "g1"));
  // The 1024th move is read but neither played nor stored.
  r = Read("[Result \"1/2-1/2\"]\n" + KnightShuffle(1024) + " 1/2-1/2\n");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.record.Header, 0xC000 | 1023);
}

TEST(PgnTest, FenTagOfTheInitialPositionIsRecorded) {
  const ReadResult r = Read(
      "[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n[Result \"0-1\"]\n"
      "1. f3 e5 2. g4 Qh4# 0-1\n");
  EXPECT_EQ(r.bits, 0x4000);
  EXPECT_EQ(r.record.Header, 0x4000 | 4);
}

TEST(PgnTest, FileEndingBeforeTheResultTokenIsAccepted) {
  const ReadResult r = Read("[Result \"1/2-1/2\"]\n1. e4 e5");
  EXPECT_EQ(r.bits, 0xC000);
  EXPECT_EQ(r.record.Header, 0xC000 | 2);
}

// ---------------------------------------------------------------- converters

// Each converter test runs in a fresh directory and captures what the command prints.
class ConverterTest : public testing::Test {
 protected:
  void SetUp() override {
    UsePosition(StartFen);
    ASSERT_NE(TestEngine().SetupGame(StartFen, false), SetupOutcome::Rejected);
    dir_ = fs::temp_directory_path() /
           ("horvel-tools-" + std::to_string(getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const char* name) const { return (dir_ / name).string(); }

  template <typename F>
  std::string Run(F command) {
    testing::internal::CaptureStdout();
    command();
    return testing::internal::GetCapturedStdout();
  }
  std::string Pgn2Game(const std::string& pgn, const std::string& game) {
    return Run([&] { ::Pgn2Game(pgn.c_str(), game.c_str()); });
  }
  std::string Game2Pgn(const std::string& game, const std::string& pgn) {
    return Run([&] { ::Game2Pgn(game.c_str(), pgn.c_str()); });
  }
  std::string Game2Pos(const std::string& game, const std::string& db) {
    return Run([&] { ::Game2Pos(game.c_str(), db.c_str()); });
  }
  std::string PgnList2Game(const std::string& list, const std::string& game) {
    return Run([&] { ::PgnList2Game(list.c_str(), game.c_str()); });
  }

  fs::path dir_;
};

const Move E2E4 = 0x0d24, E7E5 = Mv("e7", "e5");
const char* const TwoMoveGame = "[Result \"1-0\"]\n\n1. e4 e5 1-0\n";

TEST_F(ConverterTest, TwoMoveGameThroughAllForms) {
  const std::string pgn = Path("two.pgn"), game = Path("two.game");
  WriteFile(pgn, TwoMoveGame);
  EXPECT_EQ(Pgn2Game(pgn, game),
            "converted: 1 games. (skipped: 0)\nfile: " + pgn + " \t\tfinished\n");
  EXPECT_EQ(ReadFile(game), Words({0x8002, E2E4, E7E5}));

  // Converting again adds nothing; every game is reported as skipped.
  EXPECT_EQ(Pgn2Game(pgn, game), "Warning: game 1 (skipped) file: " + pgn +
                                      "\nconverted: 0 games. (skipped: 1)\nfile: " + pgn +
                                      " \t\tfinished\n");
  EXPECT_EQ(ReadFile(game), Words({0x8002, E2E4, E7E5}));
  ExpectStartPosition();

  const std::string back = Path("back.pgn");
  WriteFile(back, "earlier text\n");
  EXPECT_EQ(Game2Pgn(game, back), "OK\nconverted: 1 games.\n");
  EXPECT_EQ(ReadFile(back), "earlier text\n[Result \"1-0\"]\n1. e2e4 e7e5 1-0\n");

  const std::string db = Path("two.db");
  EXPECT_EQ(Game2Pos(game, db), "OK\nconverted: 1 games.\n");
  const std::string first = "1\tW\t" + std::string(StartFen) + "\te2e4\t" +
                            std::to_string(int64_t(StartPositionKey())) + "\n";
  const std::string lines = ReadFile(db);
  ASSERT_EQ(lines.substr(0, first.size()), first);
  EXPECT_EQ(lines.find("2\tW\trnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq "), first.size());
  EXPECT_NE(lines.find("\te7e5\t"), std::string::npos);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
  ExpectStartPosition();
}

TEST_F(ConverterTest, Chess960GamesAreSkippedByName) {
  const std::string pgn = Path("960.pgn"), game = Path("960.game");
  WriteFile(pgn, std::string("[Variant \"Chess960\"]\n[FEN \"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9\"]\n"
                             "[Result \"0-1\"]\n1. e4 Nd5 0-1\n\n") + TwoMoveGame);
  EXPECT_EQ(Pgn2Game(pgn, game), "Warning: game 1 (skipped: Chess960) file: " + pgn +
                                      "\nconverted: 1 games. (skipped: 1)\nfile: " + pgn + " \t\tfinished\n");
  EXPECT_EQ(ReadFile(game), Words({0x8002, E2E4, E7E5}));
  ExpectStartPosition();
}

TEST_F(ConverterTest, RealWorldFilesConvertWithTheRightCounts) {
  const std::string game = Path("all.game");
  const std::string xboard = (Fixtures / "xboard_games.pgn").string();
  const std::string annotated = (Fixtures / "annotated.pgn").string();
  // Five xboard games (CR-LF): mate, mate, repetition draw, an unfinished "*" game and a
  // game from a set-up position, which a GAME file cannot hold.
  EXPECT_EQ(Pgn2Game(xboard, game), "Warning: game 4 (skipped) file: " + xboard +
                                         "\nWarning: game 5 (skipped) file: " + xboard +
                                         "\nconverted: 3 games. (skipped: 2)\nfile: " + xboard +
                                         " \t\tfinished\n");
  EXPECT_EQ(Pgn2Game(annotated, game),
            "converted: 2 games. (skipped: 0)\nfile: " + annotated + " \t\tfinished\n");

  std::ifstream in(game, std::ios::binary);
  GameRecord record;
  std::vector<uint16_t> headers;
  while (ReadGameRecord(record, in)) headers.push_back(record.Header);
  EXPECT_EQ(headers, (std::vector<uint16_t>{0x8000 | 7, 0x4000 | 4, 0xC000 | 8, 0x8000 | 33,
                                            0xC000 | 33}));

  // The PGN that game2pgn writes reads back into the same GAME file.
  const std::string pgn = Path("back.pgn"), again = Path("again.game");
  EXPECT_EQ(Game2Pgn(game, pgn), "OK\nconverted: 5 games.\n");
  EXPECT_EQ(Pgn2Game(pgn, again), "converted: 5 games. (skipped: 0)\nfile: " + pgn + " \t\tfinished\n");
  EXPECT_EQ(ReadFile(again), ReadFile(game));
  ExpectStartPosition();
}

// Every DB line against the position replayed here: FEN, move and key of each position,
// through castling on both wings, captures and checks.
TEST_F(ConverterTest, PositionListMatchesAReplay) {
  const std::string game = Path("fixture.game"), db = Path("fixture.db");
  Pgn2Game((Fixtures / "annotated.pgn").string(), game);
  Pgn2Game((Fixtures / "xboard_games.pgn").string(), game);
  EXPECT_EQ(Game2Pos(game, db), "OK\nconverted: 5 games.\n");

  std::string expected;
  std::ifstream in(game, std::ios::binary);
  GameRecord record;
  UndoRecord undo[40];
  while (ReadGameRecord(record, in)) {
    const int count = GameMoveCount(record);
    ASSERT_LE(count, 40);
    for (int i = 0; i < count; ++i) {
      char fen[96], move[8];
      PositionToFen(pos, fen);
      MoveToText(move, record.Moves[i]);
      expected += std::to_string(i + 1) + "\t" + record.Result.Code + "\t" + fen + "\t" + move +
                  "\t" + std::to_string(int64_t(pos.HashKey)) + "\n";
      SaveUndoState(pos, undo[i]);
      MakeMove(pos, record.Moves[i], undo[i]);
    }
    for (int i = count - 1; i >= 0; --i) UnmakeMove(pos, record.Moves[i], undo[i]);
  }
  EXPECT_EQ(ReadFile(db), expected);
  ExpectStartPosition(pos);
  ExpectStartPosition();
}

TEST_F(ConverterTest, LongestGameThroughAllForms) {
  const std::string pgn = Path("long.pgn"), game = Path("long.game");
  WriteFile(pgn, "[Result \"1/2-1/2\"]\n" + KnightShuffle(1023) + " 1/2-1/2\n");
  Pgn2Game(pgn, game);
  EXPECT_EQ(ReadFile(game).size(), 2u * 1024);
  EXPECT_EQ(Game2Pos(game, Path("long.db")), "OK\nconverted: 1 games.\n");
  const std::string lines = ReadFile(Path("long.db"));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1023);
  EXPECT_EQ(Game2Pgn(game, Path("back.pgn")), "OK\nconverted: 1 games.\n");
  ExpectStartPosition();
}

TEST_F(ConverterTest, UnreadableGameIsSkippedAndTheFileGoesOn) {
  const std::string pgn = Path("mixed.pgn"), game = Path("mixed.game");
  WriteFile(pgn, "[Result \"1-0\"]\n1. e4 Z9 2. d4 1-0\n\n" + std::string(TwoMoveGame));
  EXPECT_EQ(Pgn2Game(pgn, game), "move: Z9, plyNo:2\nWarning: game 1 (skipped) file: " + pgn +
                                      "\nconverted: 1 games. (skipped: 1)\nfile: " + pgn +
                                      " \t\tfinished\n");
  EXPECT_EQ(ReadFile(game), Words({0x8002, E2E4, E7E5}));
}

TEST_F(ConverterTest, ListFileWithTrailingNewline) {
  const std::string a = Path("a.pgn"), b = Path("b.pgn"), list = Path("list.txt"),
                    game = Path("list.game");
  WriteFile(a, "\xEF\xBB\xBF" + std::string(TwoMoveGame));  // with a byte-order mark
  WriteFile(b, "[Result \"0-1\"]\n1. f3 e5 2. g4 Qh4# 0-1\n\n" + std::string(TwoMoveGame));
  WriteFile(list, a + "\n" + b + "\n");
  EXPECT_EQ(PgnList2Game(list, game),
            "converted: 1 games. (skipped: 0)\nfile: " + a + " \t\tfinished\n" +
                "Warning: game 2 (skipped) file: " + b +
                "\nconverted: 1 games. (skipped: 1)\nfile: " + b + " \t\tfinished\n" +
                "\nCONVERTED GAMES: 2\n");
  EXPECT_EQ(ReadFile(game).size(), 2u * (3 + 5));
}

// Each line of a list is one file name, read whole whatever its length, in either line ending.
TEST_F(ConverterTest, ListEntriesAreReadWhole) {
  const fs::path folder = dir_ / std::string(200, 'd');
  fs::create_directory(folder);
  const std::string longName = (folder / (std::string(100, 'p') + ".pgn")).string(),
                    after = Path("after.pgn"), list = Path("list.txt"), game = Path("list.game");
  ASSERT_GT(longName.size(), 300u);
  WriteFile(longName, TwoMoveGame);
  WriteFile(after, "[Result \"0-1\"]\n1. f3 e5 2. g4 Qh4# 0-1\n");
  for (const char* end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR-LF" : "LF");
    fs::remove(game);
    WriteFile(list, longName + end + after + end);
    EXPECT_EQ(PgnList2Game(list, game), "converted: 1 games. (skipped: 0)\nfile: " + longName +
                                            " \t\tfinished\nconverted: 1 games. (skipped: 0)\nfile: " + after +
                                            " \t\tfinished\n\nCONVERTED GAMES: 2\n");
    EXPECT_EQ(ReadFile(game).size(), 2u * (3 + 5));
  }
}

TEST_F(ConverterTest, ReadErrorEndsTheFileAndKeepsEarlierGames) {
  const std::string bad = Path("bad.pgn"), good = Path("good.pgn"), list = Path("list.txt"),
                    game = Path("err.game");
  WriteFile(bad, std::string(TwoMoveGame) + "\n[Result \"1-0\"]\n1. e4 e5 2. e5 1-0\n\n" +
                     "[Result \"0-1\"]\n1. f3 e5 2. g4 Qh4# 0-1\n");
  WriteFile(good, "[Result \"0-1\"]\n1. f3 e5 2. g4 Qh4# 0-1\n");
  const std::string out = Pgn2Game(bad, game);
  EXPECT_NE(out.find("move: e5, plyNo:3\n"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.find("converted:")),
            "converted: 1 games. (skipped: 0)\nERROR: MOVE NOT LEGAL 1 file: " + bad + "\n");
  EXPECT_EQ(ReadFile(game), Words({0x8002, E2E4, E7E5}));
  ExpectStartPosition();

  // In a list the error also stops the files after it, and no total is printed.
  WriteFile(list, bad + "\n" + good + "\n");
  const std::string listOut = PgnList2Game(list, game);
  EXPECT_EQ(listOut.find(good), std::string::npos) << listOut;
  EXPECT_EQ(listOut.find("CONVERTED GAMES"), std::string::npos) << listOut;
  EXPECT_EQ(ReadFile(game), Words({0x8002, E2E4, E7E5}));
}

TEST_F(ConverterTest, MissingFilesAndSameFileAreRefused) {
  const std::string none = Path("none"), game = Path("g.game"), pgn = Path("p.pgn");
  EXPECT_EQ(Pgn2Game(none, game), "Cannot open PGN input file: '" + none + "'\n");
  EXPECT_EQ(PgnList2Game(none, game), "Cannot open PGN input file: '" + none + "'\n");
  EXPECT_EQ(Game2Pgn(none, pgn), "Cannot open GAME input file: '" + none + "'\n");
  EXPECT_EQ(Game2Pos(none, pgn), "Cannot open GAME input file: '" + none + "'\n");
  EXPECT_FALSE(fs::exists(game));

  WriteFile(game, "");
  EXPECT_EQ(Game2Pgn(game, pgn), "OK\nconverted: 0 games.\n");
  EXPECT_EQ(Game2Pos(game, Path("p.db")), "OK\nconverted: 0 games.\n");

  WriteFile(pgn, TwoMoveGame);
  EXPECT_EQ(Pgn2Game(pgn, pgn), "Input file is also the output file: '" + pgn + "'\n");
  EXPECT_EQ(Game2Pgn(game, game), "Input file is also the output file: '" + game + "'\n");
  EXPECT_EQ(Game2Pos(game, game), "Input file is also the output file: '" + game + "'\n");
  EXPECT_EQ(ReadFile(pgn), TwoMoveGame);
  EXPECT_EQ(ReadFile(game), "");
}

TEST_F(ConverterTest, CorruptGameFilesStopWithAnError) {
  const std::vector<uint16_t> good = {0x8002, E2E4, E7E5};
  const struct {
    const char* name;
    std::string tail;  // bytes after one good game
    const char* error;
  } cases[] = {
      {"result bits 0", Words({0x0001, E2E4}), "WRONG RESULT"},
      {"too long", Words({0x8000 | 1500, E2E4}), "GAME HEADER CLAIMS 1500 MOVES (AT MOST 1023)"},
      {"cut off", Words({0x8003, E2E4, E7E5}), "GAME RECORD CUT OFF AT END OF FILE"},
      {"odd byte", std::string(1, '\x80'), "GAME RECORD CUT OFF AT END OF FILE"},
      {"illegal move", Words({0x4002, E2E4, Mv("e2", "e4")}),
       "STORED MOVE NOT LEGAL: game 2, move 2 (e2e4)"},
      {"result marker", Words({0x4001, ResultMate}), "STORED MOVE NOT LEGAL: game 2, move 1 (a8a8)"},
  };
  // Both replay every game from the initial position; the output holds game 1 only.
  const struct {
    const char* name;
    std::function<std::string(const std::string&, const std::string&)> command;
  } commands[] = {
      {"game2pos", [this](const std::string& in, const std::string& out) { return Game2Pos(in, out); }},
      {"game2pgn", [this](const std::string& in, const std::string& out) { return Game2Pgn(in, out); }},
  };
  for (const auto& command : commands) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(command.name) + ": " + c.name);
      const std::string game = Path("corrupt.game"), out = Path("corrupt.out");
      fs::remove(out);
      WriteFile(game, Words(good) + c.tail);
      EXPECT_EQ(command.command(game, out),
                "ERROR: " + std::string(c.error) + "\nconverted: 1 games.\n");
      const std::string lines = ReadFile(out);
      EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
      EXPECT_NE(lines.find("e7e5"), std::string::npos);
      ExpectStartPosition();
    }
  }
  // A broken GAME file met by the duplicate test ends the PGN conversion; the error names the
  // GAME file, and nothing is appended to it.
  const struct {
    const char* name;
    std::string bytes;
    const char* error;
  } broken[] = {
      {"result bits 0", Words({0x0002, E2E4, E7E5}), "WRONG RESULT"},
      {"cut off", Words(good) + Words({0x8003, E2E4, E7E5}), "GAME RECORD CUT OFF AT END OF FILE"},
  };
  for (const auto& c : broken) {
    SCOPED_TRACE(c.name);
    const std::string game = Path("short.game"), in = Path("in.pgn");
    WriteFile(in, TwoMoveGame);
    WriteFile(game, c.bytes);
    EXPECT_EQ(Pgn2Game(in, game),
              "converted: 0 games. (skipped: 0)\nERROR: " + std::string(c.error) + " file: " + game + "\n");
    EXPECT_EQ(ReadFile(game), c.bytes);
    ExpectStartPosition();
  }
}

// No game of a PGN file goes missing: brace comments do not nest, variations do and hold
// comments whose brackets do not count, several tags may share a line, and a game without its
// result token ends at the next game's tags. Each file holds three games.
TEST_F(ConverterTest, EveryGameOfAPgnFileIsCounted) {
  const std::string second = "[Result \"0-1\"]\n1. f3 e5 2. g4 Qh4# 0-1\n\n";
  const std::string third = "[Result \"1-0\"]\n1. d4 d5 1-0\n";
  const struct {
    const char* name;
    const char* first;
  } cases[] = {
      {"brace inside a comment", "[Result \"1-0\"]\n1. e4 {a { is text} e5 1-0\n\n"},
      {"closing brace of a line comment", "[Result \"1-0\"]\n1. e4 ; a } or { is text\ne5 1-0\n\n"},
      {"opening parenthesis in a comment in a variation",
       "[Result \"1-0\"]\n1. e4 (1. d4 {see (below} d5) e5 1-0\n\n"},
      {"closing parenthesis in a comment in a variation",
       "[Result \"1-0\"]\n1. e4 (1. d4 {)} d5 (1... Nf6 {:)})) e5 1-0\n\n"},
      {"line comment in a variation", "[Result \"1-0\"]\n1. e4 (1. d4 ; (\n d5) e5 1-0\n\n"},
      {"two tags on one line", "[White \"a\"] [Result \"1-0\"] [Black \"b]\"]\n1. e4 e5 1-0\n\n"},
      {"no result token", "[Result \"1-0\"]\n1. e4 e5\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pgn = Path("three.pgn"), game = Path("three.game");
    fs::remove(game);
    WriteFile(pgn, c.first + second + third);
    EXPECT_EQ(Pgn2Game(pgn, game), "converted: 3 games. (skipped: 0)\nfile: " + pgn + " \t\tfinished\n");
    EXPECT_EQ(ReadFile(game), Words({0x8002, E2E4, E7E5, 0x4004, Mv("f2", "f3"), E7E5, Mv("g2", "g4"),
                                     Mv("d8", "h4"), 0x8002, Mv("d2", "d4"), Mv("d7", "d5")}));
    ExpectStartPosition();
  }
}

TEST_F(ConverterTest, DirectoriesAreNotInputs) {
  const std::string dir = Path("dir"), good = Path("good.pgn"), list = Path("list.txt"),
                    game = Path("d.game"), out = Path("d.out");
  fs::create_directory(dir);
  WriteFile(good, TwoMoveGame);
  const std::string cannot = "Cannot open PGN input file: '" + dir + "'\n";
  EXPECT_EQ(Pgn2Game(dir, game), cannot);
  EXPECT_EQ(PgnList2Game(dir, game), cannot);
  // The rest of a list still converts.
  WriteFile(list, dir + "\n" + good + "\n");
  EXPECT_EQ(PgnList2Game(list, game), cannot + "converted: 1 games. (skipped: 0)\nfile: " + good +
                                          " \t\tfinished\n\nCONVERTED GAMES: 1\n");
  EXPECT_EQ(Game2Pgn(dir, out), "Cannot open GAME input file: '" + dir + "'\n");
  EXPECT_EQ(Game2Pos(dir, out), "Cannot open GAME input file: '" + dir + "'\n");
  EXPECT_FALSE(fs::exists(out));
}

// ---------------------------------------------------------------- write failures and game2book

// How a command run in a child process ended: what it printed, and its exit code (or minus the
// signal that ended it).
struct ChildResult {
  std::string output;
  int exitCode = 0;
};

// Runs command in a child process under a resource limit. SIGXFSZ is ignored there, so that a
// write beyond a file size limit fails with EFBIG instead of ending the process. An exception
// that leaves the command ends the child with exit code 98.
ChildResult RunLimited(int resource, rlim_t limit, const std::function<void()>& command) {
  ChildResult result;
  std::fflush(stdout);
  int ends[2];
  if (pipe(ends) != 0) {
    ADD_FAILURE() << "no pipe";
    return result;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    close(ends[1]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limits = {limit, limit};
    if (setrlimit(resource, &limits) != 0) _exit(99);
    int code = 0;
    try {
      command();
    } catch (...) {
      code = 98;
    }
    std::fflush(stdout);
    _exit(code);
  }
  close(ends[1]);
  char buffer[4096];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, size_t(got));
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return result;
}

// Twenty games of 1 to 20 plies: 460 bytes in a GAME file.
std::string TwentyGames() {
  std::string pgn;
  for (int plies = 1; plies <= 20; ++plies) pgn += "[Result \"1/2-1/2\"]\n" + KnightShuffle(plies) + " 1/2-1/2\n\n";
  return pgn;
}

std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// A write that fails (a file size limit, a full device) is reported and the output file is cut
// back to its size before the command: no "OK", no half-written game.
TEST_F(ConverterTest, FailedWritesLeaveTheOutputAsItWas) {
  const std::string pgn = Path("twenty.pgn"), good = Path("good.pgn"), list = Path("list.txt"),
                    source = Path("source.game"), game = Path("out.game"), text = Path("out.txt");
  WriteFile(pgn, TwentyGames());
  WriteFile(good, "[Result \"0-1\"]\n1. f3 e5 2. g4 Qh4# 0-1\n");
  WriteFile(list, pgn + "\n" + good + "\n");
  Pgn2Game(pgn, source);
  ASSERT_EQ(ReadFile(source).size(), 460u);

  constexpr rlim_t FileSizeLimit = 100;  // bytes: what the outputs hold before, and a few games
  const struct {
    const char* name;
    const std::string& out;
    std::function<void()> command;
    const char* kind;
  } cases[] = {
      {"pgn2game", game, [&] { ::Pgn2Game(pgn.c_str(), game.c_str()); }, "GAME"},
      {"pgnlist2game", game, [&] { ::PgnList2Game(list.c_str(), game.c_str()); }, "GAME"},
      {"game2pgn", text, [&] { ::Game2Pgn(source.c_str(), text.c_str()); }, "PGN"},
      {"game2pos", text, [&] { ::Game2Pos(source.c_str(), text.c_str()); }, "DB"},
  };
  const std::string before = Words({0x8002, E2E4, E7E5});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.out, before);
    const ChildResult result = RunLimited(RLIMIT_FSIZE, FileSizeLimit, c.command);
    EXPECT_EQ(result.exitCode, 0);
    const std::string error =
        "ERROR: cannot write " + std::string(c.kind) + " output file: '" + c.out + "' (File too large)\n";
    EXPECT_NE(result.output.find(error), std::string::npos) << result.output;
    for (const char* success : {"OK", "finished", "converted: 20", "CONVERTED GAMES", "good.pgn"})
      EXPECT_EQ(result.output.find(success), std::string::npos) << success << " in " << result.output;
    EXPECT_EQ(ReadFile(c.out), before);
  }
  // The GAME file takes the same games without a limit.
  EXPECT_EQ(Pgn2Game(pgn, game), "converted: 20 games. (skipped: 0)\nfile: " + pgn + " \t\tfinished\n");
  EXPECT_EQ(ReadFile(game), before + ReadFile(source));

  if (fs::exists("/dev/full")) {
    // A device holds no games to test for duplicates: the write is what fails.
    const std::string full = "ERROR: cannot write GAME output file: '/dev/full' (No space left on device)\n";
    EXPECT_EQ(Pgn2Game(pgn, "/dev/full"), full);
    EXPECT_EQ(PgnList2Game(list, "/dev/full"), full);
    EXPECT_EQ(Game2Pgn(source, "/dev/full"),
              "ERROR: cannot write PGN output file: '/dev/full' (No space left on device)\n");
    EXPECT_EQ(Game2Pos(source, "/dev/full"),
              "ERROR: cannot write DB output file: '/dev/full' (No space left on device)\n");
  }
  ExpectStartPosition();
}

// The book holds each distinct line that is not a prefix of another, in the order of the last
// game giving it, after a line with their count.
TEST_F(ConverterTest, BookLinesAndTheirOrder) {
  const Move C2C4 = Mv("c2", "c4"), D2D4 = Mv("d2", "d4"), D7D5 = Mv("d7", "d5"), G1F3 = Mv("g1", "f3");
  const std::vector<std::vector<Move>> games = {
      {E2E4, E7E5, G1F3},  // repeated by game 4
      {C2C4},
      {E2E4, E7E5},        // a prefix of game 1
      {E2E4, E7E5, G1F3},
      {D2D4, D7D5},        // a prefix of game 6
      {D2D4, D7D5, C2C4},
      {},                  // no moves
  };
  std::string bytes;
  for (const auto& moves : games) {
    std::vector<uint16_t> words = {uint16_t(0xC000 | moves.size())};
    words.insert(words.end(), moves.begin(), moves.end());
    bytes += Words(words);
  }
  const std::string game = Path("g.game"), book = Path("g.book");
  WriteFile(game, bytes);
  EXPECT_EQ(Run([&] { Game2Book(game.c_str(), book.c_str()); }),
            "OK\nconverted: 3 games. (dropped: 4)\nfile: " + book + " \t\tcreated\n");
  EXPECT_EQ(ReadFile(book), "3\n" + std::string(1, '\1') + Words({C2C4}) + "\3" + Words({E2E4, E7E5, G1F3}) +
                                "\3" + Words({D2D4, D7D5, C2C4}));
}

// The book goes to a fresh temporary file beside it, never onto a file that is there already,
// nor through a link; a failed build leaves the old book and nothing else.
TEST_F(ConverterTest, BookIsWrittenOnlyThroughAFreshTemporaryFile) {
  const std::string pgn = Path("twenty.pgn"), game = Path("openings.tmp"), reference = Path("reference.book");
  WriteFile(pgn, TwentyGames());
  Pgn2Game(pgn, game);
  const std::string games = ReadFile(game);
  Run([&] { Game2Book(game.c_str(), reference.c_str()); });
  const std::string bookBytes = ReadFile(reference);
  ASSERT_FALSE(bookBytes.empty());

  // The GAME file has the name a temporary book would take.
  const std::string book = Path("openings");
  EXPECT_NE(Run([&] { Game2Book(game.c_str(), book.c_str()); }).find("OK\n"), std::string::npos);
  EXPECT_EQ(ReadFile(game), games);
  EXPECT_EQ(ReadFile(book), bookBytes);

  // That name is a link to another file, or to no file.
  WriteFile(Path("other"), "other");
  fs::create_symlink(Path("other"), Path("linked.tmp"));
  fs::create_symlink(Path("nowhere"), Path("dangling.tmp"));
  for (const char* name : {"linked", "dangling"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(Run([&] { Game2Book(game.c_str(), Path(name).c_str()); }).find("OK\n"), std::string::npos);
    EXPECT_EQ(ReadFile(Path(name)), bookBytes);
    EXPECT_FALSE(fs::is_symlink(Path(name)));
    EXPECT_TRUE(fs::is_symlink(Path(name) + ".tmp"));
  }
  EXPECT_EQ(ReadFile(Path("other")), "other");
  EXPECT_FALSE(fs::exists(Path("nowhere")));

  // A book that cannot be written in full.
  WriteFile(book, "old book");
  const std::set<std::string> files = FilesIn(dir_);
  const ChildResult result = RunLimited(RLIMIT_FSIZE, 8, [&] { Game2Book(game.c_str(), book.c_str()); });
  EXPECT_EQ(result.output,
            "Cannot create BOOK output file: '" + book + "'\nfile: " + book + " \t\tunchanged\n");
  EXPECT_EQ(ReadFile(book), "old book");
  EXPECT_EQ(FilesIn(dir_), files);
}

// The book replaces a regular file only: a link, a FIFO or a directory of its name is refused
// and stays as it was, and nothing else is left behind.
TEST_F(ConverterTest, BookReplacesOnlyARegularFile) {
  const std::string pgn = Path("two.pgn"), game = Path("two.game");
  WriteFile(pgn, TwoMoveGame);
  Pgn2Game(pgn, game);
  WriteFile(Path("other"), "other");
  fs::create_symlink(Path("other"), Path("link.book"));
  fs::create_symlink(Path("nowhere"), Path("dangling.book"));
  ASSERT_EQ(mkfifo(Path("fifo.book").c_str(), 0600), 0);
  fs::create_directory(Path("dir.book"));
  const std::set<std::string> files = FilesIn(dir_);
  for (const char* name : {"link.book", "dangling.book", "fifo.book", "dir.book"}) {
    SCOPED_TRACE(name);
    const std::string book = Path(name);
    const fs::file_type type = fs::symlink_status(book).type();
    EXPECT_EQ(Run([&] { Game2Book(game.c_str(), book.c_str()); }),
              "ERROR: BOOK output file is not a regular file: '" + book + "'\nfile: " + book + " \t\tunchanged\n");
    EXPECT_EQ(fs::symlink_status(book).type(), type);
  }
  EXPECT_EQ(FilesIn(dir_), files);
  EXPECT_EQ(ReadFile(Path("other")), "other");
  EXPECT_FALSE(fs::exists(Path("nowhere")));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

rlim_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * rlim_t(sysconf(_SC_PAGESIZE));
}

// Every game of the given number of plies from the initial position, each with the result 1-0.
std::string AllGamesOf(int plies) {
  std::string bytes;
  std::vector<uint16_t> words = {uint16_t(0x8000 | plies)};
  std::vector<UndoRecord> records(plies);
  std::function<void()> walk = [&] {
    const int ply = int(words.size()) - 1;
    if (ply == plies) {
      bytes += Words(words);
      return;
    }
    CheckInfo check;
    ComputeCheckInfo(pos, check);
    ScoredMove list[MaxMoves];
    const ScoredMove* end = MoveGenTable[GenAll + int(pos.SideToMove)](pos, list, check);
    for (const ScoredMove* e = list; e < end; ++e) {
      if (!MakeCheckedMove(pos, MoveOf(*e), records[ply])) continue;
      words.push_back(MoveOf(*e));
      walk();
      words.pop_back();
      UnmakeMove(pos, MoveOf(*e), records[ply]);
    }
  };
  walk();
  return bytes;
}

// game2book drops empty games as it reads and keeps one copy of each line; running out of
// memory is reported, and the old book stays.
TEST_F(ConverterTest, BookBuilderMemory) {
  if (Sanitized) GTEST_SKIP() << "sanitizers reserve more address space than a limit allows";
  constexpr rlim_t Megabyte = 1 << 20;
  const std::string game = Path("g.game"), book = Path("g.book");

  // Two million empty games and one real one: 4 MB of GAME file.
  std::string empty(2 * 2000000, '\0');
  for (size_t i = 1; i < empty.size(); i += 2) empty[i] = '\x80';
  WriteFile(game, Words({0x8002, E2E4, E7E5}) + empty);
  empty.clear();
  ChildResult result = RunLimited(RLIMIT_AS, AddressSpaceInUse() + 32 * Megabyte,
                                  [&] { Game2Book(game.c_str(), book.c_str()); });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "OK\nconverted: 1 games. (dropped: 2000000)\nfile: " + book + " \t\tcreated\n");

  // The 197281 lines of four plies need several megabytes.
  const std::string all = AllGamesOf(4);
  ASSERT_EQ(all.size(), 197281u * 10);
  WriteFile(game, all);
  WriteFile(book, "old book");
  const std::set<std::string> files = FilesIn(dir_);
  result = RunLimited(RLIMIT_AS, AddressSpaceInUse() + 2 * Megabyte,
                      [&] { Game2Book(game.c_str(), book.c_str()); });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "ERROR: out of memory building the book from GAME file: '" + game +
                               "'\nfile: " + book + " \t\tunchanged\n");
  EXPECT_EQ(ReadFile(book), "old book");
  EXPECT_EQ(FilesIn(dir_), files);
  ExpectStartPosition();
}

// The legality check of the readers must accept exactly the moves the generator produces.
TEST(GameFileTest, GeneratedMoveTestMatchesTheGenerator) {
  const char* const fens[] = {
      StartFen, Castles, NoCastles, EnPassant, Promote, BlackPromote, KnightPinned,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "r1bq1rk1/pP3ppp/2n5/8/8/5N2/P1p2PPP/RNBQKB1R b KQ -",
      "3k4/8/8/2Pp4/8/8/8/4K2r w - d6",
  };
  for (const char* fen : fens) {
    UsePosition(fen);
    CheckInfo check;
    ComputeCheckInfo(pos, check);
    ScoredMove list[MaxMoves];
    const int generator = (check.Checkers ? GenEvasions : GenAll) + int(pos.SideToMove);
    const ScoredMove* end = MoveGenTable[generator](pos, list, check);
    std::vector<bool> generated(65536);
    for (const ScoredMove* e = list; e < end; ++e) generated[MoveOf(*e)] = true;
    int mismatches = 0;
    for (int word = 1; word < 65536; ++word) {
      if (IsGeneratedMove(pos, Move(word), check) != generated[word] && ++mismatches <= 3) {
        char text[8];
        MoveToText(text, Move(word));
        ADD_FAILURE() << fen << ": " << text << " kind " << (word >> 12);
      }
    }
  }
}

TEST(GameIndexTest, FindsExactlyTheStoredGames) {
  GameRecord a{}, b{};
  a.Header = 0x8002;
  a.Moves[0] = E2E4;
  a.Moves[1] = E7E5;
  b = a;
  b.Header = 0x4002;  // same moves, other result
  GameIndex index;
  index.Add(a);
  EXPECT_TRUE(index.Contains(a));
  EXPECT_FALSE(index.Contains(b));
  b.Header = 0x8001;  // a prefix of a
  EXPECT_FALSE(index.Contains(b));
}

}  // namespace
