// The software surface on SDL's offscreen video driver: the frame is shown where the
// OpenGL frame would be (letterboxed in full screen) and read back as it was drawn.
#include "platform/software_surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gl_context.h"
#include "platform/window.h"
#include "support/gl_leak_check.h"

namespace {

using platform::SoftwareSurface;
using platform::Window;
using platform::WindowConfig;

// Left half red, right half blue, so a stretched or shifted frame shows.
std::vector<std::uint8_t> HalvesFrame() {
  std::vector<std::uint8_t> rgba(640 * 480 * 4);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * 640 + x) * 4];
      p[0] = x < 320 ? 255 : 0;
      p[2] = x < 320 ? 0 : 255;
      p[3] = 255;
    }
  }
  return rgba;
}

// The same frame in the window's own words (B, G, R, X bytes here), rows padded apart
// and the unused byte zero: neither may show.
constexpr int kPaddedStride = 700 * 4;
std::vector<std::uint8_t> HalvesFrameXrgb() {
  const std::vector<std::uint8_t> rgba = HalvesFrame();
  // Rows are 700 pixels apart, which leaves 240 bytes of padding after each 640-pixel row. The
  // padding stays 0x7f, so it would show as grey if it were taken for pixels.
  std::vector<std::uint8_t> xrgb(static_cast<std::size_t>(480) * kPaddedStride, 0x7f);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::uint8_t* in = &rgba[(static_cast<std::size_t>(y) * 640 + x) * 4];
      // Red goes to bits 16 to 23, green to 8 to 15, blue to 0 to 7, and the top byte stays zero:
      // a red pixel is 0x00FF0000. Copying the word keeps the machine's own byte order, on a
      // little-endian machine 00 00 FF 00.
      const std::uint32_t word = static_cast<std::uint32_t>(in[0]) << 16 | in[1] << 8 | in[2];
      std::memcpy(&xrgb[static_cast<std::size_t>(y) * kPaddedStride + static_cast<std::size_t>(x) * 4], &word,
                  4);
    }
  }
  return xrgb;
}

struct SurfaceCase {
  const char* name;
  bool fullscreen;
  bool openGlFirst;  // the window had an OpenGL pixel format before
};

class SoftwareSurfaceTest : public testing::TestWithParam<SurfaceCase> {};

TEST_P(SoftwareSurfaceTest, ShowsTheFrameAtTheFramesPlace) {
  const SurfaceCase& c = GetParam();
  WindowConfig config;
  config.fullscreen = c.fullscreen;
  std::unique_ptr<Window> window = Window::Create(config);
  ASSERT_TRUE(window);
  // The surface has to take over a window already prepared for OpenGL, so this comes before
  // Create; window->surface() must then report Software.
  if (c.openGlFirst) {
    ASSERT_TRUE(platform::GlContext::PrepareWindow(*window, {}));
    KeepGlDriversLoaded();
  }
  std::unique_ptr<SoftwareSurface> surface = SoftwareSurface::Create(*window);
  ASSERT_TRUE(surface) << SoftwareSurface::LastError();
  EXPECT_EQ(window->surface(), platform::WindowSurface::Software);

  for (const platform::PixelLayout layout : {platform::PixelLayout::Rgba, platform::PixelLayout::Xrgb}) {
    SCOPED_TRACE(layout == platform::PixelLayout::Rgba ? "RGBA bytes" : "the window's words");
    if (layout == platform::PixelLayout::Rgba) {
      ASSERT_TRUE(surface->Present(HalvesFrame()));
    } else {
      ASSERT_TRUE(surface->Present(HalvesFrameXrgb(), kPaddedStride, layout));
    }
    std::vector<std::uint8_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(surface->ReadBack(&shown, &w, &h));
    // ReadBack gives the whole window, bars included, so FitFrame is asked where in it the 640x480
    // frame should lie.
    const platform::Viewport v = platform::FitFrame(w, h, 640, 480);
    if (!c.fullscreen) {
      EXPECT_EQ(w, 640);
      EXPECT_EQ(h, 480);
    }
    auto at = [&](int x, int y) { return &shown[(static_cast<std::size_t>(y) * w + x) * 4]; };
    const int midY = v.y + v.height / 2;
    // The probes sit at a quarter and three quarters of the width, well away from the colour edge
    // and the borders, where scaling could blend. A frame filling a 640-pixel window is probed at
    // x 160 and 480.
    EXPECT_EQ(at(v.x + v.width / 4, midY)[0], 255) << "left half red";
    EXPECT_EQ(at(v.x + 3 * v.width / 4, midY)[2], 255) << "right half blue";
    // Bars exist only where the window's shape differs from the frame's; without this condition
    // the probe would land on the picture.
    if (v.x > 0) {
      const std::uint8_t* bar = at(v.x / 2, midY);
      EXPECT_EQ(bar[0] + bar[1] + bar[2], 0) << "black bar left of the frame";
    }
    if (v.y > 0) {
      const std::uint8_t* bar = at(v.x + v.width / 2, v.y / 2);
      EXPECT_EQ(bar[0] + bar[1] + bar[2], 0) << "black bar above the frame";
    }
    // The Xrgb frame carries zero in its fourth byte, so 255 here has to come from the surface.
    EXPECT_EQ(at(v.x + v.width / 4, midY)[3], 255) << "read back opaque";
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, SoftwareSurfaceTest,
                         testing::Values(SurfaceCase{"Windowed", false, false},
                                         SurfaceCase{"FullScreen", true, false},
                                         SurfaceCase{"AfterOpenGl", false, true}),
                         [](const testing::TestParamInfo<SurfaceCase>& info) { return info.param.name; });

TEST(SoftwareSurface, RefusesABufferShorterThanTheFrame) {
  std::unique_ptr<Window> window = Window::Create(WindowConfig{});
  ASSERT_TRUE(window);
  std::unique_ptr<SoftwareSurface> surface = SoftwareSurface::Create(*window);
  ASSERT_TRUE(surface);
  std::vector<std::uint8_t> frame = HalvesFrame();
  // A packed frame needs 640 * 480 * 4 = 1228800 bytes; this span is one short. Below, a row needs
  // 2560 bytes, so a stride of 100 is refused and 2800 accepted.
  EXPECT_FALSE(surface->Present(std::span<const std::uint8_t>(frame.data(), frame.size() - 1)));
  EXPECT_FALSE(surface->Present(frame, 100)) << "a stride shorter than a row";
  std::vector<std::uint8_t> padded(static_cast<std::size_t>(480) * 700 * 4, 0);
  EXPECT_TRUE(surface->Present(padded, 700 * 4)) << "rows further apart than packed";
  EXPECT_FALSE(SoftwareSurface::Create(*window, 0, 480)) << "no frame size";
}

}  // namespace

namespace {

// A fill is told when the memory it writes still shows its previous fill, and only then.
TEST(SoftwareSurface, AFillKnowsWhenItsLastFillIsStillThere) {
  std::unique_ptr<Window> window = Window::Create(WindowConfig{});
  ASSERT_TRUE(window);
  std::unique_ptr<SoftwareSurface> surface = SoftwareSurface::Create(*window);
  ASSERT_TRUE(surface);
  std::vector<bool> told;
  // Builds a fill with a chosen result. The returned callable outlives this call, so it copies
  // succeed and refers only to told, which lives as long as the test.
  const auto fill = [&](bool succeed) {
    return [&told, succeed](std::uint8_t* pixels, int pitch, bool holdsLast) {
      told.push_back(holdsLast);
      // Row by row, because pitch may be larger than the 2560 bytes of a row.
      for (int y = 0; y < 480; ++y) std::memset(pixels + static_cast<std::size_t>(y) * pitch, 0x40, 640 * 4);
      return succeed;
    };
  };
  EXPECT_TRUE(surface->PresentFilled(fill(true)));
  EXPECT_TRUE(surface->PresentFilled(fill(true)));
  // Present writes another picture, so the third fill is told false. The fourth follows a good
  // fill and is told true, but reports failure; PresentFilled returns that failure and the fifth
  // fill is told false again.
  ASSERT_TRUE(surface->Present(HalvesFrame()));
  EXPECT_TRUE(surface->PresentFilled(fill(true)));
  EXPECT_FALSE(surface->PresentFilled(fill(false)));
  EXPECT_TRUE(surface->PresentFilled(fill(true)));
  EXPECT_TRUE(surface->PresentFilled(fill(true)));
  EXPECT_EQ(told, (std::vector<bool>{false, true, false, true, false, true}))
      << "first, again, after a frame shown otherwise, again, after a fill that failed, again";
}

}  // namespace
