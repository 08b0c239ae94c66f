// Font file bytes through the font reader, then glyph look-ups and quad building.
#include <cstddef>
#include <cstdint>

#include "render/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Font font;
  font.SetPath("fuzz.fnt");
  if (font.LoadFromMemory({data, size}, false)) {
    for (const auto& [code, glyph] : font.glyphs()) font.AddGlyphQuad({&glyph, 0, 0, {1, 1, 1, 1}});
    font.GetCapitalHeight();
  }
  return 0;
}
