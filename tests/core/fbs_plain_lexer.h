// The FBS lexical rules written the plain way, byte by byte: the reference the fast
// tokenizer is checked against by its tests and its fuzz target.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace fbs_plain {

inline bool WordByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

// The tokens of text, quotes stripped; false on a lexical error and, like the
// tokenizer, when the text holds more than maxTokens tokens.
inline bool PlainTokens(std::string_view text, std::vector<std::string_view>* out,
                        std::size_t maxTokens = std::size_t(-1)) {
  if (text.empty()) return false;
  std::size_t i = 0, n = text.size();
  while (i < n) {
    if (out->size() > maxTokens) return false;
    auto c = static_cast<unsigned char>(text[i]);
    if (c <= 32) {
      ++i;
    } else if (c == '"') {
      std::size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      out->push_back(text.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      std::size_t close = text.find("*/", i + 2);
      if (close == std::string_view::npos) return false;
      i = close + 2;
    } else if (WordByte(c)) {
      std::size_t start = i;
      while (i < n && WordByte(static_cast<unsigned char>(text[i]))) ++i;
      out->push_back(text.substr(start, i - start));
    } else {
      out->push_back(text.substr(i++, 1));
    }
  }
  return out->size() <= maxTokens;
}

}  // namespace fbs_plain
