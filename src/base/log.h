// The log file "Horvel.log": one line per entry, flushed at once. Both threads write it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Creates or truncates "Horvel.log" in the working directory.
void OpenLog();
void CloseLog();
// Writes text and a newline, then flushes. Does nothing while no log is open.
void LogLine(std::string_view text);
// printf-style entry; a newline is appended.
void LogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text read from the input, fit to be echoed in a line of output or of the log: every byte
// that is no printable ASCII character (a NUL, a control character, a byte of a non-ASCII
// character) is written as \xHH, so an echo neither ends early nor breaks its line.
std::string PrintableText(std::string_view text);
// Milliseconds since program start (monotonic).
uint32_t ElapsedMs();
// xboard counts its clocks in centiseconds; the engine keeps milliseconds.
constexpr int64_t MsPerCentisecond = 10;
