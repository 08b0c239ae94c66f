// A player's settings file from anywhere: reading it never crashes, and what a read
// keeps writes out as a document that reads back to the same values.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SettingsFile file;
  if (!file.LoadFromText(text)) return 0;
  const std::string written = file.Text();
  SettingsFile again;
  if (!again.LoadFromText(written) || again.Text() != written) std::abort();
  return 0;
}
