/*
 * Shared machinery of the fuzz targets. PrepareFuzzProcess runs once per process and must come
 * before everything else, because it changes the working directory and fills the tables.
 * CheckPosition tests a set-up position's invariants. CheckMoveTree copies a position into the
 * file-level Walked, then recurses through Walk and LegalMoves, which share WalkUndo indexed by
 * ply. These compare the generators, the legality test and make/unmake against a plain board.
 * Every finding goes through FuzzFailure, which aborts.
 */
#include "support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "base/tables.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "base/position.h"
#include "board/invariants.h"
#include "position/setup.h"
#include "support/naive_rules.h"

void PrepareFuzzProcess(int* argc, char*** argv) {
  // Corpus directories, input files and the artifact prefix stay relative to where the fuzzer
  // was started: rewrite them as absolute paths before leaving that directory.
  char startDir[4096];
  // The start directory is read before the chdir further down; every rewritten path is built on
  // it.
  if (!getcwd(startDir, sizeof startDir)) abort();
  // Static, since *argv is pointed into these vectors and libFuzzer goes on reading it after this
  // function returns.
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  bool hasPrefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string a = (*argv)[i];
    // A positional argument, other than the program name, gets the start directory in front.
    // Example: "corpus", started in /work, becomes "/work/corpus".
    if (i > 0 && !a.empty() && a[0] != '-' && a[0] != '/') a = std::string(startDir) + "/" + a;
    for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file="}) {
      const size_t n = strlen(flag);
      // The value of such a flag is made absolute unless it already is, e.g. "-dict=words.txt"
      // becomes "-dict=/work/words.txt"; a flag with an empty value is left as it is.
      if (a.compare(0, n, flag) == 0 && a.size() > n && a[n] != '/') a = a.substr(0, n) + startDir + "/" + a.substr(n);
    }
    hasPrefix |= a.compare(0, 17, "-artifact_prefix=") == 0;
    args.push_back(a);
  }
  // The prefix is put right after the program name and points at the start directory, so findings
  // are written there rather than into the scratch directory.
  if (!hasPrefix) args.insert(args.begin() + 1, std::string("-artifact_prefix=") + startDir + "/");
  // The pointers are taken only after the last insert, since growing args could move the strings'
  // characters; the trailing nullptr keeps the argv convention.
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  *argc = int(args.size());
  *argv = pointers.data();

  const char* base = getenv("TMPDIR");
  // mkdtemp fills in the XXXXXX in place, which is why dir.data() is passed.
  std::string dir = std::string(base && *base ? base : "/tmp") + "/horvel-fuzz-XXXXXX";
  if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) {
    perror("horvel fuzz: scratch directory");
    abort();
  }
  // Removed at a normal exit; after a finding it stays for a look at the log.
  static std::string scratch = dir;
  // A captureless lambda converts to the plain function pointer atexit needs, hence the static
  // copy of the path.
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  });
  // Flushing first sends whatever is already buffered to the old standard output, not to
  // /dev/null.
  fflush(stdout);
  const int devNull = open("/dev/null", O_WRONLY);
  if (devNull >= 0) {
    dup2(devNull, STDOUT_FILENO);
    close(devNull);
  }
  InitTables();
}

void WriteFile(const char* name, const uint8_t* data, size_t size) {
  FILE* f = fopen(name, "wb");
  if (!f) {
    perror(name);
    abort();
  }
  // A zero size still creates an empty file, which truncates any earlier content.
  if (size) fwrite(data, 1, size, f);
  fclose(f);
}

void FuzzFailure(const char* what, const Position* pos) {
  char fen[128] = "(none)";
  if (pos) PositionToFen(*pos, fen);
  fprintf(stderr, "\n*** %s\n*** position: %s\n", what, fen);
  abort();
}

void CheckPosition(const Position& pos, const char* where) {
  // A position that was never set up passes, so the targets may call this after a rejected setup.
  if (!pos.IsValid) return;
  if (!PositionInvariantsHold(pos)) {
    std::string what = std::string("board, bitboards and keys disagree ") + where;
    FuzzFailure(what.c_str(), &pos);
  }
}

namespace {

// The deepest walk the targets ask for, with room to spare.
constexpr int MaxWalkPlies = 8;

// The position the move walk plays on (a copy of the one checked) and its undo records.
Position Walked;
// One record per ply, so a nested walk never overwrites the record its caller still needs for
// UnmakeMove.
UndoRecord WalkUndo[MaxWalkPlies];

void Fail(const char* what, Move m) {
  char text[8] = {};
  MoveToText(text, m);
  std::string message = std::string(what) + " (move " + text + ", word 0x";
  char hex[8];
  snprintf(hex, sizeof hex, "%04x", m);
  FuzzFailure((message + hex + ")").c_str(), &Walked);
}

// The legal moves of list..end, each made and taken back; recurses below each one.
std::vector<Move> LegalMoves(ScoredMove* list, ScoredMove* end, int depth, int ply, bool recurse);

void Walk(int depth, int ply) {
  const Position& pos = Walked;
  CheckInfo check;
  ComputeCheckInfo(pos, check);
  const int side = int(pos.SideToMove);
  const bool inCheck = check.Checkers != 0;
  // The engine's checkers are cross-checked against a plain attack scan on the king's square.
  if (inCheck != NaiveBoard::FromEngine(pos).Attacked(pos.KingSquare[side], side ^ 1))
    FuzzFailure("ComputeCheckInfo disagrees with the board", &pos);

  ScoredMove all[MaxMoves], evasions[MaxMoves];
  ScoredMove* allEnd = MoveGenTable[GenAll + side](pos, all, check);
  if (!inCheck) {
    LegalMoves(all, allEnd, depth, ply, true);
    return;
  }
  ScoredMove* evasionEnd = MoveGenTable[GenEvasions + side](pos, evasions, check);
  // In check, only the evasion list is recursed into; the all-moves list is just filtered, so each
  // child is walked once. The two legal sets are then sorted and compared.
  std::vector<Move> fromAll = LegalMoves(all, allEnd, depth, ply, false);
  std::vector<Move> fromEvasions = LegalMoves(evasions, evasionEnd, depth, ply, true);
  std::sort(fromAll.begin(), fromAll.end());
  std::sort(fromEvasions.begin(), fromEvasions.end());
  if (fromAll != fromEvasions) {
    std::vector<Move> missing;
    std::set_symmetric_difference(fromAll.begin(), fromAll.end(), fromEvasions.begin(), fromEvasions.end(),
                                  std::back_inserter(missing));
    // The symmetric difference holds the moves legal in one list but not in the other; the first
    // one is reported.
    Fail("evasion generator and all-moves generator disagree on the legal moves", missing.front());
  }
}

std::vector<Move> LegalMoves(ScoredMove* list, ScoredMove* end, int depth, int ply, bool recurse) {
  Position& pos = Walked;
  UndoRecord& undo = WalkUndo[ply];
  std::vector<Move> legal;
  const int side = int(pos.SideToMove);
  const NaiveBoard board = NaiveBoard::FromEngine(pos);
  // Each UnmakeMove below is compared against this single snapshot taken before the loop.
  const PositionSnapshot before = PositionSnapshot::Take(pos);
  for (ScoredMove* e = list; e < end; ++e) {
    const Move m = MoveOf(*e);
    const int kind = MoveKindOf(m);
    if (kind == KindResult) Fail("generator wrote a result marker", m);
    const PieceCode target = pos.Board[MoveTo(m)];
    if (target == WhiteKing || target == BlackKing) Fail("generator captures a king", m);
    const bool castle = IsCastleKind(kind);
    // The validity test answers for ordinary moves only; castling words are always refused.
    if (!castle && !IsMovePseudoLegal(pos, m)) Fail("IsMovePseudoLegal rejects a generated move", m);
    // Castling legality depends on the squares the king crosses, so it is judged on the board
    // before the move is made.
    const bool castleLegal = castle && board.IsLegal(m);

    SaveUndoState(pos, undo);
    MakeMove(pos, m, undo);
    const bool engineLegal = !KingLeftInCheck(pos, m, side);
    const NaiveBoard after = NaiveBoard::FromEngine(pos);
    const int king = after.KingSquareOf(side);
    if (king < 0 || king != pos.KingSquare[side]) Fail("KingSquare does not follow the king", m);
    const bool plainLegal = castle ? castleLegal : !after.Attacked(king, side ^ 1);
    if (engineLegal != plainLegal)
      Fail(engineLegal ? "KingLeftInCheck accepts an illegal move" : "KingLeftInCheck rejects a legal move", m);
    if (engineLegal) {
      legal.push_back(m);
      CheckPosition(pos, "after MakeMove");
      // ply + 1 < MaxWalkPlies keeps the WalkUndo index in range. With depth 2 from ply 0, the
      // walk covers plies 0 and 1.
      if (recurse && depth > 1 && ply + 1 < MaxWalkPlies) Walk(depth - 1, ply + 1);
    }
    UnmakeMove(pos, m, undo);
    // SnapshotDifference names the first field that differs, or gives nullptr when all agree.
    if (const char* field = SnapshotDifference(before, PositionSnapshot::Take(pos))) {
      std::string what = std::string("UnmakeMove does not restore ") + field;
      Fail(what.c_str(), m);
    }
  }
  return legal;
}

}  // namespace

void CheckMoveTree(const Position& start, int depth) {
  if (!start.IsValid || depth < 1) return;
  CheckPosition(start, "before the move walk");
  // The walk plays on a copy, so the caller's position is never changed.
  Walked = start;
  // The wire notation must give back each generated move exactly.
  CheckInfo check;
  ComputeCheckInfo(Walked, check);
  ScoredMove list[MaxMoves];
  // Only the first ply's moves get the text round trip; deeper plies get the other checks in Walk.
  ScoredMove* end = MoveGenTable[(check.Checkers ? GenEvasions : GenAll) + Walked.SideToMove](Walked, list, check);
  for (ScoredMove* e = list; e < end; ++e) {
    char text[8] = {};
    MoveToText(text, MoveOf(*e));
    if (ParseCoordinateMove(Walked, text) != MoveOf(*e)) Fail("ParseCoordinateMove(MoveToText(m)) is not m", MoveOf(*e));
  }
  Walk(depth, 0);
}
