// The runtime's three switches: "*windowed", "*project <path>" and "*scene <name>".
//
// Each switch is found by plain substring search, anywhere and in any order. A value
// starts one character after its keyword and runs to the next '*' (the spaces before
// that '*' are dropped) or to the end of the line (kept as is). A value of
// kMaxValueLength characters or more is ignored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct CommandLineOptions {
  bool windowed = false;
  std::string project;
  std::string scene;
};

inline constexpr std::size_t kMaxValueLength = 1024;

CommandLineOptions ParseCommandLine(std::string_view line);

// The line as the switches are searched in: the arguments after the program name,
// joined by single spaces.
std::string JoinCommandLine(int argc, char** argv);

// True when an argument is "--help" or "-h" (and not the value of "*project" or
// "*scene"): the program then prints UsageText() and ends.
bool AsksForUsage(int argc, char** argv);
// The switches and the environment variables the runtime reads.
const char* UsageText();
// "--version" anywhere but as a switch's value.
bool AsksForVersion(int argc, char** argv);
const char* VersionText();
