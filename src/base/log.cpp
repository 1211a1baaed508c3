// The log file: both threads write it, each line flushed at once so it survives a kill.
#include "base/log.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {
std::mutex LogMutex;
FILE* LogFile = nullptr;
const auto StartTime = std::chrono::steady_clock::now();
}  // namespace

void OpenLog() {
  std::lock_guard<std::mutex> lock(LogMutex);
  if (LogFile) std::fclose(LogFile);
  LogFile = std::fopen("Horvel.log", "w");
  // A read-only working directory must not stop the engine from playing: it goes on without a
  // log, and says so once on stderr (stdout belongs to the front end).
  static bool warned = false;
  if (!LogFile && !warned) {
    warned = true;
    std::fprintf(stderr,
                 "horvel: cannot create Horvel.log in the working directory (%s); "
                 "running without a log\n",
                 std::strerror(errno));
  }
}

void CloseLog() {
  std::lock_guard<std::mutex> lock(LogMutex);
  if (LogFile) std::fclose(LogFile);
  LogFile = nullptr;
}

void LogLine(std::string_view text) {
  std::lock_guard<std::mutex> lock(LogMutex);
  if (!LogFile) return;
  std::fwrite(text.data(), 1, text.size(), LogFile);
  std::fputc('\n', LogFile);
  std::fflush(LogFile);
}

void LogFormat(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n >= 0 && n < int(sizeof buffer)) {
    LogLine(std::string_view(buffer, size_t(n)));
  } else if (n >= 0) {
    // A long entry (a long word read from the front end): written whole.
    std::string text(size_t(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(size_t(n));
    LogLine(text);
  }
  va_end(again);
}

std::string PrintableText(std::string_view text) {
  static const char Hex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      shown.push_back(c);
    } else {
      shown += "\\x";
      shown.push_back(Hex[byte >> 4]);
      shown.push_back(Hex[byte & 0xf]);
    }
  }
  return shown;
}

uint32_t ElapsedMs() {
  return (uint32_t)std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now() - StartTime)
      .count();
}
