// Text in a named character set ("KOI8-R", "CP1252", "ISO-8859-15", ...) to UTF-8,
// through the C library's converters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// False when the character set is unknown (*badOffset is then npos) or when the bytes
// at *badOffset are not text in it; out holds the converted text before that point.
bool ConvertToUtf8(const std::string& charset, std::string_view in, std::string* out, std::size_t* badOffset);
