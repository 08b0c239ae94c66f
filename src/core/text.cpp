/*
 * Converts between byte strings and wide strings, compares names without regard to ASCII case, and
 * formats floats. The functions are independent and keep no state. Where a capacity is given it
 * counts a terminator, so at most capacity - 1 characters survive, and 0 yields nothing.
 */
#include "core/text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

std::wstring Widen(std::string_view text, std::size_t capacity) {
  std::size_t n = capacity ? std::min(text.size(), capacity - 1) : 0;
  std::wstring out(n, L'\0');
  // The cast keeps bytes from 0x80 up positive where char is signed; 0xE9 must become 0xE9, not a
  // negative value.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
  return out;
}

std::string Narrow(std::wstring_view text, std::size_t capacity) {
  std::size_t n = capacity ? std::min(text.size(), capacity - 1) : 0;
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    wchar_t c = text[i];
    // wchar_t may be signed, so negative values are ruled out as well.
    out[i] = (c >= 0 && c < 256) ? static_cast<char>(c) : '?';
  }
  return out;
}

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    auto c = static_cast<std::uint32_t>(wc);
    // Surrogates and values past the last code point have no UTF-8 form. The unsigned cast above
    // sends negative values here too.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = '?';
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // U+20AC, for instance, becomes E2 82 AC: the top 4 bits, then 6, then 6.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

namespace {
// Independent of the locale; bytes outside A to Z compare as they are.
template <class C>
C Lower(C c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<C>(c - 'A' + 'a') : c;
}
template <class S>
bool EqualsNoCaseImpl(S a, S b) {
  // Also keeps b[i] in range in the loop below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}
}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) { return EqualsNoCaseImpl(a, b); }
bool EqualsNoCase(std::wstring_view a, std::wstring_view b) { return EqualsNoCaseImpl(a, b); }

void CopyCut(char* dst, std::size_t capacity, std::string_view src) {
  // Without room for even the terminator, dst is not touched.
  if (!capacity) return;
  std::size_t n = std::min(src.size(), capacity - 1);
  std::copy_n(src.data(), n, dst);
  dst[n] = '\0';
}

std::string ShortestText(float value) {
  char buf[32];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
  // to_chars writes no terminator, so the end comes from r.ptr. The shortest form of a float fits
  // well within 32 characters.
  return std::string(buf, r.ptr);
}
