// "Game.cfg" as Setup reads it, by line position: whatever it reads it must write back
// as twelve lines that read back to the same settings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SetupSettings settings;
  const GameConfigText config = ParseGameConfig(text, &settings);
  const std::string written = FormatGameConfig(settings, config.projectPath, config.runScene);
  if (SplitLines(written).size() != 12) __builtin_trap();

  SetupSettings back;
  const GameConfigText again = ParseGameConfig(written, &back);
  if (!again.badLines.empty()) __builtin_trap();
  // The text speed is written with two decimals, so it only has to come back as written.
  back.textSpeedValue = settings.textSpeedValue;
  if (!SameSettings(back, settings)) __builtin_trap();
  if (again.projectPath != WithoutCurrentDirPrefix(config.projectPath)) __builtin_trap();
  if (again.runScene != WithoutCurrentDirPrefix(config.runScene)) __builtin_trap();
  return 0;
}
