// Every reader of the files Setup shares with the game, on the same bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SetupSettings settings;
  const GameConfigText config = ParseGameConfig(text, &settings);
  // What was read must write back as twelve lines again.
  const std::string written = FormatGameConfig(settings, config.projectPath, {});
  if (SplitLines(written).size() != 12) __builtin_trap();
  for (const auto& [path, scene] : ParseProjectsList(text)) (void)WithoutCurrentDirPrefix(path);
  if (auto head = ParseProjectHead(text)) {
    if (head->title.size() > kMaxProjectString || head->stringDatabase.size() > kMaxProjectString) __builtin_trap();
  }
  return 0;
}
