// PGN reading: the tag section (only the Result tag matters), the movetext with its move
// numbers, comments, variations and glyphs, and the result token. Every move is checked
// against the generated moves and played on the position; ReadGame takes them all back
// before it returns or throws.
#include <cctype>
#include <cstdio>
#include <cstring>
#include "board/attacks.h"
#include "board/makemove.h"
#include "movegen/movegen.h"
#include "position/setup.h"
#include "tools/gamefile.h"
#include "tools/pgn.h"

namespace {

// Character access straight on the stream buffer, keeping the stream's state as the
// formatted functions would: eofbit when the end is seen, failbit when a read finds nothing.
constexpr int EndOfFile = std::char_traits<char>::eof();

int Peek(std::istream& in) {
  const int c = in.rdbuf()->sgetc();
  if (c == EndOfFile) in.setstate(std::ios::eofbit);
  return c;
}
int Get(std::istream& in) {
  const int c = in.rdbuf()->sbumpc();
  if (c == EndOfFile) in.setstate(std::ios::eofbit | std::ios::failbit);
  return c;
}
bool IsSpace(int c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; }

void SkipSpace(std::istream& in) {
  if (!in.good()) return;
  std::streambuf* buffer = in.rdbuf();
  int c = buffer->sgetc();
  while (IsSpace(c)) c = buffer->snextc();
  if (c == EndOfFile) in.setstate(std::ios::eofbit);
}

// Drops the rest of the line (escape lines and ';' comments).
void SkipLine(std::istream& in) {
  for (int c = Get(in); c != EndOfFile && c != '\n'; c = Get(in)) {
  }
}

// Skips a brace comment whose '{' has been read, up to the first '}': comments do not nest,
// and a '{' inside one is plain text.
void SkipComment(std::istream& in) {
  for (int c = Get(in); c != EndOfFile && c != '}'; c = Get(in)) {
  }
}

// Skips a variation whose '(' has been read, with the variations nested in it. Brackets inside
// its comments, brace or ';', do not count.
void SkipVariation(std::istream& in) {
  int nesting = 1;
  while (nesting > 0) {
    const int c = Get(in);
    if (c == EndOfFile) return;
    if (c == '(') ++nesting;
    else if (c == ')') --nesting;
    else if (c == '{') SkipComment(in);
    else if (c == ';') SkipLine(in);
  }
}

// Takes back the first count moves of record, last first.
void TakeBack(ToolBoard& board, const GameRecord& record, int count) {
  for (int i = count - 1; i >= 0; --i) UnmakeMove(board.Pos, record.Moves[i], board.Undo[i]);
}

void ReportMove(const GameRecord& record, int plyNo) {
  std::printf("move: %s, plyNo:%d\n", record.Token, plyNo);
}

}  // namespace

bool AtEndOfGames(std::istream& in) {
  for (;;) {
    SkipSpace(in);
    if (Peek(in) != '%') break;
    SkipLine(in);
  }
  return !in.good();
}

namespace {

// Reads the rest of a movetext token into the record's buffer, after the first length
// characters already there: at most 10 characters in all, up to a blank, a line end or a comment.
void ReadToken(std::istream& in, GameRecord& record, int length = 0) {
  while (length < 10) {
    const int c = Peek(in);
    if (c == EndOfFile || c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '{') break;
    record.Token[length++] = char(Get(in));
  }
  record.Token[length] = 0;
}

// Reads one tag pair whose '[' has been read into line (at most 511 characters, NUL-terminated):
// up to its closing ']', which a quoted value may hold, or to the end of the line. Several tags
// may stand on one line.
void ReadTag(std::istream& in, char (&line)[512]) {
  int length = 0;
  bool quoted = false;
  for (int c = Get(in); c != EndOfFile && c != '\n'; c = Get(in)) {
    if (c == ']' && !quoted) break;
    if (c == '"') quoted = !quoted;
    if (length < 511) line[length++] = char(c);
    if (c == '\\' && quoted && Peek(in) != '\n' && Peek(in) != EndOfFile) {
      c = Get(in);  // the escaped quote or backslash of a value
      if (length < 511) line[length++] = char(c);
    }
  }
  line[length] = 0;
}

// Whether text begins with prefix (lower case), in either letter case.
bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
  return true;
}

}  // namespace

bool ReadTags(std::istream& in, GameResult& result) {
  result.Text[0] = 0;
  result.Code = '?';
  result.OtherStart = false;
  result.Chess960 = false;
  result.Fen[0] = 0;
  SkipSpace(in);
  int c = Peek(in);
  while (c == '[' || c == '%') {
    Get(in);
    if (c == '%') {
      SkipLine(in);  // escape line: ignored by PGN readers
    } else {
      SkipSpace(in);
      char line[512];
      ReadTag(in, line);
      if (!std::strncmp(line, "Result", 6)) {
        const char* value = line + 6;
        while (*value == ' ') ++value;
        if (*value) ++value;  // the opening quote
        static const struct { const char* text; char code; } results[] = {
            {"1-0", 'W'}, {"0-1", 'B'}, {"1/2-1/2", 'D'}, {"*", '*'}};
        bool known = false;
        for (const auto& r : results) {
          if (!std::strncmp(value, r.text, std::strlen(r.text))) {
            std::strcpy(result.Text, r.text);
            result.Code = r.code;
            known = true;
            break;
          }
        }
        if (!known) throw ToolError("Result Error 1");
      } else if (!std::strncmp(line, "FEN", 3)) {
        // Games from a set-up position cannot be stored: every stored game starts from the
        // initial position.
        const char* value = std::strchr(line, '"');
        result.OtherStart = !value || std::strncmp(value + 1, StartFen, std::strlen(StartFen)) != 0;
        size_t length = 0;
        for (const char* p = value ? value + 1 : ""; *p && *p != '"' && length + 1 < sizeof result.Fen; ++p)
          result.Fen[length++] = *p;
        result.Fen[length] = 0;
      } else if (!std::strncmp(line, "Variant", 7)) {
        const char* value = std::strchr(line, '"');
        result.Chess960 = value && (StartsWithNoCase(value + 1, "chess960") || StartsWithNoCase(value + 1, "chess 960") ||
                                    StartsWithNoCase(value + 1, "fischerandom") ||
                                    StartsWithNoCase(value + 1, "fischer random"));
      }
    }
    SkipSpace(in);
    c = Peek(in);
  }
  if (in.good() && result.Code == '?') throw ToolError("Result Error 2");
  return in.good();
}

uint16_t ReadGame(ToolBoard& board, std::istream& in, GameRecord& record) {
  Position& pos = board.Pos;
  record.Header = 0;
  record.Token[0] = 0;
  if (!ReadTags(in, record.Result)) return 0;
  const GameResult& result = record.Result;

  // A Chess960 game is read on its own start, and the board goes back to the initial position
  // after it, whatever happens.
  struct BackToStart {
    Position& Pos;
    bool Needed;
    ~BackToStart() {
      if (Needed) SetupPosition(Pos, StartFen);
    }
  } backToStart{pos, result.Chess960};
  bool chess960Start = true;
  if (result.Chess960) chess960Start = SetupPosition(pos, result.Fen[0] ? result.Fen : StartFen, nullptr, true);

  int n = 1;            // number of the next move
  int resultRead = 0;   // characters of the result token already consumed
  // A game that cannot be recorded is still read to its end, so that the next one starts
  // at its tags: its moves are then read over without being parsed or played.
  bool readingOver = result.Chess960 ? !chess960Start : result.OtherStart;
  bool atNextTags = false;
  try {
    while (in.good()) {
      SkipSpace(in);
      const int c = Peek(in);
      if (c == EndOfFile) break;
      if (c == '*') {
        if (result.Code != '*') throw ToolError("Result * error");
        break;
      }
      int tokenRead = 0;  // characters of the next token already taken from the stream
      if (c >= '0' && c <= '9') {
        Get(in);
        if (c == '0' && Peek(in) == '-') {
          // Castling written with zeros (0-0, 0-0-0) comes before the result token 0-1.
          Get(in);
          if (Peek(in) == '0') {
            record.Token[0] = '0';
            record.Token[1] = '-';
            tokenRead = 2;
          } else if (result.Text[0] == '0' && result.Text[1] == '-') {
            resultRead = 2;
            break;
          } else {
            record.Token[0] = '-';
            tokenRead = 1;
          }
        } else if (c == result.Text[0] && Peek(in) == result.Text[1]) {
          // A digit starts the result token when it and the next character match it;
          // otherwise it belongs to a move number or a glyph.
          resultRead = 1;
          break;
        } else {
          continue;
        }
      } else {
        switch (c) {
          case '.': case '$': case '\n': case '\t':
            Get(in);
            continue;
          case '{':
            Get(in);
            SkipComment(in);
            continue;
          case '(':
            Get(in);
            SkipVariation(in);
            continue;
          case '%': case ';':
            SkipLine(in);
            continue;
          case '[':
            // The next game's tags: this game ended without its result token.
            atNextTags = true;
            break;
          default:
            break;
        }
        if (atNextTags) break;
      }

      ReadToken(in, record, tokenRead);
      if (readingOver) continue;
      Move move = ParseSan(pos, record.Token);
      // A word that starts with a dash, such as "-0-0", would read as castling once its dashes
      // are dropped: no move starts with a dash.
      if (record.Token[0] == '-') move = 0;
      if (!move) {
        ReportMove(record, n);
        TakeBack(board, record, n - 1);
        n = 1;
        readingOver = true;
        continue;
      }
      if (n > MaxGameMoves) continue;  // beyond the records: read but not played

      switch (TryMove(pos, move, board.Undo[n - 1])) {
        case MoveTrial::Made:
          break;
        case MoveTrial::NotGenerated:
          PrintBoard(pos.Board);
          ReportMove(record, n);
          throw ToolError("MOVE NOT LEGAL 1");
        case MoveTrial::KingExposed: {
          // The board as the move would leave it, with the king attacked.
          Position shown = pos;
          UndoRecord unused;
          MakeMove(shown, move, unused);
          PrintBoard(shown.Board);
          ReportMove(record, n);
          throw ToolError("MOVE NOT LEGAL 2 - check revealed");
        }
      }
      record.Moves[n - 1] = move;
      ++n;
    }

    // The result token must repeat the Result tag; a game that ends at the end of the file or
    // at the next game's tags before it is accepted.
    for (int i = resultRead; result.Text[i] && in.good() && !atNextTags; ++i) {
      SkipSpace(in);
      const int c = Get(in);
      if (c == EndOfFile) break;
      if (c != result.Text[i]) throw ToolError("wrong end result 1");
    }
  } catch (...) {
    TakeBack(board, record, n - 1);
    throw;
  }

  if (readingOver || n == 1 || result.Chess960) {
    TakeBack(board, record, n - 1);
    return 0;
  }
  const uint16_t bits = HeaderResultBits(result.Code);
  record.Header = uint16_t((n - 1) | bits);
  TakeBack(board, record, n - 1);
  return bits;
}
