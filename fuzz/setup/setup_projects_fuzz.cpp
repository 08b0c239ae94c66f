// "Projects.cfg" of any shape: no line ends, lone carriage returns, odd line counts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto projects = ParseProjectsList(text);
  // Two lines per project, and a line is never longer than the text.
  if (projects.size() > SplitLines(text).size() / 2) __builtin_trap();
  for (const auto& [path, scene] : projects) {
    if (path.size() > size || scene.size() > size) __builtin_trap();
    if (path.find('\n') != std::string::npos || scene.find('\n') != std::string::npos) __builtin_trap();
    (void)WithoutCurrentDirPrefix(path);
  }
  return 0;
}
