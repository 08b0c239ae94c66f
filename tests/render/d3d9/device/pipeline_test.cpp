// The device's pipeline around the rasteriser: depth, stencil, alpha test and
// blending, texture stages, lighting, surfaces, presenting, the matrix helpers, and
// draws that do not fit their buffers.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/software_surface.h"
#include "platform/window.h"
#include "render/d3d9/device/adapter.h"
#include "render/d3d9/device/device_fixture.h"

namespace {

using namespace d3d9;
using namespace d3d9::testing_support;

// Corners come in strip order: top left, top right, bottom left, bottom right. Pixel centres lie
// on whole coordinates and the right and bottom edges are not owned, so Square(0, 0, 8, 8) fills
// exactly pixels 0 to 7 each way.
std::vector<ScreenPoint> Square(float x0, float y0, float x1, float y1, float z, std::uint32_t colour) {
  return {{x0, y0, z, 1, colour}, {x1, y0, z, 1, colour}, {x0, y1, z, 1, colour}, {x1, y1, z, 1, colour}};
}

TEST(Pipeline, DepthTestKeepsTheNearestWhateverTheOrder) {
  // Near first proves that the far square is rejected, far first that the near one overwrites.
  // Each order gets a fresh device because the depth left by one would decide the other.
  for (const bool nearFirst : {true, false}) {
    auto d = PlainDevice(8, 8);
    d->SetRenderState(RenderState::ZEnable, 1);
    const auto nearSquare = Square(0, 0, 8, 8, 0.25f, 0xFFFF0000),
               farSquare = Square(0, 0, 8, 8, 0.75f, 0xFF00FF00);
    ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, nearFirst ? nearSquare : farSquare));
    ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, nearFirst ? farSquare : nearSquare));
    EXPECT_EQ(d->backBuffer().At(4, 4), 0xFFFF0000u) << (nearFirst ? "near first" : "far first");
    // Depth sits in the upper 24 bits of a D24S8 value and stencil in the low 8, hence the shift
    // here and the 0xFF masks elsewhere.
    EXPECT_EQ(d->autoDepthStencil()->At(4, 4) >> 8, QuantizeDepth(0.25f));
  }
}

TEST(Pipeline, DepthWriteOffTestsWithoutWriting) {
  auto d = PlainDevice(8, 8);
  d->SetRenderState(RenderState::ZEnable, 1);
  d->SetRenderState(RenderState::ZWriteEnable, 0);
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, Square(0, 0, 8, 8, 0.5f, 0xFFFF0000)));
  // The square passed the test against the cleared depth of 1, as its colour shows, yet the buffer
  // still holds the cleared value.
  EXPECT_EQ(d->autoDepthStencil()->At(4, 4) >> 8, kMaxDepth);
  EXPECT_EQ(d->backBuffer().At(4, 4), 0xFFFF0000u);
}

// The shadow pass: stencil equal 0 with increment lets each pixel take one blend, so
// overlapping shadow triangles do not darken twice.
TEST(Pipeline, StencilEqualIncrementBlendsEachPixelOnce) {
  auto d = PlainDevice(8, 8);
  // Only the colour is cleared again; the stencil zeros come from PlainDevice and are what the
  // first square must find.
  d->Clear(clear::kTarget, 0xFFFFFFFF, 1, 0);
  d->SetRenderState(RenderState::StencilEnable, 1);
  d->SetRenderState(RenderState::StencilFunc, static_cast<std::uint32_t>(Compare::Equal));
  d->SetRenderState(RenderState::StencilPass, static_cast<std::uint32_t>(StencilOp::Increment));
  d->SetRenderState(RenderState::AlphaBlendEnable, 1);
  d->SetRenderState(RenderState::SrcBlend, static_cast<std::uint32_t>(Blend::SrcAlpha));
  d->SetRenderState(RenderState::DestBlend, static_cast<std::uint32_t>(Blend::InvSrcAlpha));
  // Alpha 0x80 over white leaves 255 * (1 - 128 / 255) = 127. A second blend would bring it down
  // to about 63, well outside the tolerance.
  const auto shadow = Square(0, 0, 8, 8, 0, 0x80000000);
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, shadow));
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, shadow));
  EXPECT_NEAR(static_cast<int>(Red(d->backBuffer().At(3, 3))), 127, 1);
  // The second square meets stencil 1, fails the equality and must not increment again.
  EXPECT_EQ(d->autoDepthStencil()->At(3, 3) & 0xFF, 1u);
}

TEST(Pipeline, AlphaTestDropsPixelsAndTheirDepth) {
  auto d = PlainDevice(8, 8);
  d->SetRenderState(RenderState::ZEnable, 1);
  d->SetRenderState(RenderState::AlphaTestEnable, 1);
  d->SetRenderState(RenderState::AlphaFunc, static_cast<std::uint32_t>(Compare::GreaterEqual));
  // The reference 32 is 0x20. Alpha 0x1F is one below it and is dropped, while 0x20 is equal and
  // passes GreaterEqual, so the two draws pin down both sides of the limit.
  d->SetRenderState(RenderState::AlphaRef, 32);
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, Square(0, 0, 8, 8, 0.5f, 0x1FFF0000)));
  EXPECT_EQ(d->backBuffer().At(4, 4), 0xFF000000u);
  // A dropped pixel that still wrote its depth would hide whatever is drawn behind it later.
  EXPECT_EQ(d->autoDepthStencil()->At(4, 4) >> 8, kMaxDepth);
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, Square(0, 0, 8, 8, 0.5f, 0x20FF0000)));
  EXPECT_EQ(Red(d->backBuffer().At(4, 4)), 255u);
}

// Only stage 1's operation varies. The expected value is ARGB, but the test compares just the
// three colour channels.
struct StageCase {
  const char* name;
  TextureOp op1;
  std::uint32_t expected;
};

class TwoStages : public testing::TestWithParam<StageCase> {};

// Stage 0 modulates the texture by the vertex colour; stage 1 then modulates by its
// constant, or is off.
TEST_P(TwoStages, ModulateThenConstant) {
  const StageCase& c = GetParam();
  auto d = PlainDevice(4, 4);
  auto t = Texture::Create(1, 1, 1, Format::A8R8G8B8);
  // With a single texel the texture coordinates do not matter, so Square can leave them at 0.
  t->Level(0).Row(0)[0] = 0xFF80FF40;
  d->SetTexture(0, t.get());
  d->SetTextureStageState(0, StageState::ColourOp, static_cast<std::uint32_t>(TextureOp::Modulate));
  d->SetTextureStageState(0, StageState::ColourArg1, static_cast<std::uint32_t>(TextureArg::Texture));
  d->SetTextureStageState(0, StageState::ColourArg2, static_cast<std::uint32_t>(TextureArg::Diffuse));
  d->SetTextureStageState(1, StageState::ColourOp, static_cast<std::uint32_t>(c.op1));
  // Current is the result of the stage before, which is what chains the two stages together.
  d->SetTextureStageState(1, StageState::ColourArg1, static_cast<std::uint32_t>(TextureArg::Current));
  d->SetTextureStageState(1, StageState::ColourArg2, static_cast<std::uint32_t>(TextureArg::Constant));
  d->SetTextureStageState(1, StageState::Constant, 0xFF808080);
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, Square(0, 0, 4, 4, 0, 0xFFFFFF80)));
  const std::uint32_t p = d->backBuffer().At(1, 1);
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF), static_cast<int>((c.expected >> shift) & 0xFF), 1)
        << "channel at bit " << shift;
}

// Stage 0 gives 0x80FF40 times 0xFFFF80, where only blue changes: 0x40 * 0x80 / 0xFF is about
// 0x20. Stage 1 then halves each channel with 0x808080, giving 0x408010. A tolerance of 1 allows
// for rounding in either product.
INSTANTIATE_TEST_SUITE_P(Ops, TwoStages,
                         testing::Values(StageCase{"SecondStageOff", TextureOp::Disable, 0xFF80FF20},
                                         StageCase{"SecondStageConstant", TextureOp::Modulate, 0xFF408010}),
                         [](const auto& info) { return info.param.name; });

// A stage that reads the texture with none bound hands the diffuse colour and alpha
// on, so untextured geometry keeps its alpha for the test and the blend.
TEST(Pipeline, AStageWithoutItsTexturePassesTheDiffuseOn) {
  // An opaque alpha in place of the diffuse one would break both cases: the blend would show pure
  // red, and 0xFF would pass the test against 0xC0. With alpha 0x80 the blend gives red 0x80 and
  // blue 0x7F, and the alpha test leaves the blue background alone.
  const struct {
    const char* name;
    bool blend, alphaTest;
    std::uint32_t expected;
  } cases[] = {{"Blended", true, false, 0xFF80007F}, {"AlphaTested", false, true, 0xFF0000FF}};
  for (const auto& c : cases) {
    auto d = PlainDevice(4, 4);
    d->Clear(clear::kTarget, 0xFF0000FF, 1, 0);
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, StageState::ColourOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
    d->SetTextureStageState(0, StageState::ColourArg1, static_cast<std::uint32_t>(TextureArg::Texture));
    d->SetTextureStageState(0, StageState::AlphaOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
    d->SetTextureStageState(0, StageState::AlphaArg1, static_cast<std::uint32_t>(TextureArg::Texture));
    d->SetRenderState(RenderState::AlphaBlendEnable, c.blend);
    d->SetRenderState(RenderState::SrcBlend, static_cast<std::uint32_t>(Blend::SrcAlpha));
    d->SetRenderState(RenderState::DestBlend, static_cast<std::uint32_t>(Blend::InvSrcAlpha));
    d->SetRenderState(RenderState::AlphaTestEnable, c.alphaTest);
    d->SetRenderState(RenderState::AlphaFunc, static_cast<std::uint32_t>(Compare::Greater));
    d->SetRenderState(RenderState::AlphaRef, 0xC0);
    // Half-transparent red: over blue, blended half and half; under the reference, dropped.
    ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, Square(0, 0, 4, 4, 0, 0x80FF0000)));
    const std::uint32_t p = d->backBuffer().At(1, 1);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF), static_cast<int>((c.expected >> shift) & 0xFF), 1)
          << c.name << ": channel at bit " << shift;
  }
}

// Normals go through the inverse transpose of the world-view matrix: stretched four
// times along x, a face tilted 45 degrees turns towards the viewer, not away.
TEST(Pipeline, NormalsFollowTheInverseTransposeUnderNonUniformScale) {
  auto d = PlainDevice(8, 8);
  d->SetRenderState(RenderState::Lighting, 1);
  // The scale changes the length of the transformed normals, so without this the brightness would
  // follow their length as well as their angle.
  d->SetRenderState(RenderState::NormalizeNormals, 1);
  // Takes the diffuse colour from the material, so the white vertex colours play no part in the
  // result.
  d->SetRenderState(RenderState::DiffuseMaterialSource, static_cast<std::uint32_t>(MaterialSource::Material));
  Material m;
  m.diffuse = {1, 1, 1, 1};
  d->SetMaterial(m);
  Light light;
  light.type = LightType::Directional;
  light.direction = {0, 0, 1};  // shining along the view
  d->SetLight(0, light);
  d->LightEnable(0, true);
  d->SetTransform(TransformKind::World, Scaling(4, 1, 1));
  d->SetTransform(TransformKind::Projection, PerspectiveFovLH(1, 1, 0.5f, 10));
  d->SetFvf(kWorldFvf);
  const float k = std::sqrt(0.5f);
  // After the scale the face spans -8 to 8 in x at depth 2, where the view reaches only about 1.09
  // from its axis, so it covers the whole target.
  std::vector<WorldPoint> face{{-2, -5, 2}, {-2, 5, 2}, {2, -5, 2}, {2, 5, 2}};
  for (WorldPoint& p : face) p.nx = k, p.nz = -k;
  // The expected red is about 247. Sending the normal through the world matrix itself would give
  // (4, 0, -1), whose cosine is 1 / sqrt(17), and a red of only about 62.
  ASSERT_TRUE(d->DrawPrimitiveUp(Primitive::TriangleStrip, 2, Bytes(face), sizeof(WorldPoint)));
  // (1, 0, -1) through the inverse transpose is (1/4, 0, -1): cos = 4 / sqrt(17).
  EXPECT_NEAR(static_cast<int>(Red(d->backBuffer().At(4, 4))),
              static_cast<int>(255 * 4 / std::sqrt(17.0) + 0.5), 2);
}

// The capability record claims what the device draws: per-stage constants, no scissor,
// no fog, no local-viewer switch; and an argument modifier it has not got is refused.
TEST(Pipeline, TheCapsClaimWhatTheDeviceDraws) {
  // Callers choose their drawing path from these bits, so a capability and the behaviour behind it
  // have to change together.
  const Caps c = SoftwareAdapter().caps;
  EXPECT_TRUE(c.PrimitiveMiscCaps & caps::kMiscPerStageConstant);
  EXPECT_FALSE(c.RasterCaps & caps::kRasterScissorTest);
  EXPECT_FALSE(c.ShadeCaps & caps::kShadeFogGouraud);
  EXPECT_FALSE(c.VertexProcessingCaps & caps::kVertexLocalViewer);
  auto d = PlainDevice(4, 4);
  // These flags are combined with the argument's own value. Returning false tells the caller that
  // the modifier is unsupported, where accepting it would silently draw the unmodified argument.
  constexpr std::uint32_t kComplement = 0x10, kAlphaReplicate = 0x20;
  for (std::uint32_t modifier : {kComplement, kAlphaReplicate}) {
    EXPECT_FALSE(d->SetTextureStageState(0, StageState::ColourArg1,
                                         static_cast<std::uint32_t>(TextureArg::Texture) | modifier));
  }
}

TEST(Pipeline, DirectionalLightShadesByTheAngle) {
  auto d = PlainDevice(8, 8);
  d->SetRenderState(RenderState::Lighting, 1);
  d->SetRenderState(RenderState::DiffuseMaterialSource, static_cast<std::uint32_t>(MaterialSource::Material));
  // 0x20 is 32 per channel, and the white ambient material passes it on in full. It adds to the
  // directional part: 0.7071 + 32 / 255, times 255, is about 212.
  d->SetRenderState(RenderState::Ambient, 0xFF202020);
  Material m;
  m.diffuse = {1, 1, 1, 1};
  m.ambient = {1, 1, 1, 1};
  d->SetMaterial(m);
  Light light;
  light.type = LightType::Directional;
  // The direction is the way the light travels, so its negative is what meets the normal (0, 0,
  // -1), giving a cosine of 0.7071.
  light.direction = Normalize({0, -1, 1});  // 45 degrees onto a face looking at -z
  d->SetLight(0, light);
  d->LightEnable(0, true);
  d->SetTransform(TransformKind::Projection, PerspectiveFovLH(1, 1, 0.5f, 10));
  d->SetFvf(kWorldFvf);
  const std::vector<WorldPoint> face{{-5, -5, 2}, {-5, 5, 2}, {5, -5, 2}, {5, 5, 2}};
  ASSERT_TRUE(d->DrawPrimitiveUp(Primitive::TriangleStrip, 2, Bytes(face), sizeof(WorldPoint)));
  EXPECT_NEAR(static_cast<int>(Red(d->backBuffer().At(4, 4))), static_cast<int>(255 * (0.7071 + 32.0 / 255)),
              2);
}

TEST(Pipeline, ClearFillsOnlyTheViewportAndKeepsStencilWhenAsked) {
  auto d = PlainDevice(8, 8);
  // Stencil 7 is written over the whole surface before the viewport shrinks, to show that the next
  // clear leaves it alone.
  d->Clear(clear::kStencil, 0, 1, 7);
  // This viewport covers pixels 2 to 5 each way, so (2, 2) is its first pixel and (1, 1) lies just
  // outside.
  ASSERT_TRUE(d->SetViewport({2, 2, 4, 4, 0, 1}));
  ASSERT_TRUE(d->Clear(clear::kTarget | clear::kZBuffer, 0xFF00FF00, 0.5f, 0));
  EXPECT_EQ(d->backBuffer().At(2, 2), 0xFF00FF00u);
  EXPECT_EQ(d->backBuffer().At(1, 1), 0xFF000000u);
  // Depth and stencil share one value, so clearing depth alone has to merge the new upper 24 bits
  // with the old low 8.
  EXPECT_EQ(d->autoDepthStencil()->At(3, 3), (QuantizeDepth(0.5f) << 8) | 7);
  // 4 + 8 reaches 12 on a target of 8, and such a viewport is refused, not cut to size.
  EXPECT_FALSE(d->SetViewport({4, 4, 8, 8, 0, 1})) << "past the target";
}

// How the background's depth reaches the depth buffer: one pre-transformed point per
// pixel, row by row, depth written and no colour.
TEST(Pipeline, PointRowsWriteTheirDepthValuesPixelForPixel) {
  auto d = PlainDevice(16, 4);
  d->SetRenderState(RenderState::ZEnable, 1);
  d->SetRenderState(RenderState::ColourWriteEnable, 0);
  // Leaving out the last pixel concerns lines. The depths checked below show that points are still
  // drawn with it off.
  d->SetRenderState(RenderState::LastPixel, 0);
  // Matches a format of position and rhw alone, 16 bytes with no colour. A field added here would
  // have to be added to the format too.
  struct DepthPoint {
    float x, y, z, rhw;
  };
  d->SetFvf(fvf::kXyzRhw);
  for (int y = 0; y < 4; ++y) {
    std::vector<DepthPoint> row;
    for (int x = 0; x < 16; ++x)
      row.push_back({static_cast<float>(x), static_cast<float>(y), (x + 16 * y) / 63.0f, 1});
    // The values run from 0 at the first pixel to 63 / 63 = 1 at the last, so each of the 64
    // pixels has a depth of its own and a point landing on a neighbour is noticed.
    ASSERT_TRUE(d->DrawPrimitiveUp(Primitive::PointList, 16, Bytes(row), sizeof(DepthPoint)));
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(d->autoDepthStencil()->At(x, y) >> 8, QuantizeDepth((x + 16 * y) / 63.0f)) << x << "," << y;
      ASSERT_EQ(d->backBuffer().At(x, y), 0xFF000000u) << "colour writes are off";
    }
}

TEST(Pipeline, StretchRectCopiesADepthSurfaceOfTheSameSize) {
  auto d = PlainDevice(8, 8);
  auto reference = d->CreateDepthStencilSurface(8, 8);
  ASSERT_TRUE(reference);
  // Element 9 of a surface 8 wide is column 1 of row 1, which is read back below as At(1, 1).
  reference->pixels()[9] = 0x12345600;
  ASSERT_TRUE(d->StretchRect(*reference, *d->autoDepthStencil()));
  EXPECT_EQ(d->autoDepthStencil()->At(1, 1), 0x12345600u);
  auto small = d->CreateDepthStencilSurface(4, 4);
  // Depth is copied value for value, without scaling, so a source of another size is refused.
  EXPECT_FALSE(d->StretchRect(*small, *d->autoDepthStencil()));
  EXPECT_FALSE(d->StretchRect(*reference, d->backBuffer())) << "depth into colour";
}

TEST(Pipeline, DrawsThatDoNotFitAreRefused) {
  auto d = PlainDevice(8, 8);
  // Four valid strip vertices. The refusals below mostly spoil one thing at a time, so each points
  // at its own check.
  const auto quad = Square(0, 0, 8, 8, 0, 0xFFFF0000);
  d->SetFvf(kScreenFvf);
  EXPECT_FALSE(d->DrawPrimitiveUp(Primitive::TriangleList, 2, Bytes(quad), sizeof(ScreenPoint)))
      << "6 of 4 vertices";
  EXPECT_FALSE(d->DrawPrimitiveUp(Primitive::TriangleStrip, 0, Bytes(quad), sizeof(ScreenPoint)));
  EXPECT_FALSE(d->DrawPrimitiveUp(Primitive::TriangleStrip, 2, Bytes(quad), 8)) << "stride below the layout";
  // Index 4 is the first one past the four vertices.
  const std::vector<std::uint32_t> badIndices{0, 1, 4};
  EXPECT_FALSE(
      d->DrawIndexedPrimitiveUp(Primitive::TriangleList, 1, badIndices, Bytes(quad), sizeof(ScreenPoint)));
  // A position is either still to be transformed or already on screen; asking for both is
  // contradictory.
  d->SetFvf(fvf::kXyz | fvf::kXyzRhw);
  EXPECT_FALSE(d->DrawPrimitiveUp(Primitive::TriangleStrip, 2, Bytes(quad), sizeof(ScreenPoint)));
  EXPECT_EQ(d->backBuffer().At(4, 4), 0xFF000000u) << "a refused draw draws nothing";
  EXPECT_FALSE(d->SetRenderState(RenderState::ZFunc, 99));
  d->EndScene();
  d->SetFvf(kScreenFvf);
  // The same strip, format and stride would be accepted inside a scene; only EndScene makes the
  // difference.
  EXPECT_FALSE(d->DrawPrimitiveUp(Primitive::TriangleStrip, 2, Bytes(quad), sizeof(ScreenPoint)))
      << "outside a scene";
}

TEST(Pipeline, IndexedDrawFromBuffersUsesTheBaseVertex) {
  auto d = PlainDevice(8, 8);
  auto vb = VertexBuffer::Create(6 * sizeof(ScreenPoint));
  // The first two vertices are decoys at the same point. The real square begins at vertex 2.
  const std::vector<ScreenPoint> v{{0, 0},
                                   {0, 0},
                                   {0, 0, 0, 1, 0xFF00FF00},
                                   {8, 0, 0, 1, 0xFF00FF00},
                                   {0, 8, 0, 1, 0xFF00FF00},
                                   {8, 8, 0, 1, 0xFF00FF00}};
  std::memcpy(vb->Lock().data(), v.data(), 6 * sizeof(ScreenPoint));
  auto ib = IndexBuffer::Create(6, false);
  // With base 2 these become 2, 3, 4 and 3, 5, 4, the two halves of the square.
  const std::uint16_t idx[] = {0, 1, 2, 1, 3, 2};
  std::copy(std::begin(idx), std::end(idx), ib->Lock16().begin());
  d->SetFvf(kScreenFvf);
  d->SetStreamSource(vb.get(), 0, sizeof(ScreenPoint));
  d->SetIndices(ib.get());
  ASSERT_TRUE(d->DrawIndexedPrimitive(Primitive::TriangleList, 2, 0, 2));
  // Pixel (7, 7) belongs to the second triangle. If the base were ignored, both triangles would
  // have two corners at (0, 0), collapse and leave it black.
  EXPECT_EQ(d->backBuffer().At(7, 7), 0xFF00FF00u);
  EXPECT_FALSE(d->DrawIndexedPrimitive(Primitive::TriangleList, 3, 0, 2))
      << "index 3 + base 3 is past the buffer";
}

// Indices far apart share the vertex cache by slot: vertices 0 and 65536 land in the
// same slot and must still be told apart.
TEST(Pipeline, WidelySpreadIndicesReadTheirOwnVertices) {
  auto d = PlainDevice(8, 8);
  // The filler vertices all sit at (100, 100), off the 8x8 target, so reading a wrong vertex moves
  // the shape visibly.
  std::vector<ScreenPoint> v(70000, ScreenPoint{100, 100});
  v[0] = {0, 0, 0, 1, 0xFF0000FF};
  v[65536] = {8, 0, 0, 1, 0xFF0000FF};
  v[1] = {0, 8, 0, 1, 0xFF0000FF};
  // One triangle drawn in both windings, so the two vertices sharing a slot are fetched in either
  // order. Taking one for the other would collapse it, and (2, 2) would stay black.
  const std::vector<std::uint32_t> indices{0, 65536, 1, 65536, 0, 1};
  d->SetFvf(kScreenFvf);
  ASSERT_TRUE(d->DrawIndexedPrimitiveUp(Primitive::TriangleList, 2, indices, Bytes(v), sizeof(ScreenPoint)));
  EXPECT_EQ(d->backBuffer().At(2, 2), 0xFF0000FFu);
  EXPECT_EQ(d->backBuffer().At(7, 7), 0xFF000000u);
}

TEST(Pipeline, PresentShowsTheBackBuffer) {
  auto window = platform::Window::Create({});
  ASSERT_TRUE(window);
  // Declared after the window, the surface is destroyed before it.
  auto surface = platform::SoftwareSurface::Create(*window);
  ASSERT_TRUE(surface) << platform::SoftwareSurface::LastError();
  auto d = PlainDevice(640, 480);
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, Square(0, 0, 320, 480, 0, 0xFFFF0000)));
  d->EndScene();
  ASSERT_TRUE(d->Present(*surface));
  std::vector<std::uint8_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(surface->ReadBack(&shown, &w, &h));
  ASSERT_EQ(w, 640);
  // Row 100, column 10, at four bytes a pixel. Red comes first in the bytes read back, which the
  // 255 in byte 0 and the 0 in byte 2 confirm.
  const std::uint8_t* left = &shown[(100 * 640 + 10) * 4];
  const std::uint8_t* right = &shown[(100 * 640 + 600) * 4];
  EXPECT_EQ(left[0], 255);
  EXPECT_EQ(left[2], 0);
  EXPECT_EQ(right[0], 0);
  auto small = PlainDevice(64, 64);
  // Present does not stretch: a 64x64 back buffer against the 640x480 surface is refused.
  EXPECT_FALSE(small->Present(*surface)) << "a back buffer of another size";
}

TEST(Math, ProjectAndUnprojectRoundTrip) {
  const Matrix view = LookAtLH({1, 2, -5}, {0, 0, 0}, {0, 1, 0});
  const Matrix projection = PerspectiveFovLH(0.8f, 4.0f / 3, 1, 50);
  const Viewport vp{0, 0, 640, 480, 0, 1};
  const Vec3 p{0.3f, -0.7f, 2};
  // The default matrix stands in the place of the world transform and has to act as the identity,
  // otherwise the eye's target below would miss the centre.
  const Vec3 s = Vec3Project(p, vp, projection, view, Matrix{});
  EXPECT_GT(s.z, 0);
  EXPECT_LT(s.z, 1);
  const Vec3 back = Vec3Unproject(s, vp, projection, view, Matrix{});
  EXPECT_NEAR(back.x, p.x, 1e-3);
  EXPECT_NEAR(back.y, p.y, 1e-3);
  EXPECT_NEAR(back.z, p.z, 1e-3);
  // The eye's target projects to the viewport's centre; near and far map to depth 0 and 1.
  const Vec3 centre = Vec3Project({0, 0, 0}, vp, projection, view, Matrix{});
  EXPECT_NEAR(centre.x, 320, 1e-3);
  EXPECT_NEAR(centre.y, 240, 1e-3);
  const Matrix ahead = PerspectiveFovLH(1, 1, 2, 10);
  // With near 2 and far 10, depth after the divide is 1.25 * (z - 2) / z, which is 0 at z = 2 and
  // 1.25 * 8 / 10 = 1 at z = 10.
  EXPECT_NEAR(TransformCoord({0, 0, 2}, ahead).z, 0, 1e-6);
  EXPECT_NEAR(TransformCoord({0, 0, 10}, ahead).z, 1, 1e-6);
}

}  // namespace
