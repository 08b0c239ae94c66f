// Text laid out as glyphs in a bitmap font, in screen pixels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/font.h"

class Engine;

// The font's glyph for c; a character the font lacks becomes its space, or null when
// it has no space either.
const Glyph* FindGlyph(const Font& font, wchar_t c);
int TextWidth(const Font& font, std::wstring_view text);
// Appends the glyphs of text from (x, y), y being the top of the line; returns the pen
// position after the last glyph.
float PlaceText(const Font& font, std::wstring_view text, float x, float y, const Colour& colour,
                std::vector<PlacedGlyph>* out);
// Breaks text at spaces into lines no wider than width (a word wider than a line gets a
// line of its own); a space at the start of a line takes no room.
std::vector<std::wstring> WrapText(const Font& font, std::wstring_view text, int width);
// Queues glyphs drawn over the scene with a dark one-pixel outline beneath them, so
// they read on any background (light text on grass or sky, dark text on a wall).
void AddOutlinedText(Engine& engine, Font* font, const std::vector<PlacedGlyph>& glyphs);
// The localised text of a string identifier as wide text, empty when it does not
// resolve.
std::wstring LocalisedText(const std::string& id, std::size_t capacity);
