/*
 * Converts a text reference to and from its six-character form and its 12-byte file record.
 */
#include "databases/text_ref.h"

#include <cstring>

#include "core/binary_reader.h"

std::string TextRef::Id() const {
  if (IsNone()) return {};
  std::string id(section, 2);
  id.append(string, 4);
  return id;
}

TextRef TextRef::FromId(std::string_view id) {
  TextRef ref;
  if (id.size() != 6) return ref;
  std::memcpy(ref.section, id.data(), 2);
  std::memcpy(ref.string, id.data() + 2, 4);
  return ref;
}

bool TextRef::SameId(const TextRef& other) const {
  // The cache position is left out, so a resolved and an unresolved reference to one text match.
  return std::memcmp(section, other.section, 2) == 0 && std::memcmp(string, other.string, 4) == 0;
}

TextRef ReadTextRef(BinaryReader& reader) {
  TextRef ref;
  reader.Bytes(ref.section, 2);
  reader.Bytes(ref.string, 4);
  reader.Skip(2);
  ref.cacheIndex = reader.I32();
  // A record cut short gives "no text" rather than half an identifier.
  if (!reader.ok()) return TextRef{};
  return ref;
}

void WriteTextRef(BinaryWriter& writer, const TextRef& ref) {
  writer.Raw(std::string_view(ref.section, 2));
  writer.Raw(std::string_view(ref.string, 4));
  writer.U8(0);
  writer.U8(0);
  writer.I32(-1);
}
