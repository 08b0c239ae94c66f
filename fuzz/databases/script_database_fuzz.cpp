// The script database from arbitrary bytes. A file that ends early still loads, but
// never with more records than its bytes can have begun.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "databases/script_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptDatabase scripts;
  if (!scripts.OpenFromMemory(std::span<const std::uint8_t>(data, size))) {
    if (!scripts.records().empty()) std::abort();
    return 0;
  }
  if (size >= 19 && scripts.records().size() > size - 19) std::abort();
  for (const ScriptRecord& r : scripts.records()) {
    if (r.name.size() >= ScriptDatabase::kMaxText || r.file.size() >= ScriptDatabase::kMaxText) std::abort();
    if (!scripts.FindScriptFile(r.kind, r.name)) std::abort();
  }
  return 0;
}
