/*
 * Turns the program's arguments into options. JoinCommandLine makes one line of them,
 * ParseCommandLine searches such a line for the switches, and FindValue cuts out the text behind a
 * switch. The two Asks functions work on the separate arguments instead, so that they can tell a
 * request from a switch's value.
 */
#include "app/command_line.h"

namespace {

// For "*project Game.prj *scene Hall" the keyword is at 0 and the value starts at 0 + 8 + 1 = 9;
// the next star cuts it to "Game.prj " and the trailing space goes. Only the first occurrence of
// the keyword is used, and an empty result means no value.
std::string FindValue(std::string_view line, std::string_view keyword) {
  std::size_t at = line.find(keyword);
  if (at == std::string_view::npos) return {};
  // One separator character follows the keyword, whatever it is.
  std::size_t start = at + keyword.size() + 1;
  // A line that ends with the keyword puts start one past its size, where substr would throw.
  if (start >= line.size()) return {};
  std::string_view value = line.substr(start);
  std::size_t star = value.find('*');
  if (star != std::string_view::npos) {
    value = value.substr(0, star);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  }
  if (value.size() >= kMaxValueLength) return {};
  return std::string(value);
}

}  // namespace

CommandLineOptions ParseCommandLine(std::string_view line) {
  CommandLineOptions options;
  options.windowed = line.find("*windowed") != std::string_view::npos;
  options.project = FindValue(line, "*project");
  options.scene = FindValue(line, "*scene");
  return options;
}

bool AsksForUsage(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg != "--help" && arg != "-h") continue;
    // argv[0] is the program name and is not taken for a switch. In "*project --help", given as
    // two arguments, the second is a file name and the scan goes on.
    const std::string_view before = i > 1 ? argv[i - 1] : "";
    if (before != "*project" && before != "*scene") return true;
  }
  return false;
}

bool AsksForVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--version") continue;
    const std::string_view before = i > 1 ? argv[i - 1] : "";
    if (before != "*project" && before != "*scene") return true;
  }
  return false;
}

const char* VersionText() {
  return "Quenmoor " QM_VERSION "\n";
}

const char* UsageText() {
  return "Usage: Quenmoor ['*windowed'] ['*project' <file.prj>] ['*scene' <name>]\n"
         "\n"
         "Plays the game set up in Game.cfg: the one in the current folder or, when only the\n"
         "program's own folder holds one, that folder's, else the installed game's. Quote the\n"
         "switches in shells that glob. Exit status 0 after a run, 1 when the start failed.\n"
         "\n"
         "  *windowed          play in a 640 x 480 window instead of full screen\n"
         "  *project <file>    play this project instead of Game.cfg's .PROJECT\n"
         "  *scene <name>      start in this scene, without the main menu\n"
         "  -h, --help         print this text and the folders the game uses\n"
         "  --version          print the version\n"
         "\n"
         "Environment:\n"
         "  QM_GAME_FOLDER       the game folder to play, before any other\n"
         "  XDG_RUNTIME_DIR      folder of the one-instance lock (else TMPDIR, else /tmp)\n"
         "  SDL_VIDEODRIVER      offscreen: run without a display\n"
         "  QM_NO_MESSAGE_BOXES  1: error boxes go to stderr and nothing waits\n"
         "  QM_DEBUG_OUTPUT      1: every Game.log line is echoed to stderr too\n"
         "  QM_INPUT_REPLAY      a file of timed input events to replay\n"
         "  QM_CAPTURE_FRAME     N: save the Nth presented frame as PNG\n"
         "  QM_CAPTURE_PATH      where captured frames go (%d: the frame number)\n"
         "  QM_FRAME_PACING      0: frames back to back instead of at the display's rate\n";
}

// Shell quoting is gone by now: an argument with spaces goes in unchanged, so "*project a.prj"
// reads the same as one argument or as two.
std::string JoinCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}
