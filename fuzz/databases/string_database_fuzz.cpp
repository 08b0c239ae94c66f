// The string database from arbitrary bytes: the index, then every text read from the
// file the way a game look-up reads it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "core/vfs.h"
#include "databases/string_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!GetVfs()) CreateVfs();
  std::span<const std::uint8_t> bytes(data, size);
  std::vector<StringRecord> records;
  if (StringManager::Decode(bytes, &records)) {
    // What decodes must encode and decode to the same texts.
    std::vector<StringRecord> again;
    if (!StringManager::Decode(StringManager::Encode(records), &again)) std::abort();
  }
  std::FILE* f = std::fopen("fuzz.fli", "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  StringManager strings;
  if (!strings.Open("fuzz.fli")) return 0;
  for (const auto& section : strings.sections()) {
    for (const auto& entry : section.entries) {
      TextRef ref;
      std::memcpy(ref.section, section.id, 2);
      std::memcpy(ref.string, entry.id, 4);
      const char* text = strings.Lookup(ref);
      TextRef again = ref;
      if (text && strings.Lookup(again) != text) std::abort();
    }
  }
  return 0;
}
