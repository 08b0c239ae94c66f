// The magic and version that open a database file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class BinaryReader;

// False, after logging badMagic or badVersion under tag, when the file does not start
// with magic or names another version. A file that ends inside the version passes: the
// reader fails sticky, so the caller reports it as damaged.
// " (path)" to follow a message about the file source names; nothing when it is empty
// (bytes from memory).
std::wstring FileNamed(std::string_view source);

bool ReadDatabaseHeader(BinaryReader& r, std::string_view magic, std::uint32_t version, const wchar_t* tag,
                        const wchar_t* badMagic, const wchar_t* badVersion);
