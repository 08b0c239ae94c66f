// "Game.cfg" documents of any shape: wrong kinds, odd numbers, over-long strings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Preferences preferences;
  if (!preferences.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  // Every getter must cope with whatever index the file held.
  // Unsigned sums: the file may hold any int, and the sum must not overflow here.
  volatile unsigned sink = unsigned(preferences.GetMultisampleCount()) + unsigned(preferences.GetColorBits()) +
                           unsigned(preferences.GetDriver()) + unsigned(preferences.GetLanguage()) +
                           unsigned(preferences.GetProjectPath().size()) +
                           unsigned(preferences.GetRunScene().size());
  volatile float speed = preferences.GetTextSpeed();
  (void)speed;
  (void)sink;
  (void)GetLanguageName(preferences.GetLanguage());
  (void)GetLanguageSuffix(preferences.GetLanguage());
  return 0;
}
