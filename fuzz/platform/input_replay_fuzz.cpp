// Input replay files of any shape: loading must refuse what it does not understand and
// keep what it loads safe to push into the event queue.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/input_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool events = platform::InitInputEvents();
  const char* path = "fuzz_input.replay";
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (!platform::LoadInputReplay(path)) return 0;
  // The events due at once go through the queue and back as records.
  std::vector<platform::InputRecord> records;
  if (events) platform::TakeInputRecords(&records);
  (void)platform::PendingReplayEvents();
  return 0;
}
