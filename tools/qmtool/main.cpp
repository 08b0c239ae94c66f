// qmtool: builds every game file from readable sources, dumps game files as text,
// makes bitmap fonts and imports models.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"

namespace {

// A function-local static is built on first use, so registrations made from static initialisers in
// other files find a live vector whatever order those files start in.
std::vector<QmCommand>& Commands() {
  static std::vector<QmCommand> commands;
  return commands;
}

void PrintUsage() {
  std::fprintf(stderr, "usage: qmtool <command> [arguments]\n\ncommands:\n");
  for (const QmCommand& c : Commands()) std::fprintf(stderr, "  %-8s %s\n", c.name, c.usage);
}

}  // namespace

bool RegisterCommand(const QmCommand& command) {
  Commands().push_back(command);
  return true;
}

int main(int argc, char** argv) {
  if (argc >= 2 && !std::strcmp(argv[1], "--version")) {
    std::printf("qmtool " QM_VERSION "\n");
    return 0;
  }
  if (argc < 2 || !std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help")) {
    PrintUsage();
    // Asking for help succeeds; a missing command prints the same text but exits with 2, like an
    // unknown one.
    return argc < 2 ? 2 : 0;
  }
  for (const QmCommand& c : Commands()) {
    // The first command registered under a name wins, and with argc 2 the argument list is empty.
    if (std::strcmp(c.name, argv[1]) == 0) return c.run(std::vector<std::string>(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "qmtool: unknown command '%s'\n", argv[1]);
  PrintUsage();
  return 2;
}
