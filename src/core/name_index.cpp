/*
 * Finds names by a hash of their lower-cased bytes, with EqualsNoCase settling whether two of them
 * match.
 */
#include "core/name_index.h"

#include "core/text.h"

namespace {

unsigned char Lower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

}  // namespace

std::size_t NameIndex::Hash::operator()(std::string_view name) const {
  // FNV-1a over the lower-case bytes.
  std::size_t h = 14695981039346656037ull;
  for (char c : name) {
    // Names that Equal accepts must hash alike, so folding has to match EqualsNoCase or Find would
    // miss entries that differ in case.
    h ^= Lower(static_cast<unsigned char>(c));
    h *= 1099511628211ull;
  }
  return h;
}

bool NameIndex::Equal::operator()(std::string_view a, std::string_view b) const {
  return EqualsNoCase(a, b);
}

bool NameIndex::Add(std::string_view name, int position) {
  if (positions_.find(name) != positions_.end()) return false;
  positions_.emplace(std::string(name), position);
  return true;
}

int NameIndex::Find(std::string_view name) const {
  auto it = positions_.find(name);
  return it == positions_.end() ? -1 : it->second;
}
