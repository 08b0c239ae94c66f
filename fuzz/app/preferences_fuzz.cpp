// "Game.cfg" documents of any shape: wrong kinds, odd numbers, over-long strings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Preferences preferences;
  if (!preferences.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  // Every getter must cope with whatever index the file held.
  volatile int sink = preferences.GetMultisampleCount() + preferences.GetColorBits() +
                      preferences.GetDriver() + preferences.GetLanguage() +
                      int(preferences.GetProjectPath().size()) + int(preferences.GetRunScene().size()) +
                      int(preferences.GetTextSpeed());
  (void)sink;
  (void)GetLanguageName(preferences.GetLanguage());
  (void)GetLanguageSuffix(preferences.GetLanguage());
  return 0;
}
