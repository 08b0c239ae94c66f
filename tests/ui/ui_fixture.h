// A null engine, a small fixed-pitch font and a recorder of the interface's sounds,
// for the controls and screens without a window.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/null_engine.h"
#include "ui/ui_sound.h"

namespace uitest {

constexpr int kCharWidth = 10;
constexpr int kLineHeight = 20;

// Printable ASCII, every glyph kCharWidth wide.
inline std::unique_ptr<Font> MakeFont() {
  FontFileData data;
  data.charWidth = kCharWidth;
  data.lineHeight = kLineHeight;
  data.pages.emplace_back();
  for (int c = 32; c < 127; ++c) {
    data.pages[0].push_back(
        FontFileGlyph{static_cast<std::uint16_t>(c), 0, 0, kCharWidth, kLineHeight, 0, 16, kCharWidth});
  }
  auto font = std::make_unique<Font>();
  std::vector<std::uint8_t> bytes = WriteFontFile(data);
  EXPECT_TRUE(font->LoadFromMemory(bytes, false));
  return font;
}

inline MouseState At(int x, int y) {
  MouseState m;
  m.x = x;
  m.y = y;
  return m;
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = MakeFont();
    SetUiSoundPlayer([this](const std::string& file) { sounds.push_back(file); });
  }
  void TearDown() override { SetUiSoundPlayer(nullptr); }

  NullEngine engine;
  std::unique_ptr<Font> font;
  std::vector<std::string> sounds;
};

}  // namespace uitest
