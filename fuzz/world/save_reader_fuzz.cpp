// The saved-game reader from arbitrary text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "world/save_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SaveRecord record;
  record.place = "before";
  std::string error;
  if (!DecodeSave(text, "Demo", &record, &error)) {
    if (record.place != "before" || error.empty()) std::abort();  // refused saves change nothing
    return 0;
  }
  // What was read is written back to the same record.
  SaveRecord again;
  if (!DecodeSave(EncodeSave(record), "Demo", &again, &error) || !(again == record)) std::abort();
  return 0;
}
