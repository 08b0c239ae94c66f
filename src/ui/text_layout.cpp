/*
 * Measures, wraps and places text as glyphs of a bitmap font, queues it for drawing, and fetches
 * localised strings. Widths and positions both rest on FindGlyph, so measuring, wrapping and
 * placing agree on the room a character takes. A caller wraps the text, measures each line to
 * centre it, places the glyphs into a vector and hands that to AddOutlinedText with the same font.
 * Placed glyphs point into that font, so it must outlive them.
 */
#include "ui/text_layout.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/text.h"
#include "databases/string_manager.h"
#include "databases/text_ref.h"
#include "render/engine.h"

const Glyph* FindGlyph(const Font& font, wchar_t c) {
  const auto& glyphs = font.glyphs();
  // The glyph table has 16-bit keys: without the range check a 32-bit 0x10041 would be cut to
  // 0x0041 and drawn as an A.
  if (c >= 0 && c <= 0xffff) {
    if (auto it = glyphs.find(static_cast<std::uint16_t>(c)); it != glyphs.end()) return &it->second;
  }
  if (auto it = glyphs.find(static_cast<std::uint16_t>(L' ')); it != glyphs.end()) return &it->second;
  return nullptr;
}

int TextWidth(const Font& font, std::wstring_view text) {
  // Summed wide and held to an int: the advances are the font file's own numbers.
  std::int64_t width = 0;
  for (wchar_t c : text) {
    if (const Glyph* g = FindGlyph(font, c)) width += g->advance;
  }
  return static_cast<int>(
      std::clamp<std::int64_t>(width, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

float PlaceText(const Font& font, std::wstring_view text, float x, float y, const Colour& colour,
                std::vector<PlacedGlyph>* out) {
  for (wchar_t c : text) {
    const Glyph* g = FindGlyph(font, c);
    // With neither a glyph nor a space to stand in, the pen does not move, which matches what
    // TextWidth counts.
    if (!g) continue;
    out->push_back(PlacedGlyph{g, x, y, colour});
    x += static_cast<float>(g->advance);
  }
  return x;
}

std::vector<std::wstring> WrapText(const Font& font, std::wstring_view text, int width) {
  std::vector<std::wstring> lines;
  std::wstring line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(L' ', at);
    if (end == std::wstring_view::npos) end = text.size();
    std::wstring_view word = text.substr(at, end - at);
    // Two spaces in a row yield an empty word, which still adds its joining space, so a double
    // space inside a line is kept.
    std::wstring candidate = line.empty() ? std::wstring(word) : line + L' ' + std::wstring(word);
    if (!line.empty() && TextWidth(font, candidate) > width) {
      lines.push_back(line);
      line = std::wstring(word);
    } else {
      line = candidate;
    }
    at = end + 1;
  }
  // Empty text still gives one empty line, so callers can count on at least one.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

void AddOutlinedText(Engine& engine, Font* font, const std::vector<PlacedGlyph>& glyphs) {
  if (!font || glyphs.empty()) return;
  static constexpr float kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  std::vector<PlacedGlyph> outline;
  outline.reserve(glyphs.size() * 8);
  for (const auto& [dx, dy] : kOffsets) {
    for (const PlacedGlyph& g : glyphs) {
      // The outline fades with its glyph; eight overlapping copies make it dark enough.
      outline.push_back(PlacedGlyph{g.glyph, g.x + dx, g.y + dy, {0, 0, 0, g.colour.a * 0.6f}});
    }
  }
  // The whole outline goes first, so no letter is darkened by its neighbour's outline.
  engine.AddScreenText(font, outline);
  engine.AddScreenText(font, glyphs);
}

std::wstring LocalisedText(const std::string& id, std::size_t capacity) {
  StringManager* strings = GetStringManager();
  if (!strings || id.empty()) return {};
  TextRef ref = TextRef::FromId(id);
  const char* text = strings->Lookup(ref);
  return text ? Widen(text, capacity) : std::wstring();
}
