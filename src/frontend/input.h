// The front end's input: lines read by a thread of their own, so that the main thread can wait
// for the engine and for the next command at once, and words taken from those lines.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A line longer than this is no command of any front end: it is dropped whole, with a log line.
constexpr size_t MaxLineLength = 1 << 16;
// How often the main thread looks at the input while a search runs, in both protocols.
constexpr uint32_t InputPollMs = 10;
// The largest number a word may give.
constexpr uint64_t MaxWordNumber = uint64_t(INT64_MAX);

// A whole word as a decimal integer with an optional sign, at most limit in magnitude; false
// (value unchanged) for anything else.
bool ParseInteger(const std::string& word, int64_t& value, uint64_t limit = MaxWordNumber);

// The front end's words: a reader thread of its own reads the lines of a file (standard input,
// or a memory stream under the fuzzer); the main thread takes words from them.
class Input {
 public:
  // Starts reading in.
  explicit Input(FILE* in);
  // Ends the reader: joined when it has seen the end of the input (or will soon: a memory
  // stream), else left to the end of the process (standard input still open at "quit"); the
  // lines it shares with the reader stay as long as either needs them.
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // The next word, waiting for a line when the current one is used up; false at the end of the
  // input. Words are whole, whatever their length.
  bool ReadWord(std::string& word);
  // The next word of the current line only; false when the line is used up.
  bool ReadWordInLine(std::string& word);
  // The words left on the current line, each logged ("::cmd:: WORD") as it is read.
  std::vector<std::string> ReadLineWords();
  // Hands a word back: the next ReadWord returns it again.
  void UnreadWord(const std::string& word);
  // The rest of the current line after the last word read (its delimiter included, without the
  // newline), consumed; empty when the line is used up.
  std::string ReadRestOfLine();
  // The next word without waiting or taking it: false when no input is there yet.
  bool PeekWord(std::string& word);
  // Waits up to ms milliseconds for input; true when a word can be read without waiting.
  bool WaitForInput(uint32_t ms);
  // True when ReadWord will not wait: a word is there or the input has ended. Blank lines
  // waiting in the input are taken on the way, so that a wait for input after a false answer
  // waits for new input.
  bool Ready();
  // True when no word is left and the input has ended.
  bool Ended();

 private:
  struct LineQueue;
  bool WordInCurrentLine();
  bool TakeLine(bool wait);

  // Lines handed from the reader thread to the main thread.
  std::shared_ptr<LineQueue> Queue;
  // The main thread's current line and how far it has been read; a word handed back.
  std::string Current;
  size_t Cursor = 0;
  bool HasCurrent = false;
  std::string Pending;
  bool HasPending = false;
};
