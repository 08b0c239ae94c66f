// What `qmtool build` makes of a readable source: a project file or an entity,
// animation or script database from record text, a string database from a gettext PO
// file (a file name ending in ".po"). False with a "file:line: message" for bad input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool BuildFromSource(const std::string& file, const std::string& text, std::vector<std::uint8_t>* bytes,
                     std::string* error);
