// A localised text identifier: a two-character section and a four-character string,
// plus the position of the text in the string manager's cache (-1 until resolved).
// Stored as 12 bytes in files: the six characters, two bytes of padding, the index.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class BinaryReader;
class BinaryWriter;

struct TextRef {
  char section[2] = {0, 0};
  char string[4] = {0, 0, 0, 0};
  char padding[2] = {0, 0};
  std::int32_t cacheIndex = -1;

  // A first byte of 0 means "no text".
  bool IsNone() const { return section[0] == 0; }
  // The six characters; empty for "no text".
  std::string Id() const;
  // From six characters; anything else gives "no text".
  static TextRef FromId(std::string_view id);
  bool SameId(const TextRef& other) const;
};
static_assert(sizeof(TextRef) == 12);

inline constexpr std::size_t kTextRefFileSize = 12;

// The file form; the stored index is kept (look-ups check it before use).
TextRef ReadTextRef(BinaryReader& reader);
// Writes the index as -1: a cached position means nothing to the next run.
void WriteTextRef(BinaryWriter& writer, const TextRef& ref);
