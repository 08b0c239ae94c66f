// qmtool font on bitmap-only fonts (1-bit glyph rows padded to whole bytes, fixed
// sizes) and on fonts that lack the letters a game needs. The fonts are BDF text
// written here; FreeType reads them like any other bitmap font.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qmtool_run.h"
#include "render/font.h"
#include "render/image.h"
#include "support/log_support.h"

namespace {

using qmtest::RunQmtool;
using qmtest::WriteFile;

constexpr int kWidth = 12, kRows = 10;

bool Ink(int x, int y) {
  return (x + y) % 3 == 0 || x == kWidth - 1;
}

// A 10 px font with 12 px wide glyphs for the space, the given letters and the extra
// characters, all at their codes in the font's charset (Unicode unless told).
std::string Bdf(const std::string& letters, const std::vector<unsigned>& extra = {},
                const std::string& registry = "ISO10646", const std::string& encoding = "1") {
  std::string glyphs;
  std::vector<unsigned> all{' '};
  for (char c : letters) all.push_back(static_cast<unsigned char>(c));
  all.insert(all.end(), extra.begin(), extra.end());
  for (unsigned c : all) {
    char head[160];
    std::snprintf(head, sizeof head,
                  "STARTCHAR U%04X\nENCODING %u\nSWIDTH 720 0\nDWIDTH 13 0\nBBX %d %d 0 -2\nBITMAP\n", c, c,
                  kWidth, c == ' ' ? 0 : kRows);
    glyphs += head;
    for (int y = 0; c != ' ' && y < kRows; ++y) {
      unsigned bits = 0;
      for (int x = 0; x < kWidth; ++x) bits |= Ink(x, y) ? 0x8000u >> x : 0;
      char row[16];
      std::snprintf(row, sizeof row, "%04X\n", bits);
      glyphs += row;
    }
    glyphs += "ENDCHAR\n";
  }
  return "STARTFONT 2.1\nFONT -qm-test-medium-r-normal--10-100-75-75-c-130-" + registry + "-" + encoding +
         "\nSIZE 10 75 75\n"
         "FONTBOUNDINGBOX 12 10 0 -2\nSTARTPROPERTIES 5\nFONT_ASCENT 8\nFONT_DESCENT 2\nPIXEL_SIZE 10\n"
         "CHARSET_REGISTRY \"" + registry + "\"\nCHARSET_ENCODING \"" + encoding + "\"\nENDPROPERTIES\nCHARS " +
         std::to_string(all.size()) + "\n" + glyphs + "ENDFONT\n";
}

const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

TEST(FontFilesTest, BitmapFontGlyphsKeepTheirPixels) {
  qmtest::StartLogAndVfs();
  WriteFile("bitmap.bdf", Bdf(kLetters));
  const qmtest::ToolRun run = RunQmtool("font bitmap.bdf Fonts/Bitmap.fnt --size 12 --charset ascii");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("no 12 px size, using 10 px"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("68 of 95 characters missing"), std::string::npos) << run.output;

  std::ifstream in("Fonts/Bitmap.fnt", std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  Font font;
  font.SetPath("Fonts/Bitmap.fnt");
  ASSERT_TRUE(font.LoadFromMemory(bytes, false)) << qmtest::LogText();
  EXPECT_EQ(font.glyphCount(), kLetters.size() + 1);

  Image page;
  ASSERT_TRUE(LoadPng(L"Fonts/Textures/Bitmap0.png", &page)) << qmtest::LogText();
  const std::vector<std::uint8_t> rgba = page.ToRgba();
  for (char c : {'A', 'M', 'Z'}) {
    const Glyph* g = font.GetGlyph(static_cast<std::uint16_t>(c));
    ASSERT_NE(g, nullptr) << c;
    ASSERT_EQ(g->width, kWidth) << c;
    ASSERT_EQ(g->height, kRows) << c;
    const int x0 = static_cast<int>(std::lround(g->uLeft * page.GetWidth()));
    const int y0 = static_cast<int>(std::lround(g->vTop * page.GetHeight()));
    int wrong = 0;
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::size_t at = (static_cast<std::size_t>(y0 + y) * page.GetWidth() + x0 + x) * 4 + 3;
        wrong += rgba[at] != (Ink(x, y) ? 255 : 0);
      }
    EXPECT_EQ(wrong, 0) << "pixels of " << c << " differ from the font's";
  }
}

TEST(FontFilesTest, FontWithoutTheLatinLettersIsRefusedUnlessAllowed) {
  qmtest::StartLogAndVfs();
  WriteFile("partial.bdf", Bdf("ABCDEFGHIJKLMNOPRSTUVWXYZ"));  // no Q
  qmtest::ToolRun run = RunQmtool("font partial.bdf Fonts/Partial.fnt --size 10 --charset latin1");
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("U+0051, U+005B-U+007E, U+00A0-U+00FF"), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists("Fonts/Partial.fnt"));

  run = RunQmtool("font partial.bdf Fonts/Partial.fnt --size 10 --charset latin1 --allow-missing");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists("Fonts/Textures/Partial0.png"));
}

// X11 bitmap fonts in other 8-bit charsets map characters through their own encoding.
TEST(FontFilesTest, EightBitFontsAreReadThroughTheirCharset) {
  qmtest::StartLogAndVfs();
  const struct {
    const char* registry;
    const char* encoding;
    unsigned code;     // of the extra glyph in the font's charset
    unsigned unicode;  // the character it is
    unsigned game;     // its byte in the game's cp1252 text
  } cases[] = {
      {"ISO8859", "2", 0xA9, 0x0160, 0x8A},  // S with caron
      {"KOI8", "R", 0xE1, 0x0410, 0},        // Cyrillic A: no byte of cp1252
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.registry + std::string("-") + c.encoding);
    WriteFile("eight.bdf", Bdf(kLetters, {c.code}, c.registry, c.encoding));
    const qmtest::ToolRun run = RunQmtool("font eight.bdf Fonts/Eight.fnt --size 10 --charset cp1252");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("lacks letters of A-Z"), std::string::npos) << run.output;
    std::ifstream in("Fonts/Eight.fnt", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Font font;
    font.SetPath("Fonts/Eight.fnt");
    ASSERT_TRUE(font.LoadFromMemory(bytes, false)) << qmtest::LogText();
    EXPECT_EQ(font.glyphCount(), kLetters.size() + 1 + (c.game ? 1 : 0));
    EXPECT_NE(font.GetGlyph('Q'), nullptr);
    if (c.game) {
      EXPECT_NE(font.GetGlyph(static_cast<std::uint16_t>(c.game)), nullptr) << "U+" << std::hex << c.unicode;
    }
  }
}

TEST(FontFilesTest, Cp1252MarksSitAtTheirBytes) {
  qmtest::StartLogAndVfs();
  // The euro sign and the right single quote, which cp1252 text stores as 0x80 and 0x92.
  WriteFile("marks.bdf", Bdf(kLetters, {0x20AC, 0x2019}));
  const qmtest::ToolRun run = RunQmtool("font marks.bdf Fonts/Marks.fnt --size 10 --charset cp1252");
  ASSERT_EQ(run.status, 0) << run.output;
  std::ifstream in("Fonts/Marks.fnt", std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  Font font;
  font.SetPath("Fonts/Marks.fnt");
  ASSERT_TRUE(font.LoadFromMemory(bytes, false)) << qmtest::LogText();
  EXPECT_NE(font.GetGlyph(0x80), nullptr);
  EXPECT_NE(font.GetGlyph(0x92), nullptr);
  EXPECT_EQ(font.GetGlyph(0x20AC), nullptr);
  EXPECT_NE(run.output.find("189 of 218 characters missing"), std::string::npos) << run.output;
}

}  // namespace
