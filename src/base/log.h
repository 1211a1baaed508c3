// The log file "Horvel.log": one line per entry, flushed at once. Both threads write it.
#pragma once
#include <cstdint>
#include <string_view>

// Creates or truncates "Horvel.log" in the working directory.
void OpenLog();
void CloseLog();
// Writes text and a newline, then flushes. Does nothing while no log is open.
void LogLine(std::string_view text);
// printf-style entry; a newline is appended.
void LogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Milliseconds since program start (monotonic).
uint32_t ElapsedMs();
