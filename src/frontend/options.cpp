// The option table and its setters: each option calls the game layer, which refuses what is
// out of range or what the machine cannot give.
#include "frontend/options.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "base/log.h"
#include "frontend/input.h"
#include "game/engine.h"
#include "search/timeman.h"
#include "search/tt.h"

namespace {

enum class Kind { Check, Spin, Button, Combo };

// Default, Min and Max are read according to Type; for a combo, Default is an index into Choices.
struct Option {
  const char* Name;
  Kind Type;
  int64_t Default, Min, Max;
  bool Uci, Xboard;  // shown to this protocol
  // Returns false with the engine's reason in message when the value is refused.
  bool (*Set)(Engine& engine, int64_t value, std::string& message);
  // A combo's choices, the default first; its value is the choice's index.
  std::vector<const char*> Choices = {};
  // Set at any time, also while the engine searches: the next search takes it up.
  bool NextSearch = false;
};

bool SetThreads(Engine& e, int64_t value, std::string& message) { return e.SetSearchThreads(int(value), message); }
bool SetHash(Engine& e, int64_t value, std::string& message) { return e.SetHashSize(uint64_t(value), message); }
bool SetLines(Engine& e, int64_t value, std::string& message) { return e.SetMultiPv(int(value), message); }
bool SetLimitStrengthOption(Engine& e, int64_t value, std::string&) {
  e.SetLimitStrength(value != 0);
  return true;
}
bool SetLevelEloOption(Engine& e, int64_t value, std::string& message) { return e.SetLevelElo(int(value), message); }
bool SetPonderOption(Engine& e, int64_t value, std::string&) {
  e.SetPondering(value != 0);
  return true;
}
bool SetOwnBookOption(Engine& e, int64_t value, std::string&) {
  e.SetOwnBook(value != 0);
  return true;
}
// Index 1 is "Strong" in the table's Choices; index 0 gives Classic.
bool SetStyleOption(Engine& e, int64_t value, std::string& message) {
  return e.SetSearchStyle(value == 1 ? SearchStyle::Strong : SearchStyle::Classic, message);
}
bool SetMoveOverheadOption(Engine& e, int64_t value, std::string&) {
  // The cast is bounded because SetOption has already checked the value against the table's 0 to
  // MaxMoveOverheadMs.
  e.SetMoveOverhead(uint32_t(value));
  return true;
}
bool SetChess960Option(Engine& e, int64_t value, std::string&) {
  e.SetChess960(value != 0);
  return true;
}
// A button carries no value; v is 0 here.
bool PressClearHash(Engine& e, int64_t, std::string&) {
  e.ClearHash();
  return true;
}

// Hash and Threads are UCI's; xboard sets them with "memory" and "cores". Ponder is UCI's;
// xboard has "easy" and "hard".
const Option Options[] = {
    {"Hash", Kind::Spin, DefaultHashMB, MinHashMB, int64_t(MaxHashMB()), true, false, SetHash},
    {"Threads", Kind::Spin, 1, 1, MaxSearchThreads(), true, false, SetThreads},
    {"MultiPV", Kind::Spin, 1, 1, MaxMultiPv, true, true, SetLines},
    {"Clear Hash", Kind::Button, 0, 0, 0, true, true, PressClearHash},
    {"Ponder", Kind::Check, 0, 0, 1, true, false, SetPonderOption},
    {"OwnBook", Kind::Check, 1, 0, 1, true, true, SetOwnBookOption},
    {"UCI_Chess960", Kind::Check, 0, 0, 1, true, false, SetChess960Option},  // xboard: "variant"
    {"Style", Kind::Combo, 0, 0, 1, true, true, SetStyleOption, {"Classic", "Strong"}},
    {"Move Overhead", Kind::Spin, DefaultMoveOverheadMs, 0, MaxMoveOverheadMs, true, true, SetMoveOverheadOption},
    {"UCI_LimitStrength", Kind::Check, 0, 0, 1, true, true, SetLimitStrengthOption, {}, true},
    {"UCI_Elo", Kind::Spin, DefaultLevelElo, MinLevelElo, MaxLevelElo, true, true, SetLevelEloOption, {}, true},
};

// Case-insensitive whole-name match: "clear hash" matches "Clear Hash", but "Has" and "Hash2" fail
// the final check, which needs both strings to end together.
bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && !b[i];
}

// A check option's value: true/false (UCI) or 1/0 (xboard).
bool ReadCheck(const std::string& value, int64_t& on) {
  // "TRUE" passes through SameName, but the digits must be exactly "1" or "0". The comma
  // expression stores on and then returns true.
  if (SameName(value, "true") || value == "1") return on = 1, true;
  if (SameName(value, "false") || value == "0") return on = 0, true;
  return false;
}

}  // namespace

// Matches on the name alone, whatever protocol the option is shown to; unknown names give false.
bool OptionAppliesAtNextSearch(const std::string& name) {
  for (const Option& o : Options)
    if (SameName(name, o.Name)) return o.NextSearch;
  return false;
}

void PrintOptions(Protocol protocol) {
  for (const Option& o : Options) {
    // Skips an option not shown to this protocol.
    if (protocol == Protocol::Uci ? !o.Uci : !o.Xboard) continue;
    if (protocol == Protocol::Uci) {
      switch (o.Type) {
        case Kind::Check:
          // UCI spells a check default true or false; xboard's feature line below uses 1 or 0.
          std::printf("option name %s type check default %s\n", o.Name, o.Default ? "true" : "false");
          break;
        case Kind::Spin:
          std::printf("option name %s type spin default %" PRId64 " min %" PRId64 " max %" PRId64 "\n", o.Name,
                      o.Default, o.Min, o.Max);
          break;
        case Kind::Button:
          std::printf("option name %s type button\n", o.Name);
          break;
        case Kind::Combo: {
          // Default indexes Choices, so for a combo it must be a valid index.
          std::string line = std::string("option name ") + o.Name + " type combo default " + o.Choices[size_t(o.Default)];
          for (const char* choice : o.Choices) line += std::string(" var ") + choice;
          std::printf("%s\n", line.c_str());
          break;
        }
      }
    } else {
      switch (o.Type) {
        case Kind::Check: std::printf("feature option=\"%s -check %d\"\n", o.Name, int(o.Default)); break;
        case Kind::Spin:
          std::printf("feature option=\"%s -spin %" PRId64 " %" PRId64 " %" PRId64 "\"\n", o.Name, o.Default, o.Min, o.Max);
          break;
        case Kind::Button: std::printf("feature option=\"%s -button\"\n", o.Name); break;
        case Kind::Combo: {
          std::string line = std::string("feature option=\"") + o.Name + " -combo";
          // Choices are joined with " /// ", e.g. feature option="Style -combo Classic ///
          // Strong".
          for (size_t i = 0; i < o.Choices.size(); ++i) line += std::string(i ? " /// " : " ") + o.Choices[i];
          std::printf("%s\"\n", line.c_str());
          break;
        }
      }
    }
  }
}

bool SetOption(Engine& engine, Protocol protocol, const std::string& name, const std::string& value, std::string& message) {
  for (const Option& o : Options) {
    // An option hidden from the protocol falls through to "unknown option", so "Hash" under xboard
    // is reported unknown.
    if (!SameName(name, o.Name) || (protocol == Protocol::Uci ? !o.Uci : !o.Xboard)) continue;
    int64_t v = 0;
    switch (o.Type) {
      case Kind::Check:
        if (!ReadCheck(value, v)) {
          message = std::string("option ") + o.Name + " takes true or false, not \"" + PrintableText(value) + "\"";
          return false;
        }
        break;
      case Kind::Spin:
        // ParseInteger refuses non-numbers and anything beyond MaxWordNumber; the table's range
        // follows. For example, Threads "0" fails on Min 1.
        if (!ParseInteger(value, v) || v < o.Min || v > o.Max) {
          message = std::string("option ") + o.Name + " takes a whole number from " + std::to_string(o.Min) +
                    " to " + std::to_string(o.Max) + ", not \"" + PrintableText(value) + "\"";
          return false;
        }
        break;
      case Kind::Button:
        break;
      case Kind::Combo: {
        // -1 marks no match; if several choices matched, the last would win.
        v = -1;
        for (size_t i = 0; i < o.Choices.size(); ++i)
          if (SameName(value, o.Choices[i])) v = int64_t(i);
        if (v < 0) {
          std::string choices;
          // Builds, for example, option Style takes Classic or Strong, not "x".
          for (size_t i = 0; i < o.Choices.size(); ++i) choices += std::string(i ? " or " : "") + o.Choices[i];
          message = std::string("option ") + o.Name + " takes " + choices + ", not \"" + PrintableText(value) + "\"";
          return false;
        }
        break;
      }
    }
    std::string why;
    // The engine may still refuse a value that passed the table, and its reason is passed on in
    // message.
    if (!o.Set(engine, v, why)) {
      message = std::string("option ") + o.Name + " not set: " + why;
      return false;
    }
    // The value is logged as the caller wrote it, e.g. "TRUE", not in a canonical form.
    LogFormat("-M: option %s %s", o.Name, o.Type == Kind::Button ? "pressed" : PrintableText(value).c_str());
    return true;
  }
  message = "unknown option \"" + PrintableText(name) + "\"";
  return false;
}
