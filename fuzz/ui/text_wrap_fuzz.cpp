// Every text of a string database laid out in a font as the interface lays out speech,
// choices and message boxes: measured, wrapped to a width and placed glyph by glyph. The
// input is a width byte, a 32-bit length and that many bytes of font file, then the
// string database; the font's metrics are as hostile as the texts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/text.h"
#include "databases/string_manager.h"
#include "render/font.h"
#include "ui/text_layout.h"

namespace {

constexpr std::size_t kMaxTexts = 64;
constexpr std::size_t kTextCapacity = 2048;  // what the game widens a text into

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const int width = data[0] * 4 - 64;  // narrower than a glyph, negative and screen-wide
  std::uint32_t fontBytes;
  std::memcpy(&fontBytes, data + 1, 4);
  const std::span<const std::uint8_t> rest(data + 5, size - 5);
  if (fontBytes > rest.size()) return 0;
  Font font;
  if (!font.LoadFromMemory(rest.first(fontBytes), false)) return 0;
  std::size_t texts = 0;
  std::vector<PlacedGlyph> glyphs;
  StringManager::Visit(rest.subspan(fontBytes), [&](std::string_view, std::string_view text) {
    if (texts++ >= kMaxTexts) return;
    const std::wstring wide = Widen(text, kTextCapacity);
    (void)TextWidth(font, wide);
    float y = 0;
    for (const std::wstring& line : WrapText(font, wide, width)) {
      if (line.size() > wide.size()) __builtin_trap();  // a line holds only the text's own characters
      glyphs.clear();
      PlaceText(font, line, 0, y, Colour{1, 1, 1, 1}, &glyphs);
      y += static_cast<float>(font.GetLineHeight());
    }
  });
  return 0;
}
