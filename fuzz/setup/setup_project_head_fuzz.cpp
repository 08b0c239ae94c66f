// The head of a project file: counts cut short, absurd or just over the cap.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto head = ParseProjectHead(bytes);
  if (!head) return 0;
  if (head->title.size() > kMaxProjectString || head->stringDatabase.size() > kMaxProjectString)
    __builtin_trap();
  // Both strings are the file's own bytes, right after their counts.
  if (8 + head->title.size() + head->stringDatabase.size() > size) __builtin_trap();
  if (bytes.substr(4, head->title.size()) != head->title) __builtin_trap();
  if (bytes.substr(8 + head->title.size(), head->stringDatabase.size()) != head->stringDatabase)
    __builtin_trap();
  return 0;
}
