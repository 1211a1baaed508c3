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

// Every field MakeMove changes and UnmakeMove must restore.
struct Snapshot {
  PieceCode board[64];
  Bitboard pieceBB[11], colorBB[2], occupied[4];
  uint8_t kingSquare[2], epSquare, pieceMaterial[2], pawnCount[2];
  uint32_t sideToMove, pawnHashKey;
  uint16_t castleRights, materialPhase;
  uint64_t hashKey;
  HistoryEntry* historyPtr;
};

Snapshot Take() {
  Snapshot s;
  std::copy(Board, Board + 64, s.board);
  std::copy(PieceBB, PieceBB + 11, s.pieceBB);
  std::copy(ColorBB, ColorBB + 2, s.colorBB);
  s.occupied[0] = Occupied;
  s.occupied[1] = OccupiedRot90;
  s.occupied[2] = OccupiedA1H8;
  s.occupied[3] = OccupiedA8H1;
  std::copy(KingSquare, KingSquare + 2, s.kingSquare);
  s.epSquare = EpSquare;
  std::copy(PieceMaterial, PieceMaterial + 2, s.pieceMaterial);
  std::copy(PawnCount, PawnCount + 2, s.pawnCount);
  s.sideToMove = SideToMove;
  s.pawnHashKey = PawnHashKey;
  s.castleRights = CastleRights;
  s.materialPhase = MaterialPhase;
  s.hashKey = HashKey;
  s.historyPtr = HistoryPtr;
  return s;
}

// Name of the first field that differs, or nullptr.
const char* Difference(const Snapshot& a, const Snapshot& b) {
  if (!std::equal(a.board, a.board + 64, b.board)) return "Board";
  if (!std::equal(a.pieceBB, a.pieceBB + 11, b.pieceBB)) return "PieceBB";
  if (!std::equal(a.colorBB, a.colorBB + 2, b.colorBB)) return "ColorBB";
  if (!std::equal(a.occupied, a.occupied + 4, b.occupied)) return "occupancies";
  if (!std::equal(a.kingSquare, a.kingSquare + 2, b.kingSquare)) return "KingSquare";
  if (a.epSquare != b.epSquare) return "EpSquare";
  if (!std::equal(a.pieceMaterial, a.pieceMaterial + 2, b.pieceMaterial)) return "PieceMaterial";
  if (!std::equal(a.pawnCount, a.pawnCount + 2, b.pawnCount)) return "PawnCount";
  if (a.sideToMove != b.sideToMove) return "SideToMove";
  if (a.pawnHashKey != b.pawnHashKey) return "PawnHashKey";
  if (a.castleRights != b.castleRights) return "CastleRights";
  if (a.materialPhase != b.materialPhase) return "MaterialPhase";
  if (a.hashKey != b.hashKey) return "HashKey";
  if (a.historyPtr != b.historyPtr) return "HistoryPtr";
  return nullptr;
}

PieceCode CodeOf(int color, PieceCode whiteCode) { return color == White ? whiteCode : PieceCode(whiteCode + 1); }

PieceCode At(int row, int file) {
  if (row < 0 || row > 7 || file < 0 || file > 7) return 0xff;
  return Board[SquareOf(file, row)];
}

// Whether square s is attacked by colour by, read square by square from Board (the enemy king
// counts: a king may not step next to the other king either).
bool PlainAttacked(int s, int by) {
  const int row = RowOf(s), file = FileOf(s);
  const int pawnRow = by == White ? row + 1 : row - 1;  // white pawns attack towards rank 8
  for (int df : {-1, 1})
    if (At(pawnRow, file + df) == CodeOf(by, WhitePawn)) return true;
  static constexpr int knight[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
  for (auto& d : knight)
    if (At(row + d[0], file + d[1]) == CodeOf(by, WhiteKnight)) return true;
  for (int dr = -1; dr <= 1; ++dr)
    for (int df = -1; df <= 1; ++df)
      if ((dr || df) && At(row + dr, file + df) == CodeOf(by, WhiteKing)) return true;
  static constexpr int lines[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (int i = 0; i < 8; ++i) {
    const PieceCode slider = CodeOf(by, i < 4 ? WhiteRook : WhiteBishop);
    for (int r = row + lines[i][0], f = file + lines[i][1];; r += lines[i][0], f += lines[i][1]) {
      const PieceCode p = At(r, f);
      if (p == NoPiece) continue;
      if (p == slider || p == CodeOf(by, WhiteQueen)) return true;
      break;
    }
  }
  return false;
}

int FindKing(int color) {
  for (int s = 0; s < 64; ++s)
    if (Board[s] == CodeOf(color, WhiteKing)) return s;
  return -1;
}

// Legality of a castling move from the board before it is made: the king's start, the square
// it crosses and its destination must all be safe.
bool PlainCastleLegal(Move m, int side) {
  const int from = MoveFrom(m), to = MoveTo(m);
  const int step = to > from ? 1 : -1;
  for (int s = from; s != to + step; s += step)
    if (PlainAttacked(s, side ^ 1)) return false;
  return true;
}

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
  if (inCheck != PlainAttacked(KingSquare[side], side ^ 1)) FuzzFailure("ComputeCheckInfo disagrees with the board");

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
  const Snapshot before = Take();
  for (ScoredMove* e = list; e < end; ++e) {
    const Move m = MoveOf(*e);
    const int kind = MoveKindOf(m);
    if (kind == KindResult) Fail("generator wrote a result marker", m);
    const PieceCode target = Board[MoveTo(m)];
    if (target == WhiteKing || target == BlackKing) Fail("generator captures a king", m);
    const bool castle = IsCastleKind(kind);
    // The validity test answers for ordinary moves only; castling words are always refused.
    if (!castle && !IsMovePseudoLegal(m)) Fail("IsMovePseudoLegal rejects a generated move", m);
    const bool castleLegal = castle && PlainCastleLegal(m, side);

    SaveUndoState(record);
    MakeMove(m, record);
    const bool engineLegal = !KingLeftInCheck(m, side);
    const int king = FindKing(side);
    if (king < 0 || king != KingSquare[side]) Fail("KingSquare does not follow the king", m);
    const bool plainLegal = castle ? castleLegal : !PlainAttacked(king, side ^ 1);
    if (engineLegal != plainLegal)
      Fail(engineLegal ? "KingLeftInCheck accepts an illegal move" : "KingLeftInCheck rejects a legal move", m);
    if (engineLegal) {
      legal.push_back(m);
      CheckPosition("after MakeMove");
      if (recurse && depth > 1 && ply + 1 < PlyRecordCount) Walk(depth - 1, ply + 1);
      CurrentRecord = &record;
    }
    UnmakeMove(m, record);
    if (const char* field = Difference(before, Take())) {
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
