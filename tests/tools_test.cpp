// SAN and PGN reading, the GAME file and the converter commands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

void UsePosition(const char* fen) {
  static const bool tablesReady = (InitTables(), true);
  (void)tablesReady;
  ASSERT_TRUE(SetupPosition(fen)) << fen;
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

// Every position-changing routine must leave the start position as it found it.
void ExpectStartPosition() {
  EXPECT_EQ(HashKey, StartPositionKey());
  char fen[96];
  PositionToFen(fen);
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
    {Promote, "e8", Mv("e7", "e8", KindQuiet)},  // no letter: a kind no generator produces
    {Promote, "exd8=N+", Mv("e7", "d8", KindCapturePromoKnight)},
    {Promote, "exd8=Q", Mv("e7", "d8", KindCapturePromoQueen)},
    {Promote, "e7d8b", Mv("e7", "d8", KindCapturePromoBishop)},
    {BlackPromote, "dxe1=Q+", Mv("d2", "e1", KindCapturePromoQueen)},
    {BlackPromote, "d1=R", Mv("d2", "d1", KindPromoRook)},
    {KnightsFree, "Nd2", 0},
    {KnightPinned, "Nd2", Mv("b1", "d2")},
};

TEST(SanTest, TokensGiveTheirMoves) {
  for (const SanCase& c : SanCases) {
    UsePosition(c.fen);
    char got[8] = "-", want[8] = "-";
    const Move move = ParseSan(c.token);
    if (move) MoveToText(got, move);
    if (c.expected) MoveToText(want, c.expected);
    EXPECT_EQ(move, c.expected) << c.token << " in " << c.fen << ": got " << got << " kind "
                                << MoveKindOf(move) << ", want " << want << " kind "
                                << MoveKindOf(c.expected);
  }
}

TEST(SanTest, ResolvingAnAmbiguityLeavesThePositionAlone) {
  UsePosition(KnightPinned);
  const uint64_t key = HashKey;
  ParseSan("Nd2");
  EXPECT_EQ(HashKey, key);
  char fen[96];
  PositionToFen(fen);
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
  ReadResult r;
  std::istringstream in(pgn);
  testing::internal::CaptureStdout();
  try {
    r.bits = ReadGame(in, r.record);
    AtEndOfGames(in);
    r.rest.assign(std::istreambuf_iterator<char>(in), {});
  } catch (const ToolError& e) {
    r.error = e.what();
  }
  r.output = testing::internal::GetCapturedStdout();
  ExpectStartPosition();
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
      // Castling with zeros in a game Black won is the start of the result token.
      {"[Result \"0-1\"]\n1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. 0-0 Nxe4 0-1\n", "wrong end result 1"},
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
      {"[Result \"1-0\"]\n1. e4 e5 2. 0-0 1-0\n", "move: -0, plyNo:3\n"},
      {"[Result \"1-0\"]\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0-0 1-0\n", "move: -0-0, plyNo:7\n"},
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
  PlyRecord undo[40];
  while (ReadGameRecord(record, in)) {
    const int count = GameMoveCount(record);
    ASSERT_LE(count, 40);
    for (int i = 0; i < count; ++i) {
      char fen[96], move[8];
      PositionToFen(fen);
      MoveToText(move, record.Moves[i]);
      expected += std::to_string(i + 1) + "\t" + record.Result.Code + "\t" + fen + "\t" + move +
                  "\t" + std::to_string(int64_t(HashKey)) + "\n";
      SaveUndoState(undo[i]);
      MakeMove(record.Moves[i], undo[i]);
    }
    for (int i = count - 1; i >= 0; --i) UnmakeMove(record.Moves[i], undo[i]);
  }
  EXPECT_EQ(ReadFile(db), expected);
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
                "Cannot open PGN input file: ''\n\nCONVERTED GAMES: 2\n");
  EXPECT_EQ(ReadFile(game).size(), 2u * (3 + 5));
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string game = Path("corrupt.game"), db = Path("corrupt.db");
    fs::remove(db);
    WriteFile(game, Words(good) + c.tail);
    EXPECT_EQ(Game2Pos(game, db), "ERROR: " + std::string(c.error) + "\nconverted: 1 games.\n");
    const std::string lines = ReadFile(db);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);  // game 1 only
    ExpectStartPosition();
  }
  // game2pgn does not replay; the file's shape errors stop it likewise.
  const std::string game = Path("short.game"), pgn = Path("short.pgn");
  WriteFile(game, Words(good) + Words({0x8003, E2E4}));
  EXPECT_EQ(Game2Pgn(game, pgn), "ERROR: GAME RECORD CUT OFF AT END OF FILE\nconverted: 1 games.\n");
  // A broken GAME file met by the duplicate test ends the PGN conversion.
  const std::string in = Path("in.pgn");
  WriteFile(in, TwoMoveGame);
  WriteFile(game, Words({0x0002, E2E4, E7E5}));
  EXPECT_EQ(Pgn2Game(in, game),
            "converted: 0 games. (skipped: 0)\nERROR: WRONG RESULT file: " + in + "\n");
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
    PlyRecord record;
    ComputeCheckInfo(record);
    ScoredMove list[MaxMoves];
    const int generator = (record.Check.Checkers ? GenEvasions : GenAll) + int(SideToMove);
    const ScoredMove* end = MoveGenTable[generator](list, record.Check);
    std::vector<bool> generated(65536);
    for (const ScoredMove* e = list; e < end; ++e) generated[MoveOf(*e)] = true;
    int mismatches = 0;
    for (int word = 1; word < 65536; ++word) {
      if (IsGeneratedMove(Move(word), record.Check) != generated[word] && ++mismatches <= 3) {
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
  EXPECT_TRUE(GamesEqual(a, a));
  EXPECT_FALSE(GamesEqual(a, b));
}

}  // namespace
