// The search: draw detection, move ordering, quiescence with book entries, the root's answers
// and log lines, and the stop rule of the first iteration.
#include <gtest/gtest.h>
#include "support/test_engine.h"
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "base/tables.h"
#include "eval/classic_eval.h"
#include "game/engine.h"
#include "base/log.h"
#include "movegen/movegen.h"
#include "movegen/scores.h"
#include "position/notation.h"
#include "board/invariants.h"
#include "position/setup.h"
#include "search/classic_ordering.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

// The search thread of these tests, the undo records of the game moves played on its position,
// and a pawn cache for evaluations outside the search.
Worker& T() { return TestWorker(); }
PawnCache& Pawns() {
  static const std::unique_ptr<PawnCache> cache = [] {
    auto c = std::make_unique<PawnCache>();
    c->Clear();
    return c;
  }();
  return *cache;
}
int16_t Evaluate() { return Evaluate(T().Pos, Pawns()); }
const uint32_t* CheckCount() { return T().Classic.CheckCounts(); }

UndoRecord GameUndo[64];
int GameMoves = 0;

// A new game from fen: the table cleared (by the game's setup), the thread's history and
// killers cleared, its position the game's.
void SetUpPosition(const char* fen) {
  static bool tablesReady = false;
  if (!tablesReady) {
    InitTables();
    tablesReady = true;
  }
  ASSERT_NE(TestEngine().SetupGame(fen, false), SetupOutcome::Rejected) << fen;
  Worker& t = T();
  t.Pos = TestEngine().GamePosition();
  t.Limits = SearchLimits{};
  t.ClearMoveHistory();
  for (PlyRecord& r : t.Classic.Plies) r.Killer1 = r.Killer2 = 0;
  GameMoves = 0;
  t.Classic.Current = t.Classic.Plies;
}

// The legal move of the side to move written as text, or 0.
Move FindMove(const std::string& text) {
  ScoredMove list[MaxMoves];
  const Position& pos = T().Pos;
  CheckInfo check;
  ComputeCheckInfo(pos, check);
  const int kind = check.Checkers ? GenEvasions : GenAll;
  ScoredMove* end = MoveGenTable[kind + pos.SideToMove](pos, list, check);
  for (ScoredMove* p = list; p < end; ++p) {
    char buffer[8];
    MoveToText(buffer, MoveOf(*p));
    if (text == buffer) return MoveOf(*p);
  }
  return 0;
}

// Plays moves as game moves (never taken back).
void Play(std::initializer_list<const char*> moves) {
  for (const char* text : moves) {
    const Move m = FindMove(text);
    ASSERT_NE(m, 0) << text;
    UndoRecord& undo = GameUndo[GameMoves++];
    SaveUndoState(T().Pos, undo);
    MakeMove(T().Pos, m, undo);
  }
}

void PrepareSearch(uint32_t depth) {
  TestTable().Clear();
  T().Limits.Depth = depth;
  T().Control->Stop.store(NoStop);
}

Move Think() { return T().Think(); }
ScoredMove* RootList() { return T().RootList(); }

std::string Text(Move m) {
  char buffer[8];
  MoveToText(buffer, m);
  return buffer;
}

// Runs the body with the log open in a fresh temporary directory; returns the log's lines.
template <typename Body>
std::vector<std::string> WithLog(Body body) {
  char dir[] = "/tmp/horvel-search-XXXXXX";
  EXPECT_NE(mkdtemp(dir), nullptr);
  char old[4096];
  EXPECT_NE(getcwd(old, sizeof old), nullptr);
  EXPECT_EQ(chdir(dir), 0);
  OpenLog();
  body();
  CloseLog();
  std::vector<std::string> lines;
  std::ifstream in("Horvel.log");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::remove("Horvel.log");
  EXPECT_EQ(chdir(old), 0);
  rmdir(dir);
  return lines;
}

// ---------------------------------------------------------------------------------------
// Draws by rule

TEST(DetectDraw, KnightShuffleRepeatsOnceThenTwice) {
  SetUpPosition(StartFen);
  Play({"g1f3", "g8f6", "f3g1"});
  const Position& pos = T().Pos;
  EXPECT_EQ(DetectDraw(pos, 1), 0);  // three reversible moves: too few to repeat
  EXPECT_EQ(MoveRepeats(pos, FindMove("f6g8")), 1);
  Play({"f6g8"});
  EXPECT_EQ(DetectDraw(pos, 1), ResultRepetition);
  EXPECT_EQ(DetectDraw(pos, 2), 0);
  Play({"g1f3", "g8f6", "f3g1"});
  EXPECT_EQ(MoveRepeats(pos, FindMove("f6g8")), 2);
  EXPECT_EQ(MoveRepeats(pos, FindMove("e7e5")), 0);  // pawn moves never repeat
  Play({"f6g8"});
  EXPECT_EQ(DetectDraw(pos, 2), ResultRepetition);
  // The search does not start in a position already drawn: the marker, no node, no log line.
  PrepareSearch(6);
  const auto log = WithLog([] { EXPECT_EQ(Think(), ResultRepetition); });
  EXPECT_EQ(ScoreOf(RootList()[0]), 0);
  EXPECT_EQ(T().Nodes(), 0u);
  EXPECT_TRUE(log.empty());
}

TEST(DetectDraw, FiftyMovesAndMaterial) {
  struct Case {
    const char* fen;
    int counter;
    Move expected;
  };
  const Case cases[] = {
      {"8/8/4k3/8/8/3BK3/8/8 w - -", 0, ResultNoMaterial},      // bishop alone
      {"8/8/4k3/8/8/3NK3/8/8 b - -", 150, ResultNoMaterial},    // material decides first
      {"8/8/3nk3/8/8/3NK3/8/8 w - -", 0, 0},                    // two minor pieces
      {"8/8/4k3/8/8/4K3/4P3/8 w - -", 0, 0},                    // a pawn
      {"8/8/3rk3/8/8/3RK3/8/8 w - -", 100, ResultFiftyMoves},
      {"8/8/3rk3/8/8/3RK3/8/8 w - -", 99, 0},
  };
  for (const Case& c : cases) {
    SetUpPosition(c.fen);
    T().Pos.HistoryPtr->Reversible = uint16_t(c.counter);
    EXPECT_EQ(DetectDraw(T().Pos, 1), c.expected) << c.fen << " counter " << c.counter;
  }
}

// ---------------------------------------------------------------------------------------
// Ordering

TEST(Ordering, SinglePhaseTakesTheEarliestOfEqualScores) {
  ScoredMove list[] = {MakeScored(1, -30000), MakeScored(2, 50), MakeScored(3, -30000),
                       MakeScored(4, 50), MakeScored(5, -30000)};
  std::vector<Move> order;
  for (ScoredMove* p = list; p < list + 5; ++p) {
    PickNextMove(p, list + 5);
    order.push_back(MoveOf(*p));
  }
  // 4 moves up to the second place when 2 is taken, 3 and 5 keep their relative order after 1
  // is exchanged away: the earliest entry of equal score is always the one taken.
  EXPECT_EQ(order, (std::vector<Move>{2, 4, 3, 1, 5}));
}

TEST(Ordering, TwoPhasePickOrdersQuietMovesByHistoryKeys) {
  // The side to move's history counters, all 0 at first.
  static uint32_t history[HistorySize];
  PlyRecord& r = T().Classic.Plies[1];
  // Keys 3, 3 and 9 (history 0 + HistoryKeyOffset + score): 9 first, exchanged with the first
  // 3, after which the second 3 stands before the first.
  ScoredMove* list = T().RootList() + 100;
  list[0] = MakeScored(0x0041, 3 - HistoryKeyOffset);
  list[1] = MakeScored(0x0042, 3 - HistoryKeyOffset);
  list[2] = MakeScored(0x0043, 9 - HistoryKeyOffset);
  r.ListEnd = list + 3;
  TwoPhasePicker picker(list);
  std::vector<Move> order;
  for (r.ListCursor = list; r.ListCursor < r.ListEnd; ++r.ListCursor) {
    picker.Pick(r, history);
    order.push_back(MoveOf(*r.ListCursor));
  }
  EXPECT_EQ(order, (std::vector<Move>{0x0043, 0x0042, 0x0041}));

  // Promising moves (PromisingFloor and up) first by score; then the rest by history plus
  // score, so castling precedes plain quiet moves of equal history and history beats order.
  history[0x0101 & HistoryIndexBits] = 2000;
  list[0] = MakeScored(0x0100, QuietScore);
  list[1] = MakeScored(0x0101, QuietScore);
  list[2] = MakeScored(0x0102, CaptureBase + 100);
  list[3] = MakeScored(WhiteShortCastle, ShortCastleScore);
  list[4] = MakeScored(0x0104, Killer1Score);
  r.ListEnd = list + 5;
  TwoPhasePicker picker2(list);
  order.clear();
  for (r.ListCursor = list; r.ListCursor < r.ListEnd; ++r.ListCursor) {
    picker2.Pick(r, history);
    order.push_back(MoveOf(*r.ListCursor));
  }
  EXPECT_EQ(order, (std::vector<Move>{0x0102, 0x0104, 0x0101, WhiteShortCastle, 0x0100}));
}

TEST(Ordering, RescoringPutsHashMoveFirstAndPlacesKillers) {
  PlyRecord r{};
  r.HashMove = 0x0200;
  r.Killer1 = 0x0200;  // a killer that is also the hash move counts as the hash move
  r.Killer2 = 0x0201;
  const ScoredMove original[] = {MakeScored(0x0200, QuietScore),
                                 MakeScored(0x0201, CaptureBase + 200),
                                 MakeScored(0x0202, CaptureBase + 500)};
  ScoredMove list[3];
  std::memcpy(list, original, sizeof list);
  Rescore<false>(r, list, list + 3);
  EXPECT_EQ(ScoreOf(list[0]), HashMoveScore);
  EXPECT_EQ(ScoreOf(list[1]), Killer2Score);  // a capture as killer drops below the good captures
  EXPECT_EQ(ScoreOf(list[2]), CaptureBase + 500);
  std::memcpy(list, original, sizeof list);
  r.HashMove = 0;
  Rescore<true>(r, list, list + 3);
  EXPECT_EQ(ScoreOf(list[0]), QuietScore + QuiesceKiller1Bonus);
  EXPECT_EQ(ScoreOf(list[1]), CaptureBase + 200 + QuiesceKiller2Bonus);
  EXPECT_EQ(ScoreOf(list[2]), CaptureBase + 500);
}

// ---------------------------------------------------------------------------------------
// Quiescence and book entries

TEST(Quiesce, BookEntryDoesNotEndTheNode) {
  // The book plants e2e4 for the initial position over a cleared slot (depth 0, exact,
  // score -8190). Inside the search that slot must not be taken as a result.
  SetUpPosition(StartFen);
  const int standPat = Evaluate();
  Worker& t = T();
  TestTable().StoreBookMove(t.Pos, 0x0d24);
  t.Classic.Plies[0].ListEnd = t.RootList();
  t.Classic.Current = t.Classic.Plies + 1;
  t.Classic.IterationDepth = 3;
  EXPECT_EQ(t.Classic.Quiesce(0, 1, -MateScore, MateScore), standPat);
  EXPECT_GT(t.Classic.AlphaBeta(1, 1, -MateScore, MateScore, false), -100);
  t.Classic.Current = t.Classic.Plies;
}

TEST(Quiesce, ScoresMateAndBareMaterial) {
  // Black is mated: no evasion, ply - 8100, stored as an exact mate entry.
  SetUpPosition("R5k1/5ppp/8/8/8/8/8/6K1 b - -");
  Worker& t = T();
  t.Classic.Plies[0].ListEnd = t.RootList();
  t.Classic.Current = t.Classic.Plies + 1;
  EXPECT_EQ(t.Classic.Quiesce(0, 1, -MateScore, MateScore), 1 - MateScore);
  const TTSlot* slot = TestTable().Probe(t.Pos);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(SlotMove(*slot), ResultMate);
  EXPECT_EQ(SlotBound(*slot), BoundExact);
  // White, a rook down, captures it and leaves a lone knight: a draw, better than standing pat.
  SetUpPosition("8/8/8/3kr3/8/5N2/8/7K w - -");
  t.Classic.Plies[0].ListEnd = t.RootList();
  t.Classic.Current = t.Classic.Plies + 1;
  ASSERT_LT(Evaluate(), 0);
  EXPECT_EQ(t.Classic.Quiesce(0, 1, -MateScore, MateScore), 0);
  t.Classic.Current = t.Classic.Plies;
}

// ---------------------------------------------------------------------------------------
// The root

TEST(Think, MateInOneLogsTheIterationAndTheMate) {
  SetUpPosition("6k1/5ppp/8/8/8/8/8/R5K1 w - -");
  PrepareSearch(127);
  Move best = 0;
  const auto log = WithLog([&] { best = Think(); });
  EXPECT_EQ(Text(best), "a1a8");
  EXPECT_EQ(MoveOf(RootList()[0]), best);
  EXPECT_EQ(ScoreOf(RootList()[0]), 8099);
  EXPECT_EQ(log, (std::vector<std::string>{"-FEN:\t6k1/5ppp/8/8/8/8/8/R5K1 w - -",
                                           "-E: 2:\t8099\ta1a8 # ", "--- MATE: 8099",
                                           "-***HT: 8099"}));
}

TEST(Think, FindsMatesAtTheirDistance) {
  struct Case {
    const char* fen;
    int score;
    const char* move;
  };
  const Case cases[] = {
      {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -", 8097, "g3g6"},  // mate in two
      {"rnbqkbnr/ppppp2p/5p2/6pQ/4P3/8/PPPP1PPP/RNB1KBNR b KQkq -", -8100, nullptr},
      // The widest position known (218 moves): its lists fit the move stack and keys.
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - -", 8099, nullptr},
      // Fifteen queens evaluate beyond the mate scores: Black's moves must still count as
      // legal (no false stalemate) and the real mate be found.
      {"QQQQQQQK/QQQQQQQQ/8/8/8/8/pp6/kn6 b - -", -8098, nullptr},
  };
  for (const Case& c : cases) {
    SetUpPosition(c.fen);
    PrepareSearch(5);
    const Move best = Think();
    EXPECT_EQ(ScoreOf(RootList()[0]), c.score) << c.fen;
    if (c.move) {
      EXPECT_EQ(Text(best), c.move);
    }
    if (c.score == -8100) {
      EXPECT_EQ(best, ResultMate);
    }
    EXPECT_TRUE(PositionInvariantsHold(T().Pos));
    // Every node that counted a check took it back on its way out.
    EXPECT_EQ(CheckCount()[0], 0u);
    EXPECT_EQ(CheckCount()[1], 0u);
  }
}

// The search's answer and its node count are fixed by its rules: move generation order,
// ordering keys, table replacement, pruning, extensions and the evaluation. The values below
// are the engine's own, pinned so that a change in any of those rules shows; a change made on
// purpose records them anew. Each position is searched to depth 5, then to depth 6 with the
// table, killers and history kept, so the second search starts from the first one's root entry.
struct SearchResult {
  std::string move;
  int score;
  uint64_t nodes;
  bool operator==(const SearchResult&) const = default;
};
void PrintTo(const SearchResult& r, std::ostream* out) {
  *out << r.move << " score " << r.score << " nodes " << r.nodes;
}

std::vector<SearchResult> SearchFiveThenSix(const char* fen, std::initializer_list<const char*> moves) {
  SetUpPosition(fen);
  Play(moves);
  T().Classic.Current = T().Classic.Plies;
  PrepareSearch(5);
  std::vector<SearchResult> results;
  for (const uint32_t depth : {5u, 6u}) {
    T().Limits.Depth = depth;
    const Move best = Think();
    results.push_back({Text(best), ScoreOf(RootList()[0]), T().Nodes()});
  }
  return results;
}

// Game moves played first give the draw test and the repetition check at the root a history
// to walk: both searches are pinned.
TEST(Think, AnswersAndNodeCountsAfterGameMoves) {
  struct Case {
    const char* fen;
    std::initializer_list<const char*> moves;
    SearchResult depthFive, depthSix;
  };
  const Case cases[] = {
      {StartFen, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"}, {"b1c3", 16, 4834},
       {"e2e3", 8, 23258}},
      {StartFen, {"e2e4", "e7e5", "g1f3", "b8c6", "f3g1", "c6b8", "g1f3"}, {"g8f6", -8, 12133},
       {"g8f6", -34, 44895}},
      {"8/8/8/8/6k1/8/3QK3/7q w - -", {"e2f2", "h1h2", "f2e1", "h2h1", "e1e2", "h1h2"},
       {"e2d3", -2, 2720}, {"e2d3", -3, 3310}},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
       {"g1h1", "g8h8", "h1g1", "h8g8"}, {"c3d5", 60, 18246}, {"c3d5", 46, 52611}},
  };
  for (const Case& c : cases) {
    const auto results = SearchFiveThenSix(c.fen, c.moves);
    EXPECT_EQ(results[0], c.depthFive) << c.fen << " depth 5";
    EXPECT_EQ(results[1], c.depthSix) << c.fen << " depth 6";
  }
}

// Without game moves the first search is the start of the bench's search of the same position
// from the same empty table, which the bench signature covers; only the second search, resumed
// from the table, is pinned here.
TEST(Think, AnswersAndNodeCountsOfASecondSearchFromTheTable) {
  struct Case {
    const char* fen;
    SearchResult depthSix;
  };
  const Case cases[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", {"e2a6", -14, 183921}},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", {"d7c8q", 554, 31585}},
      {"8/1P6/8/8/8/8/5kp1/K7 w - -", {"b7b8q", -2, 2381}},
      // The first search finds a mate: the second restarts at depth 2 with the mate as its
      // lower bound and stops as soon as its depth reaches the mate.
      {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -", {"g3g6", 8097, 165}},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", {"b4f4", 7, 9040}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchFiveThenSix(c.fen, {})[1], c.depthSix) << c.fen;
  }
}

TEST(Think, ResumesFromTheDepthOfAnExactRootEntry) {
  SetUpPosition("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -");
  PrepareSearch(4);
  Think();
  const int depthFour = ScoreOf(RootList()[0]);
  T().Limits.Depth = 5;  // the table is kept
  const auto log = WithLog([] { Think(); });
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].rfind("-E: 4:\t" + std::to_string(depthFour) + "\t", 0), 0u) << log[1];
  EXPECT_EQ(log[2].rfind("-E: 5:\t", 0), 0u) << log[2];
}

TEST(Think, StalemateAtTheRootEndsAfterOneIteration) {
  SetUpPosition("7k/5Q2/6K1/8/8/8/8/8 b - -");
  PrepareSearch(127);
  Move best = 0;
  const auto log = WithLog([&] { best = Think(); });
  EXPECT_EQ(best, ResultStalemate);
  EXPECT_EQ(ScoreOf(RootList()[0]), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"-FEN:\t7k/5Q2/6K1/8/8/8/8/8 b - -", "-***HT: 0"}));
}

TEST(Think, DepthTwoCompletesDespiteARaisedStopFlag) {
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -";
  SetUpPosition(fen);
  PrepareSearch(2);
  const Move depthTwo = Think();
  const int depthTwoScore = ScoreOf(RootList()[0]);

  SetUpPosition(fen);
  PrepareSearch(127);
  T().Control->Stop.store(StopAfterFirstIteration);
  Move best = 0;
  const auto log = WithLog([&] { best = Think(); });
  T().Control->Stop.store(NoStop);
  EXPECT_EQ(best, depthTwo);
  EXPECT_EQ(ScoreOf(RootList()[0]), depthTwoScore);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].rfind("-E: 2:\t", 0), 0u) << log[1];
  EXPECT_EQ(log[2], "-***HT: " + std::to_string(depthTwoScore));
  EXPECT_TRUE(PositionInvariantsHold(T().Pos));
}

TEST(PrincipalVariation, FollowsOnlyMovesThatFitThePosition) {
  SetUpPosition(StartFen);
  Worker& t = T();
  const uint64_t key = t.Pos.HashKey;
  char buffer[1024];
  // A slot of this position holding a move that does not fit it (black pawn move, White to
  // move), as a key collision would leave.
  TestTable().Store(t.Pos, MakeMoveWord(E7, E5, KindQuiet), 0, 3, BoundExact);
  t.Classic.FormatPrincipalVariation(buffer, buffer + sizeof buffer, 3);
  EXPECT_STREQ(buffer, "ERROR");
  EXPECT_EQ(t.Pos.HashKey, key);
  // A fitting chain is followed up to n moves; then "NOE " where the table has nothing.
  TestTable().Clear();
  TestTable().Store(t.Pos, FindMove("e2e4"), 0, 3, BoundExact);
  t.Classic.FormatPrincipalVariation(buffer, buffer + sizeof buffer, 3);
  EXPECT_STREQ(buffer, "e2e4 NOE ");
  t.Classic.FormatPrincipalVariation(buffer, buffer + sizeof buffer, 1);
  EXPECT_STREQ(buffer, "e2e4 ");
  // An en-passant word whose pawn stands far from the capture square.
  SetUpPosition("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6");
  TestTable().Store(t.Pos, MakeMoveWord(G2, F6, KindEnPassant), 0, 3, BoundExact);  // g2 "takes" on f6
  t.Classic.FormatPrincipalVariation(buffer, buffer + sizeof buffer, 3);
  EXPECT_STREQ(buffer, "ERROR");
  // Castling is followed while the right and the empty squares allow it.
  SetUpPosition("r3k2r/8/8/8/8/8/8/R3K2R w Kkq -");
  TestTable().Store(t.Pos, WhiteShortCastle, 0, 3, BoundExact);
  t.Classic.FormatPrincipalVariation(buffer, buffer + sizeof buffer, 3);
  EXPECT_STREQ(buffer, "e1g1 NOE ");
  TestTable().Store(t.Pos, WhiteLongCastle, 0, 4, BoundExact);  // no right to castle long
  t.Classic.FormatPrincipalVariation(buffer, buffer + sizeof buffer, 3);
  EXPECT_STREQ(buffer, "ERROR");
  SetUpPosition(StartFen);
  TestTable().Store(t.Pos, FindMove("e2e4"), 0, 3, BoundExact);
  // A small buffer is never overrun.
  t.Classic.FormatPrincipalVariation(buffer, buffer + 4, 3);
  EXPECT_LT(std::strlen(buffer), 4u);
  EXPECT_EQ(t.Pos.HashKey, key);
  EXPECT_TRUE(PositionInvariantsHold(T().Pos));
}

}  // namespace
