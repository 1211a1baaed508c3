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

// The cast to unsigned char keeps bytes above 127 from reaching isspace as negative values, which
// it does not accept.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The characters from start up to the next blank or the end of the line. For example, "go depth 5"
// at 3 gives "depth". A start on a blank or at the end gives an empty string.
std::string WordAt(const std::string& line, size_t start) {
  size_t end = start;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  return line.substr(start, end - start);
}

}  // namespace

// Lines and Ended are guarded by Mutex, and Ready is notified after each push and once at the end.
// Source and Reader belong to the constructor and destructor and are not locked.
struct Input::LineQueue {
  std::mutex Mutex;
  std::condition_variable Ready;
  std::deque<std::string> Lines;
  bool Ended = false;
  FILE* Source = nullptr;
  std::thread Reader;

  bool HasLineOrEnd() const { return !Lines.empty() || Ended; }

  // The reader thread: every line of in, to the end.
  static void Read(const std::shared_ptr<LineQueue>& queue, FILE* in) {
    std::string line;
    // Set once a line passes MaxLineLength: the rest of it is still read, up to its newline, so
    // that the next line starts cleanly, and then the whole line is dropped.
    bool tooLong = false;
    for (;;) {
      const int c = std::getc(in);
      // A newline always queues its line, even an empty one. EOF queues only an unfinished last
      // line that is not empty, so input ending in "\n" adds no extra blank line.
      if (c == EOF || c == '\n') {
        if (tooLong) {
          LogFormat("-M: input line of more than %zu characters dropped", MaxLineLength);
        } else if (c == '\n' || !line.empty()) {
          // A line may end in CR LF: the CR is no part of its last word or value.
          if (!line.empty() && line.back() == '\r') line.pop_back();
          std::lock_guard<std::mutex> lock(queue->Mutex);
          queue->Lines.push_back(std::move(line));
          queue->Ready.notify_all();
        }
        // line was moved into the queue, which leaves it valid but unspecified, so it is cleared
        // before the next line is built.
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
    // Setting Ended under the lock and waking every waiter lets TakeLine(true) return false at the
    // end instead of waiting for ever.
    std::lock_guard<std::mutex> lock(queue->Mutex);
    queue->Ended = true;
    queue->Ready.notify_all();
  }
};

Input::Input(FILE* in) : Queue(std::make_shared<LineQueue>()) {
  Queue->Source = in;
  // The thread holds the lines too: a reader still blocked on standard input when the program
  // ends must find them intact.
  Queue->Reader = std::thread([queue = Queue, in] { LineQueue::Read(queue, in); });
}

Input::~Input() {
  if (!Queue->Reader.joinable()) return;
  bool ended;
  {
    std::lock_guard<std::mutex> lock(Queue->Mutex);
    ended = Queue->Ended;
  }
  // A reader on an open standard input may stay blocked in getc; joining it would hang the exit,
  // so it is detached, and its own copy of Queue keeps the queue alive.
  if (ended || Queue->Source != stdin)
    Queue->Reader.join();
  else
    Queue->Reader.detach();
}

// Skips blanks of the current line; true when a word starts there.
bool Input::WordInCurrentLine() {
  // Before the first line is taken, there is no current line to look at.
  if (!HasCurrent) return false;
  while (Cursor < Current.size() && IsBlank(Current[Cursor])) ++Cursor;
  return Cursor < Current.size();
}

// Makes the next queued line the current one; waits for it when wait, else false when none.
bool Input::TakeLine(bool wait) {
  std::unique_lock<std::mutex> lock(Queue->Mutex);
  // The predicate is checked before waiting and after each wakeup. Lines left empty after the wait
  // therefore mean the input has ended.
  if (wait) Queue->Ready.wait(lock, [this] { return Queue->HasLineOrEnd(); });
  if (Queue->Lines.empty()) return false;
  Current = std::move(Queue->Lines.front());
  Queue->Lines.pop_front();
  Cursor = 0;
  HasCurrent = true;
  return true;
}

// A handed-back word comes first. Otherwise lines with no word are skipped, blocking for more, and
// Cursor stops on the word's delimiter, which ReadRestOfLine then includes.
bool Input::ReadWord(std::string& word) {
  if (HasPending) {
    HasPending = false;
    word = std::move(Pending);
    return true;
  }
  while (!WordInCurrentLine()) {
    if (!TakeLine(true)) return false;
  }
  word = WordAt(Current, Cursor);
  Cursor += word.size();
  return true;
}

// Never takes a new line. A pending word counts as part of the current line.
bool Input::ReadWordInLine(std::string& word) {
  if (HasPending) return ReadWord(word);
  if (!WordInCurrentLine()) return false;
  return ReadWord(word);
}

std::vector<std::string> Input::ReadLineWords() {
  std::vector<std::string> words;
  std::string word;
  while (ReadWordInLine(word)) {
    LogFormat("::cmd:: %s", PrintableText(word).c_str());
    words.push_back(word);
  }
  return words;
}

// Only one word is held: a second UnreadWord before ReadWord replaces the first.
void Input::UnreadWord(const std::string& word) {
  Pending = word;
  HasPending = true;
}

// Pending is not consulted, so a word handed back stays pending and is not part of the rest.
std::string Input::ReadRestOfLine() {
  if (!HasCurrent || Cursor >= Current.size()) return std::string();
  std::string rest = Current.substr(Cursor);
  Cursor = Current.size();
  return rest;
}

// Looks into the queued lines without taking them, skipping those with no word, so Current and
// Cursor stay as they were.
bool Input::PeekWord(std::string& word) {
  if (HasPending) {
    word = Pending;
    return true;
  }
  if (WordInCurrentLine()) {
    word = WordAt(Current, Cursor);
    return true;
  }
  std::lock_guard<std::mutex> lock(Queue->Mutex);
  for (const std::string& line : Queue->Lines) {
    size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    if (start < line.size()) {
      word = WordAt(line, start);
      return true;
    }
  }
  return false;
}

// wait_for returns at once when lines or the end are already queued. After ms it returns the
// predicate's last value.
bool Input::WaitForInput(uint32_t ms) {
  if (HasPending || WordInCurrentLine()) return true;
  std::unique_lock<std::mutex> lock(Queue->Mutex);
  return Queue->Ready.wait_for(lock, std::chrono::milliseconds(ms), [this] { return Queue->HasLineOrEnd(); });
}

// Each TakeLine(false) replaces Current with the next queued line. For example, with "", "  " and
// "go" queued, the two blank lines are taken and the answer is true with "go" current.
bool Input::Ready() {
  if (HasPending || WordInCurrentLine()) return true;
  while (TakeLine(false))
    if (WordInCurrentLine()) return true;
  std::lock_guard<std::mutex> lock(Queue->Mutex);
  return Queue->Ended;
}

bool Input::Ended() {
  if (HasPending || WordInCurrentLine()) return false;
  while (TakeLine(false))
    if (WordInCurrentLine()) return false;
  std::lock_guard<std::mutex> lock(Queue->Mutex);
  // A line the reader queued after the last TakeLine keeps the answer false.
  return Queue->Ended && Queue->Lines.empty();
}

// A lone sign or an empty word fails. Negative numbers share the same magnitude limit, so the
// smallest result is -INT64_MAX.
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
    // Overflow check before multiplying. With limit INT64_MAX (…807), v = …80 accepts digit 7,
    // since (limit-7)/10 = …80, but rejects 8, since (limit-8)/10 = …79.
    if (v > (limit - digit) / 10) return false;
    v = v * 10 + digit;
  }
  value = negative ? -int64_t(v) : int64_t(v);
  return true;
}
