// The reader thread and the word reader of the main thread.
#include "frontend/input.h"

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "base/log.h"

namespace {

// Lines handed from the reader thread to the main thread. Never destroyed: a reader still
// blocked on standard input when the program ends must find it intact.
struct LineQueue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::string> lines;
  bool ended = false;
  FILE* source = nullptr;
  std::thread reader;
};
LineQueue* const Queue = new LineQueue;

void ReaderMain(FILE* in) {
  std::string line;
  bool tooLong = false;
  for (;;) {
    const int c = std::getc(in);
    if (c == EOF || c == '\n') {
      if (tooLong) {
        LogFormat("-M: input line of more than %zu characters dropped", MaxLineLength);
      } else if (c == '\n' || !line.empty()) {
        std::lock_guard<std::mutex> lock(Queue->mutex);
        Queue->lines.push_back(std::move(line));
        Queue->ready.notify_all();
      }
      line.clear();
      tooLong = false;
      if (c == EOF) break;
      continue;
    }
    if (line.size() < MaxLineLength)
      line.push_back(char(c));
    else
      tooLong = true;
  }
  std::lock_guard<std::mutex> lock(Queue->mutex);
  Queue->ended = true;
  Queue->ready.notify_all();
}

// The main thread's current line and how far it has been read; a word handed back.
std::string Current;
size_t Position = 0;
bool HasCurrent = false;
std::string Pending;
bool HasPending = false;

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Skips blanks of the current line; true when a word starts there.
bool WordInCurrentLine() {
  if (!HasCurrent) return false;
  while (Position < Current.size() && IsBlank(Current[Position])) ++Position;
  return Position < Current.size();
}

// Makes the next queued line the current one; waits for it when wait, else false when none.
bool TakeLine(bool wait) {
  std::unique_lock<std::mutex> lock(Queue->mutex);
  if (wait) Queue->ready.wait(lock, [] { return !Queue->lines.empty() || Queue->ended; });
  if (Queue->lines.empty()) return false;
  Current = std::move(Queue->lines.front());
  Queue->lines.pop_front();
  Position = 0;
  HasCurrent = true;
  return true;
}

std::string WordAt(const std::string& line, size_t start) {
  size_t end = start;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  return line.substr(start, end - start);
}

}  // namespace

void StartInput(FILE* in) {
  {
    std::lock_guard<std::mutex> lock(Queue->mutex);
    Queue->lines.clear();
    Queue->ended = false;
    Queue->source = in;
  }
  Current.clear();
  Position = 0;
  HasCurrent = false;
  HasPending = false;
  Queue->reader = std::thread(ReaderMain, in);
}

void FinishInput() {
  if (!Queue->reader.joinable()) return;
  bool ended;
  {
    std::lock_guard<std::mutex> lock(Queue->mutex);
    ended = Queue->ended;
  }
  if (ended || Queue->source != stdin)
    Queue->reader.join();
  else
    Queue->reader.detach();
}

bool ReadWord(std::string& word) {
  if (HasPending) {
    HasPending = false;
    word = std::move(Pending);
    return true;
  }
  while (!WordInCurrentLine()) {
    if (!TakeLine(true)) return false;
  }
  word = WordAt(Current, Position);
  Position += word.size();
  return true;
}

bool ReadWordInLine(std::string& word) {
  if (HasPending) return ReadWord(word);
  if (!WordInCurrentLine()) return false;
  return ReadWord(word);
}

std::vector<std::string> ReadLineWords() {
  std::vector<std::string> words;
  std::string word;
  while (ReadWordInLine(word)) {
    LogFormat("::cmd:: %s", PrintableText(word).c_str());
    words.push_back(word);
  }
  return words;
}

void UnreadWord(const std::string& word) {
  Pending = word;
  HasPending = true;
}

std::string ReadRestOfLine() {
  if (!HasCurrent || Position >= Current.size()) return std::string();
  std::string rest = Current.substr(Position);
  Position = Current.size();
  return rest;
}

bool PeekWord(std::string& word) {
  if (HasPending) {
    word = Pending;
    return true;
  }
  if (WordInCurrentLine()) {
    word = WordAt(Current, Position);
    return true;
  }
  std::lock_guard<std::mutex> lock(Queue->mutex);
  for (const std::string& line : Queue->lines) {
    size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    if (start < line.size()) {
      word = WordAt(line, start);
      return true;
    }
  }
  return false;
}

bool WaitForInput(uint32_t ms) {
  if (HasPending || WordInCurrentLine()) return true;
  std::unique_lock<std::mutex> lock(Queue->mutex);
  return Queue->ready.wait_for(lock, std::chrono::milliseconds(ms),
                               [] { return !Queue->lines.empty() || Queue->ended; });
}

bool InputReady() {
  if (HasPending || WordInCurrentLine()) return true;
  while (TakeLine(false))
    if (WordInCurrentLine()) return true;
  std::lock_guard<std::mutex> lock(Queue->mutex);
  return Queue->ended;
}

bool InputEnded() {
  if (HasPending || WordInCurrentLine()) return false;
  while (TakeLine(false))
    if (WordInCurrentLine()) return false;
  std::lock_guard<std::mutex> lock(Queue->mutex);
  return Queue->ended && Queue->lines.empty();
}

bool ParseInteger(const std::string& word, int64_t& value, uint64_t limit) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
  if (i == word.size()) return false;
  if (limit > MaxWordNumber) limit = MaxWordNumber;
  uint64_t v = 0;
  for (; i < word.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(word[i]))) return false;
    const uint64_t digit = uint64_t(word[i] - '0');
    if (v > (limit - digit) / 10) return false;
    v = v * 10 + digit;
  }
  value = negative ? -int64_t(v) : int64_t(v);
  return true;
}
