// The engine's options, as both protocols show and set them: UCI's "option name ... type ..."
// and "setoption", xboard's "feature option=..." and "option NAME=VALUE". One table serves both.
#pragma once
#include <string>

class Engine;

enum class Protocol { Uci, Xboard };

// Writes the option declarations of the protocol (UCI: one "option name" line each; xboard: one
// "feature option=..." line each).
void PrintOptions(Protocol protocol);
// Sets the named option (any letter case) to value ("" for a button). True when it was set; else
// message says why, and nothing changed. The engine stops for it.
bool SetOption(Engine& engine, Protocol protocol, const std::string& name, const std::string& value, std::string& message);
// True for an option that may be set while the engine searches (the next search takes it up).
bool OptionAppliesAtNextSearch(const std::string& name);
