// The strong style: its static exchange, its evaluation (colour symmetry, the tuner's trace) and
// its search (mates with their distance, tactics, stops, node budgets, allowed root moves, the
// answer it leaves for the game layer).
#include <gtest/gtest.h>
#include "support/test_engine.h"

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/tables.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "base/log.h"
#include "eval/strong_eval.h"
#include "search/timeman.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "position/setup.h"
#include "search/strong_picker.h"
#include "search/search.h"
#include "search/strong_search.h"
#include "search/worker.h"
#include "search/tt.h"

namespace {

void InitOnce() {
  static bool ready = false;
  if (!ready) {
    InitTables();
    ready = true;
  }
}

Position PositionOf(const std::string& fen) {
  InitOnce();
  Position pos;
  EXPECT_TRUE(SetupPosition(pos, fen.c_str())) << fen;
  return pos;
}

Move Parse(const Position& pos, const char* text) {
  Move moves[MaxMoves];
  Position copy = pos;
  const int n = LegalMoves(copy, moves);
  const Move m = ParseCoordinateMove(pos, text);
  for (int i = 0; i < n; ++i)
    if (moves[i] == m) return m;
  ADD_FAILURE() << text << " is not legal here";
  return 0;
}

std::string Text(Move m) {
  char buffer[8];
  MoveToText(buffer, m);
  return buffer;
}

// The same position with the colours exchanged: ranks mirrored, cases swapped, the other side
// to move, castling rights and en-passant square mirrored.
std::string FlipFen(const std::string& fen) {
  const size_t space = fen.find(' ');
  std::string placement = fen.substr(0, space), rest = fen.substr(space + 1);
  std::string ranks[8];
  int r = 0;
  for (char c : placement) {
    if (c == '/') {
      ++r;
      continue;
    }
    ranks[r] += char(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
  }
  std::string flipped;
  for (int i = 7; i >= 0; --i) flipped += ranks[i] + (i ? "/" : "");
  char side = rest[0] == 'w' ? 'b' : 'w';
  std::string castle = rest.substr(2, rest.find(' ', 2) - 2), swapped;
  for (char c : castle)
    swapped += c == '-' ? '-' : char(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
  // Castling letters in the usual order: KQkq.
  std::string ordered;
  for (char c : std::string("KQkq"))
    if (swapped.find(c) != std::string::npos) ordered += c;
  if (ordered.empty()) ordered.assign(1, '-');
  std::string ep = rest.substr(rest.find(' ', 2) + 1);
  if (ep != "-") ep = std::string(1, ep[0]) + char('1' + ('8' - ep[1]));
  return flipped + " " + side + " " + ordered + " " + ep;
}

// The search thread of these tests.
Worker& Thread() { return TestWorker(); }

// A strong search of fen within limits, on a cleared table and fresh tables.
Worker& SearchStrong(const std::string& fen, uint32_t depth, uint64_t nodes = NoNodeLimit) {
  Worker& t = Thread();
  t.Pos = PositionOf(fen);
  t.Limits = SearchLimits{};
  t.Limits.Style = SearchStyle::Strong;
  t.Limits.Depth = depth;
  t.Limits.Nodes = nodes;
  TestTable().Clear();
  t.Clear();
  Thread().Control->Stop.store(NoStop);
  t.Think();
  return t;
}

bool IsLegal(const std::string& fen, Move m) {
  Position pos = PositionOf(fen);
  return IsLegalMove(pos, m);
}

TEST(StrongExchange, PlaysOutTheCapturesOnTheTargetSquare) {
  struct Case {
    const char* fen;
    const char* move;
    int threshold;
    bool expected;
  };
  const Case cases[] = {
      // An undefended knight: a clean win of its value, not more.
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - -", "e4d5", 320, true},
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - -", "e4d5", 321, false},
      // A rook takes a pawn defended by a pawn: it loses the exchange.
      {"4k3/8/2p5/3p4/8/8/3R4/4K3 w - -", "d2d5", 0, false},
      {"4k3/8/2p5/3p4/8/8/3R4/4K3 w - -", "d2d5", -400, true},
      // The same capture, backed by a second rook behind the first (an x-ray), still loses.
      {"4k3/8/2p5/3p4/8/8/3R4/3RK3 w - -", "d2d5", 0, false},
      // Two attackers against one defender win the pawn; one attacker against one loses.
      {"4k3/8/5n2/3p4/8/4N3/8/3RK3 w - -", "e3d5", 100, true},
      {"4k3/8/5n2/3p4/8/4N3/8/3RK3 w - -", "e3d5", 101, false},
      {"4k3/8/5n2/3p4/8/4N3/8/4K3 w - -", "e3d5", 0, false},
      // Queen takes a pawn defended by a knight.
      {"4k3/8/5n2/3p4/8/8/8/3QK3 w - -", "d1d5", 0, false},
      // The queen behind the rook joins once the rook has gone; a second defender behind the
      // first turns the exchange round again.
      {"3rk3/8/8/3p4/8/8/3R4/3QK3 w - -", "d2d5", 0, true},
      {"3rk3/3r4/8/3p4/8/8/3R4/3QK3 w - -", "d2d5", 0, false},
      // En passant wins a pawn.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", 100, true},
      // A quiet move onto a square a pawn guards loses the piece.
      {"4k3/8/8/2p5/8/8/2N5/4K3 w - -", "c2b4", 0, false},
      {"4k3/8/8/2p5/8/8/2N5/4K3 w - -", "c2a3", 0, true},
      {"4k3/2p5/8/8/2N5/8/8/4K3 w - -", "c4d6", -320, true},
      {"4k3/2p5/8/8/2N5/8/8/4K3 w - -", "c4d6", -319, false},
      // A promotion gains the queen less the pawn; a guarded one loses it.
      {"4k3/1P6/8/8/8/8/8/4K3 w - -", "b7b8q", 850, true},
      {"4k3/1P6/8/8/8/8/8/4K3 w - -", "b7b8q", 851, false},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - -", "a7a8q", 0, false},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - -", "a7b8q", 400, true},
      // A king takes an undefended pawn.
      {"4k3/8/8/8/8/8/3p4/4K3 w - -", "e1d2", 100, true},
  };
  for (const Case& c : cases) {
    const Position pos = PositionOf(c.fen);
    const Move m = Parse(pos, c.move);
    EXPECT_EQ(SeeAtLeast(pos, m, c.threshold, strong::SeeValue), c.expected) << c.fen << " " << c.move << " " << c.threshold;
  }
}

// The check test before a move agrees with the position after it, for every pseudo-legal move
// of positions full of discovered checks, en passant, promotions and castling.
TEST(GivesCheck, AgreesWithThePositionAfterTheMove) {
  const char* const fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "4k3/8/8/K2pP2r/8/8/8/8 w - d6",       // en passant uncovering a rook on its own king
      "3k4/8/8/8/8/8/8/R3K2R w KQ -",        // castling long checks along the d-file
      "5k2/8/8/8/8/8/8/4K2R w K -",          // castling short checks along the f-file
      "3k4/1P6/8/8/8/8/8/4K3 w - -",         // promotions next to the king
      "4k3/8/8/8/4N3/8/4R3/4K3 w - -",       // every knight move uncovers the rook
      "7k/8/5N2/4B3/8/8/1Q6/K7 w - -",       // every knight move uncovers the bishop
  };
  UndoRecord undo;
  for (const char* fen : fens) {
    Position pos = PositionOf(fen);
    ScoredMove list[MaxMoves];
    CheckInfo check;
    ComputeCheckInfo(pos, check);
    const ScoredMove* end = MoveGenTable[(check.Checkers ? GenEvasions : GenAll) + pos.SideToMove](pos, list, check);
    for (const ScoredMove* p = list; p < end; ++p) {
      const Move m = MoveOf(*p);
      const bool predicted = GivesCheck(pos, m);
      const int mover = pos.SideToMove;
      SaveUndoState(pos, undo);
      MakeMove(pos, m, undo);
      const bool actual = SquareAttacked(pos, pos.KingSquare[mover ^ 1], mover);
      UnmakeMove(pos, m, undo);
      EXPECT_EQ(predicted, actual) << fen << " " << Text(m);
    }
  }
}

// The picker's order on one position with a move of every band: the table move (before any
// generation), captures that win or promote to a queen by value, the killers, quiet moves by
// history, the losing capture, the under-promotions; every generated move exactly once.
TEST(StrongMovePicker, YieldsTheBandsInOrder) {
  // b7 promotes; d3xe4 wins a knight; Qxa4 loses the queen to b5xa4.
  const Position pos = PositionOf("4k3/1P6/8/1p6/p3n3/3P4/8/3QK3 w - -");
  auto state = std::make_unique<StrongState>();
  state->Clear();
  const int16_t noContinuation[PieceCodeCount * SquareCount] = {};
  const Move hash = Parse(pos, "d1b3");
  state->Stack[0].Killers[0] = Parse(pos, "d1c2");
  state->Stack[0].Killers[1] = Parse(pos, "e1e2");
  state->History[White][FromToOf(Parse(pos, "d1h5"))] = 500;
  CheckInfo check;
  ComputeCheckInfo(pos, check);
  ScoredMove list[MaxMoves];
  int32_t keys[MaxMoves];
  ScoredMove* top = list;
  strong::MovePicker picker(pos, *state, 0, noContinuation, check, list, keys, hash, true, top, {});

  ASSERT_EQ(picker.Next(), hash);
  EXPECT_EQ(top, list) << "the table move comes before any generation";
  std::vector<std::string> order;
  while (const Move m = picker.Next()) order.push_back(Text(m));
  EXPECT_EQ(top, picker.ListEnd());
  ScoredMove generated[MaxMoves];
  const long count = MoveGenTable[GenAll + pos.SideToMove](pos, generated, check) - generated;
  ASSERT_EQ(long(order.size()) + 1, count);
  EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), order.size());

  const std::vector<std::string> first = {"b7b8q", "d3e4", "d1c2", "e1e2", "d1h5"};
  const std::vector<std::string> last = {"d1a4", "b7b8n", "b7b8r", "b7b8b"};
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 5), first);
  EXPECT_EQ(std::vector<std::string>(order.end() - 4, order.end()), last);
}

const char* const EvalPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r1b2rk1/2q1bppp/p2p1n2/npp1p3/3PP3/2P2N1P/PPBN1PP1/R1BQR1K1 b - -",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -",
    "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - -",
    "8/8/4k3/8/2p5/8/B2K4/8 w - -",
    "6k1/5p2/6p1/8/7P/6P1/5PK1/8 w - -",
    "4b1k1/5ppp/8/3P4/8/8/5PPP/2B3K1 w - -",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
};

TEST(StrongEvaluation, IsTheSameForBothColours) {
  for (const char* fen : EvalPositions) {
    const Position pos = PositionOf(fen), flipped = PositionOf(FlipFen(fen));
    EXPECT_EQ(StrongEvaluate(pos), StrongEvaluate(flipped)) << fen << " / " << FlipFen(fen);
  }
}

// The tuner relies on the trace: blending its counts with the weights gives the evaluation.
TEST(StrongEvaluation, TraceReproducesTheScore) {
  const EvalPair* w = WeightArray(StrongParams);
  for (const char* fen : EvalPositions) {
    const Position pos = PositionOf(fen);
    StrongTrace trace;
    const int white = StrongEvaluateTraced(pos, trace);
    long mg = 0, eg = 0;
    for (int i = 0; i < StrongWeightCount; ++i) {
      const int n = trace.Count[i][White] - trace.Count[i][Black];
      mg += long(n) * w[i].Mg;
      eg += long(n) * w[i].Eg;
    }
    const long blended = (mg * trace.Phase + eg * (PhaseFull - trace.Phase) * trace.Scale / ScaleNormal) / PhaseFull;
    EXPECT_EQ(blended, white) << fen;
    EXPECT_EQ(pos.SideToMove == White ? white : -white, StrongEvaluate(pos)) << fen;
  }
}

TEST(StrongEvaluation, WeightGroupsCoverEveryWeightOnce) {
  int next = 0;
  for (int i = 0; i < StrongWeightGroupCount; ++i) {
    EXPECT_EQ(StrongWeightGroups[i].First, next) << StrongWeightGroups[i].Name;
    next += StrongWeightGroups[i].Count;
  }
  EXPECT_EQ(next, StrongWeightCount);
}

TEST(StrongSearch, FindsMatesAtTheirDistance) {
  struct Case {
    const char* fen;
    int matingPlies;  // plies to the mate, counted from the root
    const char* move;
  };
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", 1, "a1a8"},
      {"7k/8/5K2/8/8/8/8/6R1 w - -", 3, nullptr},
      {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -", 1, "h5f7"},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq -", 3, "d5f6"},
  };
  for (const Case& c : cases) {
    Worker& t = SearchStrong(c.fen, 8);
    const Move best = MoveOf(t.RootList()[0]);
    EXPECT_EQ(ScoreOf(t.RootList()[0]), MateScore - c.matingPlies) << c.fen;
    EXPECT_TRUE(IsLegal(c.fen, best)) << c.fen;
    if (c.move) {
      EXPECT_EQ(Text(best), c.move) << c.fen;
    }
  }
}

// A second search of the same position on the warm table keeps the mate's distance: mate
// scores are stored relative to the node that found them.
TEST(StrongSearch, TableKeepsMateDistance) {
  const char* fen = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq -";
  Worker& t = SearchStrong(fen, 7);
  const int first = ScoreOf(t.RootList()[0]);
  for (int depth : {3, 6, 9}) {
    t.Pos = PositionOf(fen);
    t.Limits.Depth = uint32_t(depth);
    t.Think();
    EXPECT_EQ(ScoreOf(t.RootList()[0]), first) << depth;
  }
}

TEST(StrongSearch, WinsMaterialInSimpleTactics) {
  struct Case {
    const char* fen;
    const char* move;
  };
  const Case cases[] = {
      // A knight fork of king and queen.
      {"2q1k3/8/8/8/4N3/8/8/4K3 w - -", "e4d6"},
      // An undefended queen taken.
      {"4k3/8/8/8/1q6/8/8/1R2K3 w - -", "b1b4"},
  };
  for (const Case& c : cases) {
    Worker& t = SearchStrong(c.fen, 8);
    EXPECT_EQ(Text(MoveOf(t.RootList()[0])), c.move) << c.fen;
  }
}

TEST(StrongSearch, EndedGamesGiveResultMarkers) {
  struct Case {
    const char* fen;
    Move marker;
  };
  const Case cases[] = {
      {"rnbqkbnr/ppppp2p/5p2/6pQ/4P3/8/PPPP1PPP/RNB1KBNR b KQkq -", ResultMate},
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", ResultStalemate},
      {"8/8/4k3/8/8/3K4/8/8 w - -", ResultNoMaterial},
  };
  for (const Case& c : cases) EXPECT_EQ(MoveOf(SearchStrong(c.fen, 6).RootList()[0]), c.marker) << c.fen;
}

TEST(StrongSearch, RespectsNodeBudgetAndAllowedRootMoves) {
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -";
  Worker& t = SearchStrong(fen, MaxPly, 20000);
  EXPECT_LE(t.Nodes(), 20000u + 1);
  EXPECT_TRUE(IsLegal(fen, MoveOf(t.RootList()[0])));

  // Only a4 and h4 allowed: the answer is one of them.
  t.Pos = PositionOf(fen);
  t.Limits = SearchLimits{};
  t.Limits.Style = SearchStyle::Strong;
  t.Limits.Depth = 6;
  t.Limits.RootMoveCount = 2;
  t.Limits.RootMoves[0] = Parse(t.Pos, "a2a4");
  t.Limits.RootMoves[1] = Parse(t.Pos, "h2h4");
  Thread().Control->Stop.store(NoStop);
  t.Think();
  const std::string answer = Text(MoveOf(t.RootList()[0]));
  EXPECT_TRUE(answer == "a2a4" || answer == "h2h4") << answer;
}

// A stop after the first iteration still lets it complete, and reports it; a stop at once
// still leaves a legal move.
TEST(StrongSearch, StopsKeepALegalAnswer) {
  const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
  static int deepest = 0;
  Thread().Control->Report = [](const SearchInfo& info) {
    if (info.Depth > deepest) deepest = info.Depth;
  };
  Thread().Control->InfoWanted.store(true);
  for (uint8_t stop : {StopAfterFirstIteration, StopAtOnce}) {
    Worker& t = Thread();
    t.Pos = PositionOf(fen);
    t.Limits = SearchLimits{};
    t.Limits.Style = SearchStyle::Strong;
    TestTable().Clear();
    deepest = 0;
    Thread().Control->Stop.store(stop);
    t.Think();
    EXPECT_TRUE(IsLegal(fen, MoveOf(t.RootList()[0]))) << int(stop);
    if (stop == StopAfterFirstIteration) {
      EXPECT_EQ(deepest, FirstIterationDepth);
    }
  }
  Thread().Control->Stop.store(NoStop);
  Thread().Control->InfoWanted.store(false);
  Thread().Control->Report = nullptr;
}

// Once the soft limit has passed, no new iteration starts after the first one.
TEST(StrongSearch, StartsNoIterationPastTheSoftLimit) {
  const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
  static int deepest = 0;
  Thread().Control->Report = [](const SearchInfo& info) {
    if (info.Depth > deepest) deepest = info.Depth;
  };
  Thread().Control->InfoWanted.store(true);
  Thread().Control->SoftStartMs.store(ElapsedMs() - 1000);
  Thread().Control->SoftMs.store(10);
  Worker& t = Thread();
  t.Pos = PositionOf(fen);
  t.Limits = SearchLimits{};
  t.Limits.Style = SearchStyle::Strong;
  TestTable().Clear();
  Thread().Control->Stop.store(NoStop);
  t.Think();
  EXPECT_EQ(deepest, FirstIterationDepth);
  EXPECT_TRUE(IsLegal(fen, MoveOf(t.RootList()[0])));
  Thread().Control->SoftMs.store(0);
  Thread().Control->InfoWanted.store(false);
  Thread().Control->Report = nullptr;
}

}  // namespace
