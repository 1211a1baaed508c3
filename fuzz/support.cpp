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
#include "position/setup.h"
#include "support/naive_rules.h"

void PrepareFuzzProcess(int* argc, char*** argv) {
  // Corpus directories, input files and the artifact prefix stay relative to where the fuzzer
  // was started: rewrite them as absolute paths before leaving that directory.
  char startDir[4096];
  if (!getcwd(startDir, sizeof startDir)) abort();
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  bool hasPrefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string a = (*argv)[i];
    if (i > 0 && !a.empty() && a[0] != '-' && a[0] != '/') a = std::string(startDir) + "/" + a;
    for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file="}) {
      const size_t n = strlen(flag);
      if (a.compare(0, n, flag) == 0 && a.size() > n && a[n] != '/') a = a.substr(0, n) + startDir + "/" + a.substr(n);
    }
    hasPrefix |= a.compare(0, 17, "-artifact_prefix=") == 0;
    args.push_back(a);
  }
  if (!hasPrefix) args.insert(args.begin() + 1, std::string("-artifact_prefix=") + startDir + "/");
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  *argc = int(args.size());
  *argv = pointers.data();

  const char* base = getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/horvel-fuzz-XXXXXX";
  if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) {
    perror("horvel fuzz: scratch directory");
    abort();
  }
  // Removed at a normal exit; after a finding it stays for a look at the log.
  static std::string scratch = dir;
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  });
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
  if (size) fwrite(data, 1, size, f);
  fclose(f);
}

void FuzzFailure(const char* what) {
  char fen[128] = {};
  PositionToFen(fen);
  fprintf(stderr, "\n*** %s\n*** position: %s\n", what, fen);
  abort();
}

void CheckPosition(const char* where) {
  if (!PositionIsValid()) return;
  if (!PositionInvariantsHold()) {
    std::string what = std::string("board, bitboards and keys disagree ") + where;
    FuzzFailure(what.c_str());
  }
}

namespace {

void Fail(const char* what, Move m) {
  char text[8] = {};
  MoveToText(text, m);
  std::string message = std::string(what) + " (move " + text + ", word 0x";
  char hex[8];
  snprintf(hex, sizeof hex, "%04x", m);
  FuzzFailure((message + hex + ")").c_str());
}

// The legal moves of list..end, each made and taken back; recurses below each one.
std::vector<Move> LegalMoves(ScoredMove* list, ScoredMove* end, PlyRecord& record, int depth, int ply, bool recurse);

void Walk(int depth, int ply) {
  PlyRecord& record = PlyRecords[ply];
  CurrentRecord = &record;
  ComputeCheckInfo(record);
  const int side = int(SideToMove);
  const bool inCheck = record.Check.Checkers != 0;
  if (inCheck != NaiveBoard::FromEngine().Attacked(KingSquare[side], side ^ 1))
    FuzzFailure("ComputeCheckInfo disagrees with the board");

  ScoredMove all[MaxMoves], evasions[MaxMoves];
  ScoredMove* allEnd = MoveGenTable[GenAll + side](all, record.Check);
  if (!inCheck) {
    LegalMoves(all, allEnd, record, depth, ply, true);
    return;
  }
  ScoredMove* evasionEnd = MoveGenTable[GenEvasions + side](evasions, record.Check);
  std::vector<Move> fromAll = LegalMoves(all, allEnd, record, depth, ply, false);
  std::vector<Move> fromEvasions = LegalMoves(evasions, evasionEnd, record, depth, ply, true);
  std::sort(fromAll.begin(), fromAll.end());
  std::sort(fromEvasions.begin(), fromEvasions.end());
  if (fromAll != fromEvasions) {
    std::vector<Move> missing;
    std::set_symmetric_difference(fromAll.begin(), fromAll.end(), fromEvasions.begin(), fromEvasions.end(),
                                  std::back_inserter(missing));
    Fail("evasion generator and all-moves generator disagree on the legal moves", missing.front());
  }
}

std::vector<Move> LegalMoves(ScoredMove* list, ScoredMove* end, PlyRecord& record, int depth, int ply, bool recurse) {
  std::vector<Move> legal;
  const int side = int(SideToMove);
  const NaiveBoard board = NaiveBoard::FromEngine();
  const PositionSnapshot before = PositionSnapshot::Take();
  for (ScoredMove* e = list; e < end; ++e) {
    const Move m = MoveOf(*e);
    const int kind = MoveKindOf(m);
    if (kind == KindResult) Fail("generator wrote a result marker", m);
    const PieceCode target = Board[MoveTo(m)];
    if (target == WhiteKing || target == BlackKing) Fail("generator captures a king", m);
    const bool castle = IsCastleKind(kind);
    // The validity test answers for ordinary moves only; castling words are always refused.
    if (!castle && !IsMovePseudoLegal(m)) Fail("IsMovePseudoLegal rejects a generated move", m);
    const bool castleLegal = castle && board.IsLegal(m);

    SaveUndoState(record);
    MakeMove(m, record);
    const bool engineLegal = !KingLeftInCheck(m, side);
    const NaiveBoard after = NaiveBoard::FromEngine();
    const int king = after.KingSquareOf(side);
    if (king < 0 || king != KingSquare[side]) Fail("KingSquare does not follow the king", m);
    const bool plainLegal = castle ? castleLegal : !after.Attacked(king, side ^ 1);
    if (engineLegal != plainLegal)
      Fail(engineLegal ? "KingLeftInCheck accepts an illegal move" : "KingLeftInCheck rejects a legal move", m);
    if (engineLegal) {
      legal.push_back(m);
      CheckPosition("after MakeMove");
      if (recurse && depth > 1 && ply + 1 < PlyRecordCount) Walk(depth - 1, ply + 1);
      CurrentRecord = &record;
    }
    UnmakeMove(m, record);
    if (const char* field = SnapshotDifference(before, PositionSnapshot::Take())) {
      std::string what = std::string("UnmakeMove does not restore ") + field;
      Fail(what.c_str(), m);
    }
  }
  return legal;
}

}  // namespace

void CheckMoveTree(int depth) {
  if (!PositionIsValid() || depth < 1) return;
  CheckPosition("before the move walk");
  PlyRecord* const saved = CurrentRecord;
  // At the game position the wire notation must give back each generated move exactly.
  if (std::equal(Board, Board + 64, GamePosition.Board) && GamePosition.CastleRights == CastleRights &&
      GamePosition.EpSquare == EpSquare) {
    PlyRecord& record = PlyRecords[0];
    ComputeCheckInfo(record);
    ScoredMove list[MaxMoves];
    ScoredMove* end = MoveGenTable[(record.Check.Checkers ? GenEvasions : GenAll) + SideToMove](list, record.Check);
    for (ScoredMove* e = list; e < end; ++e) {
      char text[8] = {};
      MoveToText(text, MoveOf(*e));
      if (ParseCoordinateMove(text) != MoveOf(*e)) Fail("ParseCoordinateMove(MoveToText(m)) is not m", MoveOf(*e));
    }
  }
  Walk(depth, 0);
  CurrentRecord = saved;
}
