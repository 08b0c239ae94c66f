// qmtool subcommands register themselves here; each lives in its own cmd_*.cpp.
#pragma once

#include <string>
#include <vector>

struct QmCommand {
  const char* name;
  const char* usage;  // one line: arguments and what it does
  int (*run)(const std::vector<std::string>& args);  // args after the command name; exit status
};

// Called from a static initialiser in each command's file:
//   static const bool registered = RegisterCommand({"font", "...", &RunFont});
bool RegisterCommand(const QmCommand& command);
