// Decomposed accents (a letter followed by U+0301 and the like, as some editors and
// conversion tools write them) composed into the one letter the game's code pages hold.
#pragma once

#include <string>

// UTF-8 in, UTF-8 out; bytes that are not UTF-8 and every other character pass unchanged.
std::string ComposeLatin(const std::string& text);
