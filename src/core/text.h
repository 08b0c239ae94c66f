// Conversions between the 8-bit text of files and the wide text of display and log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Each byte becomes the character of the same value (Latin-1).
std::wstring Widen(std::string_view text, std::size_t capacity = 2048);
// Characters above 255 become '?'.
std::string Narrow(std::wstring_view text, std::size_t capacity = 1024);
// UTF-8 form of wide text, for terminals.
std::string ToUtf8(std::wstring_view text);

// ASCII-only case-insensitive comparisons, as every name look-up uses.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);

// Copies into a fixed-capacity C buffer, cutting at capacity - 1, always terminated.
void CopyCut(char* dst, std::size_t capacity, std::string_view src);

// The shortest decimal that reads back as the same float ("0.3", not "0.300000012"),
// whatever the locale.
std::string ShortestText(float value);
