// Triangles queued per tile and rasterised on workers: the same bytes for any number
// of threads, and every way of reading or replacing a surface sees the draws queued
// before it.
#include <gtest/gtest.h>

#include <random>

#include "render/d3d9/device/device_fixture.h"

namespace {

using namespace d3d9;
using namespace d3d9::testing_support;

constexpr int kWidth = 300, kHeight = 200;  // not a whole number of tiles

// Every device starts from the same colour, depth 1 and stencil 0, so a difference between two
// runs can only come from the drawing. The scene is left open: callers draw at once and read back
// without ending it.
std::unique_ptr<Device> DeviceWithThreads(int threads) {
  auto d = Device::Create({kWidth, kHeight, Format::A8R8G8B8, Format::D24S8, threads});
  d->Clear(clear::kTarget | clear::kZBuffer | clear::kStencil, 0xFF102030, 1, 0);
  d->BeginScene();
  return d;
}

// The cells are 4 texels wide and alternate between alpha 0xC0 and 0xFF, one on each side of the
// 0xD0 alpha reference in DrawMixedScene. Adding x varies only the blue byte: at size 64 it peaks
// at 0x10 + 63 = 0x4F, with no carry into green.
std::unique_ptr<Texture> Checker(int size) {
  auto t = Texture::Create(size, size, 0, Format::A8R8G8B8);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      t->Level(0).Row(y)[x] =
          ((x / 4 + y / 4) & 1) ? 0xC0E0C080u : 0xFF402010u + static_cast<std::uint32_t>(x);
  // The smaller levels are derived from level 0, so this has to follow the loop that fills it.
  t->GenerateMipLevels();
  return t;
}

// Enough to be handed to the workers in several batches while the rest is queued.
constexpr int kMeshTriangles = 5000;

// A bit of everything the game draws: a lit, textured, depth-tested mesh of many small
// triangles, a blended and alpha-tested textured layer, a stencil pass, big triangles
// crossing many tiles, and lines and points in between.
void DrawMixedScene(Device& d, const Texture& texture) {
  // A fixed seed gives each call the same vertices. The test compares runs with each other, not
  // with stored values, so another standard library's distributions may place the triangles
  // differently without harm.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-3, 3), small(-0.4f, 0.4f), uv(-1, 2);
  // The layout has to match the vertex format set below: position, normal and one texture
  // coordinate pair, eight floats with no padding, as sizeof(MeshVertex) is passed as the stride.
  struct MeshVertex {
    float x, y, z, nx, ny, nz, u, v;
  };
  std::vector<MeshVertex> mesh;
  for (int i = 0; i < kMeshTriangles; ++i) {
    // Centres reach 1.5 in z and corners another 0.4, so z stays within -1.9 to 1.9. Seen from z =
    // -6 that is a distance of 4.1 to 7.9, well inside the 0.5 to 50 clip range.
    const float cx = pos(rng), cy = pos(rng) * 0.75f, cz = pos(rng) * 0.5f;
    for (int k = 0; k < 3; ++k)
      mesh.push_back(
          {cx + small(rng), cy + small(rng), cz + small(rng), small(rng), small(rng), -1, uv(rng), uv(rng)});
  }
  d.SetTransform(TransformKind::View, LookAtLH({0, 0, -6}, {0, 0, 0}, {0, 1, 0}));
  d.SetTransform(TransformKind::Projection, PerspectiveFovLH(0.9f, 1.5f, 0.5f, 50));
  d.SetRenderState(RenderState::Ambient, 0xFF303030);
  // The corners are random, so either winding occurs; culling would drop a good part of the mesh.
  d.SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(Cull::None));
  d.SetRenderState(RenderState::DiffuseMaterialSource, static_cast<std::uint32_t>(MaterialSource::Material));
  Light light;
  light.direction = Normalize({0.3f, -0.5f, 1});
  d.SetLight(0, light);
  d.LightEnable(0, true);
  d.SetTexture(0, &texture);
  for (SamplerState s : {SamplerState::MinFilter, SamplerState::MagFilter, SamplerState::MipFilter})
    d.SetSamplerState(0, s, static_cast<std::uint32_t>(Filter::Linear));
  d.SetFvf(fvf::kXyz | fvf::kNormal | fvf::kTex1);
  // ASSERT_TRUE returns from the function it stands in, which is why this helper returns void. A
  // failure here ends the scene, not the calling test.
  ASSERT_TRUE(d.DrawPrimitiveUp(Primitive::TriangleList, kMeshTriangles, Bytes(mesh), sizeof(MeshVertex)));

  // Screen-space layers: blended, alpha-tested, stencil-counted.
  d.SetRenderState(RenderState::Lighting, 0);
  d.SetRenderState(RenderState::ZEnable, 0);
  d.SetRenderState(RenderState::AlphaBlendEnable, 1);
  d.SetRenderState(RenderState::SrcBlend, static_cast<std::uint32_t>(Blend::SrcAlpha));
  d.SetRenderState(RenderState::DestBlend, static_cast<std::uint32_t>(Blend::InvSrcAlpha));
  d.SetRenderState(RenderState::AlphaTestEnable, 1);
  d.SetRenderState(RenderState::AlphaRef, 0xD0);
  d.SetRenderState(RenderState::AlphaFunc, static_cast<std::uint32_t>(Compare::GreaterEqual));
  d.SetRenderState(RenderState::StencilEnable, 1);
  // The stencil starts at 0 and Direct3D's default reference is 0, so the first layer triangle to
  // get through at a pixel raises it to 1 and later ones are refused there. The picture therefore
  // depends on submission order, which the tiles must keep.
  d.SetRenderState(RenderState::StencilFunc, static_cast<std::uint32_t>(Compare::Equal));
  d.SetRenderState(RenderState::StencilPass, static_cast<std::uint32_t>(StencilOp::IncrementClamp));
  d.SetSamplerState(0, SamplerState::MipFilter, static_cast<std::uint32_t>(Filter::None));
  std::vector<ScreenPoint> layer;
  // Points may lie up to 20 pixels outside the target, so some primitives cross its edges.
  std::uniform_real_distribution<float> sx(-20, kWidth + 20), sy(-20, kHeight + 20);
  // 40 triangles give 120 points, which the later draws reuse in slices: 21 points for a strip of
  // 20 lines, 30 single points, and 12 points for a fan of 10 triangles.
  for (int i = 0; i < 40; ++i)
    for (int k = 0; k < 3; ++k)
      layer.push_back({sx(rng), sy(rng), 0.5f, 1, 0x80FFFFFF | static_cast<std::uint32_t>(rng() & 0xFF00FF),
                       uv(rng), uv(rng)});
  ASSERT_TRUE(DrawScreen(d, Primitive::TriangleList, 40, layer));
  d.SetRenderState(RenderState::StencilEnable, 0);
  d.SetRenderState(RenderState::AlphaTestEnable, 0);
  d.SetTexture(0, nullptr);
  ASSERT_TRUE(
      DrawScreen(d, Primitive::LineStrip, 20, std::vector<ScreenPoint>(layer.begin(), layer.begin() + 21)));
  ASSERT_TRUE(DrawScreen(d, Primitive::PointList, 30,
                         std::vector<ScreenPoint>(layer.begin() + 30, layer.begin() + 60)));
  d.SetTexture(0, &texture);
  ASSERT_TRUE(DrawScreen(d, Primitive::TriangleFan, 10,
                         std::vector<ScreenPoint>(layer.begin() + 60, layer.begin() + 72)));
}

// The first pass, with 0 threads, stores its pixels as the reference; each later count draws the
// same scene on a fresh device and must match it exactly.
TEST(TileQueue, SameBytesWhateverTheNumberOfThreads) {
  const auto texture = Checker(64);
  std::vector<std::uint32_t> colour, depth;
  for (int threads : {0, 1, 2, 3, 8}) {
    auto d = DeviceWithThreads(threads);
    DrawMixedScene(*d, *texture);
    const auto c = d->backBuffer().pixels();
    // A depth pixel holds the stencil in its low 8 bits, so comparing whole values checks the
    // stencil counts as well.
    const auto z = d->autoDepthStencil()->pixels();
    if (colour.empty()) {
      colour.assign(c.begin(), c.end());
      depth.assign(z.begin(), z.end());
      // Guards against blank targets that would match trivially: more than 300 * 200 / 4 = 15000
      // pixels must differ from the clear colour.
      EXPECT_GT(CountIf(d->backBuffer(), [](std::uint32_t p) { return p != 0xFF102030; }),
                kWidth * kHeight / 4)
          << "the scene covers much of the target";
      continue;
    }
    EXPECT_TRUE(std::equal(c.begin(), c.end(), colour.begin()))
        << "colour differs with " << threads << " threads";
    EXPECT_TRUE(std::equal(z.begin(), z.end(), depth.begin()))
        << "depth differs with " << threads << " threads";
  }
}

// Corners in triangle strip order, one pixel beyond each edge (-1 to 301 across), so that no
// border pixel depends on the edge rules.
std::vector<ScreenPoint> FullQuad(std::uint32_t colour) {
  return {{-1, -1, 0.5f, 1, colour, 0, 0},
          {kWidth + 1.0f, -1, 0.5f, 1, colour, 1, 0},
          {-1, kHeight + 1.0f, 0.5f, 1, colour, 0, 1},
          {kWidth + 1.0f, kHeight + 1.0f, 0.5f, 1, colour, 1, 1}};
}

// Each way the caller can get at pixels waits for the triangles queued on them.
TEST(TileQueue, ReadsAndWritesSeeTheDrawsQueuedBefore) {
  // One device serves the whole test, and state set in one step carries over to the next. No step
  // ends the scene, so each read, copy, clear or texture write has to bring the queued draws in by
  // itself.
  auto d = DeviceWithThreads(2);
  d->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(Cull::None));
  d->SetRenderState(RenderState::Lighting, 0);
  // The stage passes the vertex colour through unchanged, so the expected pixel is exactly the
  // colour given to FullQuad.
  d->SetTextureStageState(0, StageState::ColourOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
  d->SetTextureStageState(0, StageState::ColourArg1, static_cast<std::uint32_t>(TextureArg::Diffuse));
  d->SetTextureStageState(0, StageState::AlphaArg1, static_cast<std::uint32_t>(TextureArg::Diffuse));

  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, FullQuad(0xFFFF0000)));
  EXPECT_EQ(d->backBuffer().At(150, 100), 0xFFFF0000u) << "a read of the target";
  // The shift drops the stencil byte and leaves the 24-bit depth.
  EXPECT_EQ(d->autoDepthStencil()->At(150, 100) >> 8, QuantizeDepth(0.5f)) << "a read of the depth";

  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, FullQuad(0xFF00FF00)));
  auto copy = d->CreateDepthStencilSurface(kWidth, kHeight);
  ASSERT_TRUE(d->StretchRect(*d->autoDepthStencil(), *copy));
  EXPECT_EQ(copy->At(10, 10) >> 8, QuantizeDepth(0.5f)) << "a copy of the depth";
  // Only the colour is cleared. If the clear overtook the queued green quad, the pixel read next
  // would be green instead of blue.
  ASSERT_TRUE(d->Clear(clear::kTarget, 0xFF0000FF, 1, 0));
  EXPECT_EQ(d->backBuffer().At(5, 5), 0xFF0000FFu) << "a clear comes after the quad, not before";

  // A texture changed between two draws: the first keeps the old texels.
  auto texture = Texture::Create(1, 1, 1, Format::A8R8G8B8);
  texture->Level(0).Row(0)[0] = 0xFFFFFF00;
  d->SetTexture(0, texture.get());
  d->SetTextureStageState(0, StageState::ColourArg1, static_cast<std::uint32_t>(TextureArg::Texture));
  // The viewport limits this quad to x 0 to 149 and the next to 150 to 299, so both results stay
  // visible side by side.
  ASSERT_TRUE(d->SetViewport({0, 0, kWidth / 2, kHeight, 0, 1}));
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, FullQuad(0xFFFFFFFF)));
  // The left quad may still be queued here. It has to be rasterised with the yellow texel before
  // this write lands, or x = 10 would read cyan.
  texture->Level(0).Row(0)[0] = 0xFF00FFFF;
  ASSERT_TRUE(d->SetViewport({kWidth / 2, 0, kWidth / 2, kHeight, 0, 1}));
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, FullQuad(0xFFFFFFFF)));
  EXPECT_EQ(d->backBuffer().At(10, 10), 0xFFFFFF00u);
  EXPECT_EQ(d->backBuffer().At(kWidth - 10, 10), 0xFF00FFFFu);

  // Rendering into a texture, then drawing with it.
  auto target = Texture::Create(kWidth, kHeight, 1, Format::A8R8G8B8);
  ASSERT_TRUE(d->SetRenderTarget(&target->Level(0)));
  // The stage goes back to the plain vertex colour while the texture is the target; the texture is
  // bound for sampling only after the back buffer is the target again.
  d->SetTexture(0, nullptr);
  d->SetTextureStageState(0, StageState::ColourArg1, static_cast<std::uint32_t>(TextureArg::Diffuse));
  ASSERT_TRUE(d->SetDepthStencilSurface(nullptr));
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, FullQuad(0xFF804020)));
  ASSERT_TRUE(d->SetRenderTarget(&d->backBuffer()));
  d->SetTexture(0, target.get());
  d->SetTextureStageState(0, StageState::ColourArg1, static_cast<std::uint32_t>(TextureArg::Texture));
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, FullQuad(0xFFFFFFFF)));
  EXPECT_EQ(d->backBuffer().At(200, 150), 0xFF804020u) << "the texture holds what was rendered into it";

  // A target destroyed with triangles queued on it (the sanitizers watch the writes).
  auto doomed = d->CreateRenderTarget(kWidth, kHeight, Format::A8R8G8B8);
  ASSERT_TRUE(d->SetRenderTarget(doomed.get()));
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, FullQuad(0xFFFFFFFF)));
  // The device is moved off the surface before it is freed, so what remains to settle is the quad
  // queued on it. The draw after the reset gives the workers more to do once the memory is gone.
  ASSERT_TRUE(d->SetRenderTarget(&d->backBuffer()));
  doomed.reset();
  ASSERT_TRUE(DrawScreen(*d, Primitive::TriangleStrip, 2, FullQuad(0xFFFFFFFF)));
}

}  // namespace
