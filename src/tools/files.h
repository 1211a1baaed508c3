// Files of the maintenance commands: opening inputs, and output files that are appended to with
// every write checked, so that a failed command leaves no half-written game behind.
#pragma once
#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>
#include "tools/pgn.h"

// Whether two names denote one file: the same name, or two names of one existing file (links
// and other spellings of the path included).
bool SameFile(const char* a, const char* b);

// Opens a file to read; false when it cannot be opened or is a directory.
bool OpenInput(std::ifstream& in, const char* name, std::ios::openmode mode);

// A write, flush or close of an output file failed; what() names the file and the reason.
struct WriteError : ToolError {
  using ToolError::ToolError;
};

// An output file the commands append to. Writes are buffered; every write, the flush and the
// close are checked and throw WriteError. After a failure, CutBack returns the file to the size
// it had when it was opened.
class AppendFile {
 public:
  // kind names the file in messages: "GAME", "PGN", "DB".
  explicit AppendFile(const char* kind) : kind_(kind) {}
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  // Opens name for appending, creating it when missing; false when that fails.
  bool Open(const char* name);
  void Write(std::string_view bytes);
  void Flush();
  void Close();
  // Drops what is not yet written, cuts the file back to its size at Open and closes it. A file
  // that is not a regular file (a device such as /dev/full) is only closed. Prints an ERROR
  // line when the file cannot be cut back.
  void CutBack();

 private:
  [[noreturn]] void Fail(const char* doing, int error);
  void WriteOut(const char* data, std::size_t size);

  const char* kind_;
  std::string name_;
  int fd_ = -1;
  long long sizeAtOpen_ = 0;
  std::string buffer_;
};

// Prints the ERROR line of a failed write and cuts the file back.
void ReportWriteFailure(AppendFile& out, const WriteError& error);
