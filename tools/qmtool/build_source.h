// What `qmtool build` makes of a readable source: a project file or an entity,
// animation or script database from record text, a string database from a gettext PO
// file (a file name ending in ".po"). False with a "file:line: message" for bad input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BuildOptions {
  std::string charset = "latin1";  // the game's 8-bit code page: latin1 or cp1252
  bool transliterate = false;      // typographic marks outside it become ASCII
};

// Warnings (fuzzy entries left out, plural forms) are added to warnings when given.
bool BuildFromSource(const std::string& file, const std::string& text, std::vector<std::uint8_t>* bytes,
                     std::string* error, const BuildOptions& options = {},
                     std::vector<std::string>* warnings = nullptr);
