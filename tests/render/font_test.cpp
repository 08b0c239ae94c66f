/*
 * Exercises font loading, glyph lookup, quad placement and batching on the engine that the
 * null-engine fixture provides. One sample description is serialised by WriteFontFile, then read
 * back either from disk through the engine's shared font list or directly by Font::LoadFromMemory.
 * The refusal tests patch single bytes of the serialised form, so they depend on its exact field
 * offsets. Batching is observed through a subclass that records the batch size at each draw.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/module.h"
#include "render/engine.h"
#include "render/null_engine.h"
#include "render/null_engine_test.h"
#include "render/png_fixtures.h"

namespace {

// Page 0 holds 'A' and 'M', page 1 holds 'b'. An entry gives the code, the left, top, right and
// bottom texels, then the shift right of the pen position and the height of the glyph's top above
// the baseline.
FontFileData SampleFont() {
  FontFileData data;
  data.textureWidth = 64;
  data.textureHeight = 32;
  data.charWidth = 8;
  data.lineHeight = 20;
  data.pages = {{{'A', 0, 0, 8, 10, 1, 9, 9}, {'M', 8, 0, 18, 12, 0, 11, 11}}, {{'b', 0, 0, 6, 8, 0, 7, 7}}};
  return data;
}

// Counts the batches the base class hands to the driver.
class BatchFont : public Font {
 public:
  // Gets one entry per DrawBatch call, the number of glyphs queued at that moment.
  std::vector<int> batches;

 protected:
  void DrawBatch() override { batches.push_back(batchCount()); }
};

class FontTest : public NullEngineTest {
 protected:
  static void Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
  }
};

TEST_F(FontTest, LoadsGlyphsWithUvsAndPages) {
  std::filesystem::create_directories("fonts");
  Save("fonts/sample.fnt", WriteFontFile(SampleFont()));
  Font* font = engine_->LoadFont("fonts/sample.fnt");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->glyphCount(), 3u);
  EXPECT_EQ(font->pageCount(), 2);
  const Glyph* m = font->GetGlyph('M');
  ASSERT_NE(m, nullptr);
  // 'M' spans texels 8 to 18 across and 0 to 12 down on a 64 x 32 page, which gives u 0.125, v
  // 0.375 and width 10.
  EXPECT_FLOAT_EQ(m->uLeft, 8.0f / 64);
  EXPECT_FLOAT_EQ(m->vBottom, 12.0f / 32);
  EXPECT_EQ(m->width, 10);
  EXPECT_EQ(font->GetGlyph('b')->page, 1);
  EXPECT_EQ(font->GetGlyph('z'), nullptr);
  // The capital height is the height of the 'M' rectangle, 12 - 0.
  EXPECT_EQ(font->GetCapitalHeight(), 12);
  EXPECT_EQ(font->GetLineHeight(), 20);
  // The page textures do not exist ("missing" pages, NullTexture loads anything else):
  // the names asked for are Textures/<base><i>.png next to the file.
  EXPECT_NE(font->GetPageTexture(0), nullptr);
  EXPECT_EQ(font->GetPageTexture(0)->GetName(), "sample0");
  EXPECT_EQ(engine_->LoadFont("FONTS/SAMPLE.FNT"), font) << "shared by name, case ignored";
  // Two loads returned the same font, so it takes two releases before the engine drops it.
  engine_->ReleaseFont(font);
  engine_->ReleaseFont(font);
  EXPECT_EQ(engine_->fontCount(), 0u);
}

TEST_F(FontTest, MissingPagesStillLoad) {
  // The base name carries over into the page texture names, and "missing" in them makes the null
  // texture refuse to load. The font itself still loads, with null page textures.
  Save("missing_pages.fnt", WriteFontFile(SampleFont()));
  Font* font = engine_->LoadFont("missing_pages.fnt");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetPageTexture(0), nullptr);
  EXPECT_EQ(font->GetPageTexture(1), nullptr);
}

TEST_F(FontTest, BadFilesAreRefused) {
  FontFileData v3 = SampleFont();
  std::vector<std::uint8_t> version3 = WriteFontFile(v3);
  // The version follows the 16-byte signature, low byte first.
  version3[16] = 3;
  std::vector<std::uint8_t> badSignature = WriteFontFile(v3);
  badSignature[3] = 'X';
  std::vector<std::uint8_t> good = WriteFontFile(v3);
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 10);
  std::vector<std::uint8_t> absurdPages = good;
  // The page count is the seventh 32-bit field from offset 16, at byte 40. Patching its low and
  // high bytes turns 2 into 0x7f0000ff, far more pages than the file can hold while still positive
  // as a signed number.
  absurdPages[16 + 4 * 6] = 0xff;  // pageCount
  absurdPages[16 + 4 * 6 + 3] = 0x7f;
  FontFileData outside = SampleFont();
  // The page is 64 texels wide, so a right edge of 65 is one past it.
  outside.pages[0][0].x1 = 65;
  FontFileData absurdGlyphs = SampleFont();
  std::vector<std::uint8_t> manyGlyphs = WriteFontFile(absurdGlyphs);
  // The sum is 62. Setting the top byte turns the count 2 into 0x40000002, which multiplied by
  // four wraps in 32 bits to just 8.
  std::size_t countAt = 16 + 4 + 8 * 4 + 1 + 1 + 4 + 4;  // first page's glyph count
  manyGlyphs[countAt + 3] = 0x40;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  for (const Case& c :
       {Case{"version 3", version3}, Case{"signature", badSignature}, Case{"truncated", truncated},
        Case{"page count", absurdPages}, Case{"glyph count", manyGlyphs},
        Case{"rectangle outside", WriteFontFile(outside)}, Case{"empty", {}}}) {
    Font font;
    font.SetPath(c.name);
    EXPECT_FALSE(font.LoadFromMemory(c.bytes, false)) << c.name;
    EXPECT_EQ(font.glyphCount(), 0u) << c.name << " keeps nothing";
  }
  // The same refusal through the engine must return null and leave no entry in its font list.
  Save("v3.fnt", version3);
  EXPECT_EQ(engine_->LoadFont("v3.fnt"), nullptr);
  EXPECT_EQ(engine_->LoadFont("nope.fnt"), nullptr);
  EXPECT_EQ(engine_->fontCount(), 0u);
}

TEST_F(FontTest, VersionOneAndDuplicateCodesKeepTheFirst) {
  FontFileData data = SampleFont();
  data.version = 1;
  // A second 'A' on page 1, only 2 texels wide. The lookup must still give the first one, 8 wide
  // on page 0.
  data.pages[1].push_back({'A', 10, 10, 12, 12, 0, 0, 3});
  Font font;
  ASSERT_TRUE(font.LoadFromMemory(WriteFontFile(data), false));
  EXPECT_EQ(font.GetGlyph('A')->page, 0);
  EXPECT_EQ(font.GetGlyph('A')->width, 8);
}

TEST_F(FontTest, BaselineAndGlyphQuadGeometry) {
  Font font;
  ASSERT_TRUE(font.LoadFromMemory(WriteFontFile(SampleFont()), false));
  EXPECT_EQ(font.GetCapitalHeight(), 12);
  // Only the vertical scale changes, so the line height becomes 20 x 1.5 = 30 while horizontal
  // positions stay unscaled.
  font.SetScale(1.0f, 1.5f);
  EXPECT_EQ(font.GetLineHeight(), 30);
  const Glyph* a = font.GetGlyph('A');
  PlacedGlyph placed{a, 100, 50, {1, 0.5f, 0, 1}};
  font.AddGlyphQuad(placed);
  ASSERT_EQ(font.batchCount(), 1);
  const GlyphVertex* v = font.batch();
  // Baseline 20 x 1.5 x 0.8 = 24 below the line's top; the glyph's top 9 x 1.5 above it.
  EXPECT_FLOAT_EQ(v[0].x, 101);
  EXPECT_FLOAT_EQ(v[0].y, 50 + 24 - 13.5f);
  // Vertex 5 is the corner opposite vertex 0: 8 to the right and 10 x 1.5 = 15 down, so the quad
  // runs from y 60.5 to 75.5.
  EXPECT_FLOAT_EQ(v[5].x, 101 + 8);
  EXPECT_FLOAT_EQ(v[5].y, 50 + 24 - 13.5f + 15);
  EXPECT_FLOAT_EQ(v[5].u, a->uRight);
  // Colours are cut down to bytes, not rounded: 0.5 x 255 = 127.5 becomes 127.
  EXPECT_EQ(v[0].rgba[1], 127);
}

TEST_F(FontTest, ThreeHundredGlyphsDrawAsThreeBatches) {
  BatchFont font;
  ASSERT_TRUE(font.LoadFromMemory(WriteFontFile(SampleFont()), false));
  // A batch holds 128 glyphs, so 300 split into 128 + 128 + 44. The single 'b' lies on another
  // page and needs a batch of its own, because a batch uses one page texture.
  std::vector<PlacedGlyph> list(300, PlacedGlyph{font.GetGlyph('A'), 0, 0, {1, 1, 1, 1}});
  list.push_back({font.GetGlyph('b'), 0, 0, {1, 1, 1, 1}});
  font.DrawGlyphs(list);
  EXPECT_EQ(font.batches, (std::vector<int>{128, 128, 44, 1})) << "page 0 in three batches, then page 1";
}

TEST_F(FontTest, CapitalHeightWithoutM) {
  FontFileData data = SampleFont();
  // Drops 'M', the last entry of page 0. Without it there is nothing to measure and the height is
  // reported as -1.
  data.pages[0].pop_back();
  Font font;
  ASSERT_TRUE(font.LoadFromMemory(WriteFontFile(data), false));
  EXPECT_EQ(font.GetCapitalHeight(), -1);
}

}  // namespace
