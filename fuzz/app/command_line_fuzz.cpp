// Command lines of any bytes, as one line and as the argument vector the line's NUL
// bytes split it into: the switches' values never reach their length limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"

namespace {

void Check(const CommandLineOptions& options) {
  if (options.project.size() >= kMaxValueLength || options.scene.size() >= kMaxValueLength) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  Check(ParseCommandLine(line));

  std::vector<std::string> words{"Quenmoor"};
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == '\0') {
      words.emplace_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string joined = JoinCommandLine(static_cast<int>(words.size()), argv.data());
  Check(ParseCommandLine(joined));
  return 0;
}
