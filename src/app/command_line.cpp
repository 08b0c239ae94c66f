#include "app/command_line.h"

namespace {

std::string FindValue(std::string_view line, std::string_view keyword) {
  std::size_t at = line.find(keyword);
  if (at == std::string_view::npos) return {};
  // One separator character follows the keyword, whatever it is.
  std::size_t start = at + keyword.size() + 1;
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

std::string JoinCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}
