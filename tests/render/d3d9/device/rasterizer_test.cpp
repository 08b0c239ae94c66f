// The rasteriser's rules seen through the device: which pixels a triangle owns,
// shared edges, clipping, robustness against wild input, interpolation, addressing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "render/d3d9/device/device_fixture.h"

namespace {

using namespace d3d9;
using namespace d3d9::testing_support;

// Starting from black, the red channel then reads as the number of times a pixel was drawn.
constexpr std::uint32_t kOneStep = 0xFF010101;  // adds 1 to each channel under additive blending

// Two separate triangles, both clockwise on screen, that share the diagonal from top right to
// bottom left. Pixels on that diagonal must belong to just one of them.
std::vector<ScreenPoint> Quad(float x0, float y0, float x1, float y1, std::uint32_t colour = 0xFFFFFFFF) {
  return {{x0, y0, 0, 1, colour}, {x1, y0, 0, 1, colour}, {x0, y1, 0, 1, colour},
          {x1, y0, 0, 1, colour}, {x1, y1, 0, 1, colour}, {x0, y1, 0, 1, colour}};
}

// The corners are screen coordinates, where a whole number is a pixel's centre and not its edge.
struct FillCase {
  const char* name;
  float x0, y0, x1, y1;
  int firstX, lastX, firstY, lastY;  // covered pixels, inclusive
};

class TopLeftRule : public testing::TestWithParam<FillCase> {};

// A pixel is owned when x0 <= x < x1, and likewise in y. The whole target is scanned, so stray
// pixels fail the test as surely as missing ones.
TEST_P(TopLeftRule, RectangleOwnsItsTopAndLeftEdgesOnly) {
  const FillCase& c = GetParam();
  auto d = PlainDevice(16, 16);
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleList, 2, Quad(c.x0, c.y0, c.x1, c.y1)));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool inside = x >= c.firstX && x <= c.lastX && y >= c.firstY && y <= c.lastY;
      EXPECT_EQ(Red(d->backBuffer().At(x, y)) != 0, inside) << "pixel " << x << "," << y;
    }
}

// From 2 to 6 on the centres, column 2 is in and column 6 is out. At 2.004 the left edge has just
// passed column 2, and 6.004 now takes in column 6, so the range moves to 3 to 6. That case also
// guards precision: snapping to a much coarser grid would put the edges back on the centres. Edges
// at -0.5 and 3.5 fall between centres and give columns 0 to 3.
INSTANTIATE_TEST_SUITE_P(
    Edges, TopLeftRule,
    testing::Values(FillCase{"EdgesOnPixelCentres", 2, 3, 6, 8, 2, 5, 3, 7},
                    FillCase{"EdgesBetweenCentres", 1.5f, 2.5f, 5.5f, 6.5f, 2, 5, 3, 6},
                    FillCase{"JustPastACentre", 2.004f, 3.004f, 6.004f, 8.004f, 3, 6, 4, 8},
                    FillCase{"JustBeforeACentre", 1.996f, 2.996f, 5.996f, 7.996f, 2, 5, 3, 7},
                    FillCase{"HalfPixelOffsetOfTheFont", -0.5f, -0.5f, 3.5f, 1.5f, 0, 3, 0, 1}),
    [](const auto& info) { return info.param.name; });

// A grid of triangles with randomly moved inner corners tiles a rectangle: under
// additive blending every pixel of it is drawn exactly once.
TEST(Rasterizer, JitteredMeshCoversEveryPixelOnce) {
  auto d = PlainDevice(64, 64);
  CountCoverage(*d);
  // A fixed seed repeats the same mesh on every run with the same library, so a failure can be
  // reproduced.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
  constexpr int kCells = 6;
  // The outline runs from 3.5 to 57.5 in x and 4.5 to 58.5 in y. It passes between pixel centres,
  // so the expected range, 4 to 57 by 5 to 58, does not hang on who owns the outer edges.
  constexpr float kX0 = 3.5f, kY0 = 4.5f, kCell = 9.0f;
  float gx[kCells + 1][kCells + 1], gy[kCells + 1][kCells + 1];
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) {
      // Only inner corners move, by at most 0.2 * 9 = 1.8 pixels each way. The outline stays
      // straight, and no cell can fold over, which would cover pixels twice through no fault of
      // the rasteriser.
      const bool inner = i > 0 && j > 0 && i < kCells && j < kCells;
      gx[j][i] = kX0 + i * kCell + (inner ? jitter(rng) * kCell : 0);
      gy[j][i] = kY0 + j * kCell + (inner ? jitter(rng) * kCell : 0);
    }
  std::vector<ScreenPoint> v;
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      const ScreenPoint a{gx[j][i], gy[j][i], 0, 1, kOneStep}, b{gx[j][i + 1], gy[j][i + 1], 0, 1, kOneStep};
      const ScreenPoint c{gx[j + 1][i], gy[j + 1][i], 0, 1, kOneStep},
          e{gx[j + 1][i + 1], gy[j + 1][i + 1], 0, 1, kOneStep};
      // Alternate the diagonal and the winding so both orientations meet.
      if ((i + j) % 2) {
        // Here a, b, e runs clockwise and a, c, e the other way. Both are drawn only because
        // PlainDevice turns culling off.
        v.insert(v.end(), {a, b, e, a, c, e});
      } else {
        v.insert(v.end(), {b, a, c, b, c, e});
      }
    }
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleList, static_cast<int>(v.size() / 3), v));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 4 && x <= 57 && y >= 5 && y <= 58;
      // A 0 inside is a gap along a shared edge, and a 2 is an edge that both neighbours claimed.
      ASSERT_EQ(Red(d->backBuffer().At(x, y)), inside ? 1u : 0u) << "pixel " << x << "," << y;
    }
}

// A fan around an off-centre point: no pixel twice, no hole inside.
TEST(Rasterizer, FanHasNoGapsOrDoubleBlends) {
  auto d = PlainDevice(64, 64);
  CountCoverage(*d);
  constexpr float kCx = 31.3f, kCy = 30.7f, kRadius = 25;
  constexpr int kSegments = 37;
  std::vector<ScreenPoint> v{{kCx, kCy, 0, 1, kOneStep}};
  for (int i = 0; i <= kSegments; ++i) {
    // The remainder makes the last rim point repeat the first one bit for bit. Computing the
    // cosine and sine of a full turn instead could round differently and leave a sliver or an
    // overlap where the fan closes.
    const float a = 2 * 3.14159265f * static_cast<float>(i % kSegments) / kSegments;
    v.push_back({kCx + kRadius * std::cos(a), kCy + kRadius * std::sin(a), 0, 1, kOneStep});
  }
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleFan, kSegments, v));
  int inner = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const std::uint32_t r = Red(d->backBuffer().At(x, y));
      ASSERT_LE(r, 1u) << "pixel " << x << "," << y << " drawn twice";
      // The fan has 37 straight sides, which cut inside the circle by up to 25 * (1 - cos(pi /
      // 37)), about 0.09 pixels. Staying one pixel in from the radius keeps the check clear of the
      // rim.
      if (std::hypot(x - kCx, y - kCy) < kRadius - 1) {
        ++inner;
        ASSERT_EQ(r, 1u) << "hole at " << x << "," << y;
      }
    }
  // A disc of radius 24 holds about 1800 pixels, so this makes sure that the hole check really
  // ran.
  EXPECT_GT(inner, 1500);
}

TEST(Rasterizer, StripAlternatesWindingSoCullingKeepsEveryTriangle) {
  auto d = PlainDevice(16, 16);
  CountCoverage(*d);
  // This mode removes counter-clockwise triangles. Taken in plain vertex order, every second
  // triangle of a strip is counter-clockwise, so half of them would vanish unless the device flips
  // the test for those.
  d->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(Cull::CounterClockwise));
  // Bottom and top corners in turn: the first triangle is clockwise on screen.
  std::vector<ScreenPoint> v;
  for (int i = 0; i < 4; ++i) {
    v.push_back({0.5f + 4 * i, 8.5f, 0, 1, kOneStep});
    v.push_back({0.5f + 4 * i, 0.5f, 0, 1, kOneStep});
  }
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 6, v));
  // The strip spans 0.5 to 12.5 by 0.5 to 8.5, which holds the centres of 12 columns and 8 rows.
  // Together with the next check this means each pixel is drawn, and drawn once.
  EXPECT_EQ(CountIf(d->backBuffer(), [](std::uint32_t p) { return Red(p) == 1; }), 12 * 8);
  EXPECT_EQ(CountIf(d->backBuffer(), [](std::uint32_t p) { return Red(p) > 1; }), 0);
}

// The mode names the winding that is removed, so Cull::Clockwise leaves the counter-clockwise
// triangles.
struct CullCase {
  const char* name;
  Cull mode;
  bool clockwiseDrawn, counterClockwiseDrawn;
};

class CullModes : public testing::TestWithParam<CullCase> {};

TEST_P(CullModes, DecideOnScreenWinding) {
  const CullCase& c = GetParam();
  for (const bool clockwise : {true, false}) {
    auto d = PlainDevice(16, 16);
    d->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(c.mode));
    std::vector<ScreenPoint> v{{1, 1}, {12, 1}, {1, 12}};  // clockwise with y down
    // Swapping two corners reverses the winding and keeps the same area, so pixel (3, 3) is inside
    // either way.
    if (!clockwise) std::swap(v[1], v[2]);
    ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleList, 1, v));
    const bool drawn = Red(d->backBuffer().At(3, 3)) != 0;
    EXPECT_EQ(drawn, clockwise ? c.clockwiseDrawn : c.counterClockwiseDrawn)
        << (clockwise ? "clockwise" : "ccw");
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, CullModes,
                         testing::Values(CullCase{"None", Cull::None, true, true},
                                         CullCase{"CounterClockwise", Cull::CounterClockwise, true, false},
                                         CullCase{"Clockwise", Cull::Clockwise, false, true}),
                         [](const auto& info) { return info.param.name; });

// Colour interpolated across screen space with 1/w weights: half way along an edge
// from w 1 to w 4 the value is 0.2 of the way, not 0.5.
TEST(Rasterizer, ColoursArePerspectiveCorrect) {
  auto d = PlainDevice(64, 8);
  // The quad reaches well above and below the 8 rows, so only the change along x matters. rhw is 1
  // / w, hence 0.25 for w 4.
  std::vector<ScreenPoint> v{{0, -8, 0, 1, 0xFF000000},
                             {64, -8, 0, 0.25f, 0xFFFF0000},
                             {0, 24, 0, 1, 0xFF000000},
                             {64, 24, 0, 0.25f, 0xFFFF0000}};
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, v));
  // Half way, the right end weighs 0.5 * 0.25 against 0.5 * 1, so its share is 0.125 / 0.625 =
  // 0.2, and 255 * 0.2 = 51. Plain linear interpolation would give about 128.
  EXPECT_NEAR(static_cast<int>(Red(d->backBuffer().At(32, 4))), 51, 1);
  EXPECT_NEAR(static_cast<int>(Red(d->backBuffer().At(0, 4))), 0, 1);
}

// A floor quad that starts behind the eye: only what lies beyond the near plane is
// drawn, below the horizon; a triangle wholly behind the eye draws nothing.
TEST(Rasterizer, NearPlaneClipsGeometryBehindTheEye) {
  auto d = PlainDevice(640, 480);
  // A vertical field of 90 degrees makes the half height at depth z equal to z, so the floor at y
  // = -1 appears 240 / z rows below the centre row 240.
  d->SetTransform(TransformKind::Projection, PerspectiveFovLH(3.14159265f / 2, 4.0f / 3, 1, 100));
  d->SetFvf(kWorldFvf);
  // The near corners at z -5 have a negative w. Dividing by it without clipping first would throw
  // them to the opposite side of the screen.
  const std::vector<WorldPoint> floor{{-1, -1, -5}, {1, -1, -5}, {-1, -1, 20}, {1, -1, 20}};
  ASSERT_TRUE(d->DrawPrimitiveUp(Primitive::TriangleStrip, 2, Bytes(floor), sizeof(WorldPoint)));
  const Surface& b = d->backBuffer();
  EXPECT_NE(Red(b.At(320, 479)), 0u) << "floor at the near plane";
  EXPECT_NE(Red(b.At(320, 300)), 0u);
  EXPECT_EQ(Red(b.At(320, 200)), 0u) << "nothing above the horizon";
  // At depth 1 the half width of the view is 4 / 3, so the floor's edge at x = -1 lands 240
  // columns left of the centre, at column 80.
  EXPECT_EQ(Red(b.At(5, 479)), 0u) << "floor is narrower than the view at the near plane";
  // The far end at z 20 sits 12 rows below the centre.
  EXPECT_EQ(Red(b.At(320, 251)), 0u);
  // 240 / 20 = 12 puts the far edge at row 252, so the rows on both sides of it are checked.
  EXPECT_NE(Red(b.At(320, 253)), 0u);

  auto behind = PlainDevice(640, 480);
  behind->SetTransform(TransformKind::Projection, PerspectiveFovLH(3.14159265f / 2, 4.0f / 3, 1, 100));
  behind->SetFvf(kWorldFvf);
  const std::vector<WorldPoint> back{{-1, -1, -5}, {1, -1, -5}, {0, 1, -2}};
  // Clipping everything away still counts as a successful draw; only the pixel count shows that
  // nothing was visible.
  ASSERT_TRUE(behind->DrawPrimitiveUp(Primitive::TriangleList, 1, Bytes(back), sizeof(WorldPoint)));
  EXPECT_EQ(CountIf(behind->backBuffer(), [](std::uint32_t p) { return Red(p) != 0; }), 0);
}

// Wild positions never reach outside the viewport: the triangles are clipped,
// dropped or drawn inside it, and nothing crashes (the sanitizer build checks writes).
TEST(Rasterizer, WildCoordinatesStayInsideTheViewport) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  const float wild[] = {0, 5, -1e30f, 1e30f, 3e38f, -3e38f, kInf, -kInf, kNan, 1e7f, -1e7f, 16385, 0.5f};
  const float rhws[] = {1, 0, -1, 1e-30f, 1e30f, kNan, kInf};
  auto d = PlainDevice(32, 32);
  // The viewport leaves a border of 8 pixels on each side of the target. A write that strays past
  // it lands there and is seen by the scan at the end.
  ASSERT_TRUE(d->SetViewport({8, 8, 16, 16, 0, 1}));
  std::mt19937 rng(3);
  // Taking the remainder favours some entries very slightly, which does not matter when the aim is
  // just to mix them.
  auto pick = [&](auto& table) { return table[rng() % std::size(table)]; };
  for (int i = 0; i < 3000; ++i) {
    std::vector<ScreenPoint> v(3);
    for (ScreenPoint& p : v)
      p = {pick(wild), pick(wild), pick(wild), pick(rhws), 0xFFFFFFFF, pick(wild), pick(wild)};
    // Infinite or undefined coordinates are no reason to refuse a call: the draw has to succeed
    // and deal with the bad primitive itself.
    ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleList, 1, v));
    ASSERT_TRUE(DrawScreen(*d, Primitive::LineList, 1, v));
    ASSERT_TRUE(DrawScreen(*d, Primitive::PointList, 3, v));
  }
  d->SetFvf(kWorldFvf);
  // The second round takes the transform and clipping path, which the pre-transformed vertices
  // above do not use.
  d->SetTransform(TransformKind::Projection, PerspectiveFovLH(1, 1, 0.1f, 10));
  for (int i = 0; i < 3000; ++i) {
    std::vector<WorldPoint> v(3);
    for (WorldPoint& p : v) p = {pick(wild), pick(wild), pick(wild)};
    ASSERT_TRUE(d->DrawPrimitiveUp(Primitive::TriangleList, 1, Bytes(v), sizeof(WorldPoint)));
  }
  int inside = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool inViewport = x >= 8 && x < 24 && y >= 8 && y < 24;
      const bool drawn = Red(d->backBuffer().At(x, y)) != 0;
      ASSERT_TRUE(inViewport || !drawn) << "pixel " << x << "," << y << " outside the viewport";
      inside += drawn ? 1 : 0;
    }
  // Without this, a device that dropped each and every triangle would pass the scan above.
  EXPECT_GT(inside, 0) << "the huge but finite triangles should cover the viewport";
}

TEST(Rasterizer, PointsCoverThePixelTheyNameAndLinesLeaveTheLastPixel) {
  auto d = PlainDevice(16, 16);
  CountCoverage(*d);
  ASSERT_TRUE(
      DrawScreen(*d, Primitive::PointList, 2, {{3, 4, 0, 1, kOneStep}, {7.4f, 9.6f, 0, 1, kOneStep}}));
  EXPECT_EQ(Red(d->backBuffer().At(3, 4)), 1u);
  // A point takes the pixel whose centre is nearest, so (7.4, 9.6) goes to (7, 10).
  EXPECT_EQ(Red(d->backBuffer().At(7, 10)), 1u);
  d->SetRenderState(RenderState::LastPixel, 0);
  // The first segment leaves out its end at (10, 14) and the second begins there, so the joint is
  // drawn once. Additive blending would show 2 if both had drawn it.
  ASSERT_TRUE(DrawScreen(*d, Primitive::LineStrip, 2,
                         {{1, 14, 0, 1, kOneStep}, {10, 14, 0, 1, kOneStep}, {10, 1, 0, 1, kOneStep}}));
  for (int x = 1; x < 10; ++x) EXPECT_EQ(Red(d->backBuffer().At(x, 14)), 1u) << x;
  EXPECT_EQ(Red(d->backBuffer().At(10, 14)), 1u) << "the second segment's first pixel, once";
  EXPECT_EQ(Red(d->backBuffer().At(10, 1)), 0u) << "the last pixel is left out";
}

struct AddressCase {
  const char* name;
  Address mode;
  // Texels seen at u = -0.75, -0.25, 0.25, 0.75, 1.25, 1.75 of a 2 x 1 texture (0 red, 1 green, 2 border).
  int texels[6];
};

class TextureAddressing : public testing::TestWithParam<AddressCase> {};

// The target is a single row. The quad runs from y -1 to 2 to cover it with room to spare, and v
// stays 0, so only addressing in u is tested.
TEST_P(TextureAddressing, OutsideZeroToOne) {
  const AddressCase& c = GetParam();
  auto d = PlainDevice(6, 1);
  auto t = Texture::Create(2, 1, 1, Format::A8R8G8B8);
  t->Level(0).Row(0)[0] = 0xFFFF0000;
  t->Level(0).Row(0)[1] = 0xFF00FF00;
  d->SetTexture(0, t.get());
  d->SetTextureStageState(0, StageState::ColourArg1, static_cast<std::uint32_t>(TextureArg::Texture));
  d->SetSamplerState(0, SamplerState::AddressU, static_cast<std::uint32_t>(c.mode));
  d->SetSamplerState(0, SamplerState::BorderColour, 0xFF0000FF);
  // Pixel centres 0..5 map to u = -0.75 .. 1.75 in steps of 0.5.
  std::vector<ScreenPoint> v{{-0.5f, -1, 0, 1, 0xFFFFFFFF, -1, 0},
                             {5.5f, -1, 0, 1, 0xFFFFFFFF, 2, 0},
                             {-0.5f, 2, 0, 1, 0xFFFFFFFF, -1, 0},
                             {5.5f, 2, 0, 1, 0xFFFFFFFF, 2, 0}};
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, v));
  // Indexed by the numbers in AddressCase::texels; the last entry has to match the border colour
  // set above.
  const std::uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(d->backBuffer().At(x, 0), colours[c.texels[x]]) << "pixel " << x;
}

// At u = -0.25, Wrap moves to 0.75 and reads texel 1, Mirror reflects to 0.25 and reads texel 0,
// Clamp stays on texel 0 and Border leaves the texture. At u = 1.25 they read 0, 1, 1 and the
// border.
INSTANTIATE_TEST_SUITE_P(Modes, TextureAddressing,
                         testing::Values(AddressCase{"Wrap", Address::Wrap, {0, 1, 0, 1, 0, 1}},
                                         AddressCase{"Mirror", Address::Mirror, {1, 0, 0, 1, 1, 0}},
                                         AddressCase{"Clamp", Address::Clamp, {0, 0, 0, 1, 1, 1}},
                                         AddressCase{"Border", Address::Border, {2, 2, 0, 1, 2, 2}}),
                         [](const auto& info) { return info.param.name; });

// A picture stretched upright over the screen, point-sampled, shows at each pixel the
// texel under the pixel's centre; two pictures of different scales one after the other
// in the same tile each keep their own mapping.
TEST(Rasterizer, UprightPointSampledPicturesShowTheTexelUnderEachPixelCentre) {
  auto d = PlainDevice(40, 40);
  auto t = Texture::Create(64, 32, 1, Format::A8R8G8B8);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) t->Level(0).Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x);
  d->SetTexture(0, t.get());
  d->SetTextureStageState(0, StageState::ColourArg1, static_cast<std::uint32_t>(TextureArg::Texture));
  // The first picture shows the whole texture, the second its left three quarters and upper half.
  // Scales left over from the first would therefore give wrong texels in the second.
  const struct { float top, bottom, uMax, vMax; } pictures[] = {{0, 20, 1, 1}, {20, 40, 0.75f, 0.5f}};
  for (const auto& p : pictures) {
    ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2,
                           {{-0.5f, p.top - 0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                            {39.5f, p.top - 0.5f, 0, 1, 0xFFFFFFFF, p.uMax, 0},
                            {-0.5f, p.bottom - 0.5f, 0, 1, 0xFFFFFFFF, 0, p.vMax},
                            {39.5f, p.bottom - 0.5f, 0, 1, 0xFFFFFFFF, p.uMax, p.vMax}}));
  }
  int checked = 0;
  for (const auto& p : pictures) {
    for (int y = static_cast<int>(p.top); y < static_cast<int>(p.bottom); ++y) {
      for (int x = 0; x < 40; ++x) {
        // Pixel 1 of the first picture is at 1.5 / 40 * 64 = 2.4, texel 2, while in the second it
        // is at 1.8, texel 1.
        const double u = (x + 0.5) / 40 * p.uMax * 64,
                     v = (y - p.top + 0.5) / (p.bottom - p.top) * p.vMax * 32;
        // A centre on a texel edge may go either way in single precision.
        if (std::fabs(u - std::round(u)) < 1e-3 || std::fabs(v - std::round(v)) < 1e-3) continue;
        const auto expected =
            0xFF000000u | static_cast<std::uint32_t>(static_cast<int>(v) << 8 | static_cast<int>(u));
        ASSERT_EQ(d->backBuffer().At(x, y), expected) << "pixel " << x << ", " << y;
        ++checked;
      }
    }
  }
  // Skipping leaves 32 columns by 16 rows in each picture, 1024 pixels in all. Other sizes or
  // scales would need another limit here.
  EXPECT_GT(checked, 1000);
}

struct UprightCase {
  const char* name;
  Address address;
  float width, uFrom, uTo;  // the picture on screen, and its u from left to right
};

class UprightLinearPictures : public testing::TestWithParam<UprightCase> {};

// A bilinear picture drawn upright takes its own span; it must give the bytes the
// per-pixel sampler gives, which a diffuse that is not quite white sends it through.
TEST_P(UprightLinearPictures, MatchThePerPixelSampler) {
  const UprightCase& c = GetParam();
  auto t = Texture::Create(64, 16, 1, Format::A8R8G8B8);
  // Random texels make neighbours differ strongly, so a small error in position or weight changes
  // the bytes.
  std::mt19937 random(3);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) t->Level(0).Row(y)[x] = static_cast<std::uint32_t>(random());
  // Each call starts from a new device, so the diffuse colour is the only difference between the
  // two results.
  auto draw = [&](std::uint32_t diffuse) {
    auto d = PlainDevice(132, 12);
    d->SetTexture(0, t.get());
    // Colour and alpha both come from the texture alone. The diffuse does not enter the output, so
    // changing its alpha may change the path taken but not the expected picture.
    for (StageState s : {StageState::ColourArg1, StageState::AlphaArg1})
      d->SetTextureStageState(0, s, static_cast<std::uint32_t>(TextureArg::Texture));
    for (SamplerState s : {SamplerState::MinFilter, SamplerState::MagFilter})
      d->SetSamplerState(0, s, static_cast<std::uint32_t>(Filter::Linear));
    for (SamplerState s : {SamplerState::AddressU, SamplerState::AddressV})
      d->SetSamplerState(0, s, static_cast<std::uint32_t>(c.address));
    // Four bands, each starting a pixel further right, so that every texel pair meets
    // every place in the span's groups of pixels.
    for (int band = 0; band < 4; ++band) {
      // Each band is three rows high, so four fill the 12 rows. The widest case, 128 pixels, ends
      // at column 130 in the last band and still fits in 132.
      const float left = static_cast<float>(band) - 0.5f, right = left + c.width, top = 3.0f * band - 0.5f;
      // EXPECT is needed here because a fatal assertion returns without a value, which does not
      // compile in a lambda that returns a device. v runs from -0.1 to 1.05, past both edges of
      // the texture, so vertical addressing is covered as well.
      EXPECT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2,
                             {{left, top, 0, 1, diffuse, c.uFrom, -0.1f},
                              {right, top, 0, 1, diffuse, c.uTo, -0.1f},
                              {left, top + 3, 0, 1, diffuse, c.uFrom, 1.05f},
                              {right, top + 3, 0, 1, diffuse, c.uTo, 1.05f}}));
    }
    d->EndScene();
    return d;
  };
  auto span = draw(0xFFFFFFFF), perPixel = draw(0xFEFFFFFF);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 132; ++x)
      ASSERT_EQ(span->backBuffer().At(x, y), perPixel->backBuffer().At(x, y)) << "pixel " << x << ", " << y;
}

// The cases differ in texels per pixel along x: WrapShrunk steps 1.7 * 64 / 37, about 2.9,
// WrapEnlarged exactly 0.25, and WrapFlipped about -0.3, reading the texture backwards. Most of
// them also run past the texture's left or right edge, where the neighbouring texel depends on the
// address mode.
INSTANTIATE_TEST_SUITE_P(Cases, UprightLinearPictures,
                         testing::Values(UprightCase{"WrapShrunk", Address::Wrap, 37, -0.3f, 1.4f},
                                         UprightCase{"WrapEnlarged", Address::Wrap, 128, 0.8f, 1.3f},
                                         UprightCase{"WrapFlipped", Address::Wrap, 128, 1.3f, 0.7f},
                                         UprightCase{"ClampShrunk", Address::Clamp, 37, -0.3f, 1.4f},
                                         UprightCase{"ClampEnlarged", Address::Clamp, 125, -0.05f, 1.1f}),
                         [](const auto& info) { return info.param.name; });

struct CopyCase {
  const char* name;
  Format format;
  bool alphaTest;
  Compare func;
  std::uint32_t ref;
  bool blend;
  float width;  // on screen; 64 is one texel a pixel
};

class UprightPointPictures : public testing::TestWithParam<CopyCase> {};

// Point-sampled upright pictures are copied when the alpha test and blending cannot
// change them: the same bytes as the per-pixel path, pixels dropped and kept alike.
TEST_P(UprightPointPictures, MatchThePerPixelPathUnderAlphaTestAndBlending) {
  const CopyCase& c = GetParam();
  auto t = Texture::Create(64, 8, 1, c.format);
  std::mt19937 random(5);
  // The top byte is random in both formats. For X8R8G8B8 it must be read as opaque, so copying the
  // raw value would leave a wrong alpha in the target and fail the comparison.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x) t->Level(0).Row(y)[x] = static_cast<std::uint32_t>(random());
  auto draw = [&](std::uint32_t diffuse) {
    // At 72 pixels the target is wider than any of the pictures, so a copy that runs past the
    // right edge overwrites the background and is noticed.
    auto d = PlainDevice(72, 8);
    d->Clear(clear::kTarget, 0xFF336699, 1, 0);  // blending and dropped pixels show against it
    d->SetTexture(0, t.get());
    for (StageState s : {StageState::ColourArg1, StageState::AlphaArg1})
      d->SetTextureStageState(0, s, static_cast<std::uint32_t>(TextureArg::Texture));
    d->SetRenderState(RenderState::AlphaTestEnable, c.alphaTest);
    d->SetRenderState(RenderState::AlphaFunc, static_cast<std::uint32_t>(c.func));
    d->SetRenderState(RenderState::AlphaRef, c.ref);
    d->SetRenderState(RenderState::AlphaBlendEnable, c.blend);
    d->SetRenderState(RenderState::SrcBlend, static_cast<std::uint32_t>(Blend::SrcAlpha));
    d->SetRenderState(RenderState::DestBlend, static_cast<std::uint32_t>(Blend::InvSrcAlpha));
    // Edges at -0.5 and 63.5 enclose exactly 64 pixel centres, one for each texel.
    const float right = c.width - 0.5f;
    EXPECT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2,
                           {{-0.5f, -0.5f, 0, 1, diffuse, 0, 0},
                            {right, -0.5f, 0, 1, diffuse, 1, 0},
                            {-0.5f, 7.5f, 0, 1, diffuse, 0, 1},
                            {right, 7.5f, 0, 1, diffuse, 1, 1}}));
    d->EndScene();
    return d;
  };
  auto span = draw(0xFFFFFFFF), perPixel = draw(0xFEFFFFFF);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 72; ++x)
      ASSERT_EQ(span->backBuffer().At(x, y), perPixel->backBuffer().At(x, y)) << "pixel " << x << ", " << y;
}

// GreaterEqual 0 can reject nothing, and opaque texels pass or fail the test as a whole, so those
// cases can be settled once for the picture. Greater 0x80 on random alpha has to be decided for
// each pixel. Blending an opaque source gives the source itself, while TranslucentBlended really
// mixes with the background.
INSTANTIATE_TEST_SUITE_P(
    Cases, UprightPointPictures,
    testing::Values(CopyCase{"OneTexelAPixel", Format::X8R8G8B8, false, Compare::Always, 0, false, 64},
                    CopyCase{"Shrunk", Format::X8R8G8B8, false, Compare::Always, 0, false, 41},
                    CopyCase{"AnyAlphaPasses", Format::A8R8G8B8, true, Compare::GreaterEqual, 0, false, 64},
                    CopyCase{"SomeAlphaPasses", Format::A8R8G8B8, true, Compare::Greater, 0x80, false, 64},
                    CopyCase{"OpaquePasses", Format::X8R8G8B8, true, Compare::Greater, 0x80, false, 64},
                    CopyCase{"OpaqueFails", Format::X8R8G8B8, true, Compare::Less, 0x80, false, 64},
                    CopyCase{"OpaqueBlended", Format::X8R8G8B8, true, Compare::GreaterEqual, 0x20, true, 64},
                    CopyCase{"TranslucentBlended", Format::A8R8G8B8, false, Compare::Always, 0, true, 64}),
    [](const auto& info) { return info.param.name; });

TEST(Rasterizer, LinearFilterBlendsNeighboursAndClampsAtTheEdge) {
  auto d = PlainDevice(4, 1);
  auto t = Texture::Create(2, 1, 1, Format::X8R8G8B8);
  t->Level(0).Row(0)[0] = 0x00000000;
  t->Level(0).Row(0)[1] = 0x00FFFFFF;
  d->SetTexture(0, t.get());
  d->SetTextureStageState(0, StageState::ColourArg1, static_cast<std::uint32_t>(TextureArg::Texture));
  // Two texels across four pixels is an enlargement, so the magnifying filter is the one that
  // applies.
  d->SetSamplerState(0, SamplerState::MagFilter, static_cast<std::uint32_t>(Filter::Linear));
  d->SetSamplerState(0, SamplerState::AddressU, static_cast<std::uint32_t>(Address::Clamp));
  // Pixel centres at u = 0.125, 0.375, 0.625, 0.875.
  std::vector<ScreenPoint> v{{-0.5f, -1, 0, 1, 0xFFFFFFFF, 0, 0},
                             {3.5f, -1, 0, 1, 0xFFFFFFFF, 1, 0},
                             {-0.5f, 2, 0, 1, 0xFFFFFFFF, 0, 0},
                             {3.5f, 2, 0, 1, 0xFFFFFFFF, 1, 0}};
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, v));
  // Texel centres are at u = 0.25 and 0.75. Pixel 1 at 0.375 is a quarter of the way between them,
  // 255 / 4 or about 64, and pixel 2 is three quarters, about 191. Pixels 0 and 3 lie beyond the
  // outer centres, where clamping repeats the edge texel; wrapping would mix in a quarter of the
  // other one.
  const int expected[] = {0, 64, 191, 255};
  for (int x = 0; x < 4; ++x)
    EXPECT_NEAR(static_cast<int>(Red(d->backBuffer().At(x, 0))), expected[x], 1) << "pixel " << x;
  EXPECT_EQ(d->backBuffer().At(0, 0) >> 24, 255u) << "X8R8G8B8 reads as opaque";
}

}  // namespace
