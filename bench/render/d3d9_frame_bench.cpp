// A frame like the demo's farm yard at 640 x 480 on the software device, and the same
// content drawn by a plain fixed-function GL program, so the two can be read side by
// side in one run: the painted background, the copy of the background's depth, two
// skinned, lit, textured characters of 2,000 triangles, 100 glyphs of interface text,
// and the finished picture read back. Plus 20,000 lit, textured triangles through
// both. Run it with SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 to meet llvmpipe with
// two threads of its own; the device benches take their worker threads as argument.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/gl_context.h"
#include "platform/window.h"
#include "render/d3d9/device/device.h"
#include "render/d3d9/device/math.h"

namespace {

using namespace d3d9;

// Draws one synthetic scene through two renderers and reports their speed. Content builds the
// pictures, meshes, depth and glyphs once, in plain memory; DeviceYard and GlYard each upload them
// in their own form, and their Frame methods animate the shared characters, lay down the depth,
// then draw background, characters and text in that order before reading the picture back. A
// second pair of benchmarks sends the same scattered triangles through both. Setup stays outside
// the timed loops, while skinning and readback are inside the frame loops.
constexpr int kWidth = 640, kHeight = 480;

struct MeshVertex {
  float x, y, z, nx, ny, nz, u0, v0, u1, v1;  // the driver's mesh layout
};
// Two texture pairs follow position and normal, ten floats or 40 bytes in all. The second pair is
// filled with zeros here but still counts towards the stride.
constexpr std::uint32_t kMeshFvf = fvf::kXyz | fvf::kNormal | fvf::kTex2;

// The field order is the one the vertex format demands: position with rhw, then colour, then
// texture coordinates.
struct GlyphVertex {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
constexpr std::uint32_t kGlyphFvf = fvf::kXyzRhw | fvf::kDiffuse | fvf::kTex1;

// A picture as A8R8G8B8 rows and its box-filtered mip chain.
struct Picture {
  int width, height;
  std::vector<std::vector<std::uint32_t>> levels;
};

// Calls texel(x, y) for each pixel of the top level and expects a packed A8R8G8B8 value. With mips
// false the picture keeps that single level.
Picture MakePicture(int width, int height, bool mips, auto&& texel) {
  Picture p{width, height, {}};
  std::vector<std::uint32_t> top(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) top[static_cast<std::size_t>(y) * width + x] = texel(x, y);
  p.levels.push_back(std::move(top));
  // Each pass halves both sides, never below 1, until the level is 1 x 1: a 256 x 256 picture ends
  // up with nine levels.
  for (int w = width, h = height; mips && (w > 1 || h > 1);) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    // This reference points into the levels vector and dies when push_back reallocates it, so the
    // new level is appended only after the last read.
    const auto& src = p.levels.back();
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(nw) * nh);
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x) {
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          // Starting at 2 rounds to nearest: 1, 1, 2, 2 gives (2 + 6) / 4 = 2. Four times 255
          // gives 1022 / 4 = 255, so no channel spills into the next.
          std::uint32_t sum = 2;
          for (int k = 0; k < 4; ++k) {
            // The two bits of k pick a texel of the 2 x 2 block. The clamp repeats the last row or
            // column once a side has shrunk to 1.
            const int sx = std::min(2 * x + (k & 1), w - 1), sy = std::min(2 * y + (k >> 1), h - 1);
            sum += (src[static_cast<std::size_t>(sy) * w + sx] >> shift) & 0xFF;
          }
          out |= (sum / 4) << shift;
        }
        dst[static_cast<std::size_t>(y) * nw + x] = out;
      }
    p.levels.push_back(std::move(dst));
    w = nw;
    h = nh;
  }
  return p;
}

// A character-sized body: a lathed profile of rings around a vertical axis, its two
// halves bending at the middle like a walking hip (two bones, blended near the joint).
struct Character {
  std::vector<MeshVertex> bind;
  std::vector<float> weight;  // of the upper bone
  std::vector<std::uint32_t> indices;
  std::vector<MeshVertex> skinned;
};

// Builds 26 rings of 40 vertices from the feet at y 0 to the top at y 1.8. Neighbouring rings
// share vertices, so 1,040 vertices serve all the triangles.
Character MakeCharacter() {
  Character c;
  constexpr int kRings = 26, kSides = 40;  // 25 x 40 x 2 = 2,000 triangles
  for (int r = 0; r < kRings; ++r) {
    const float t = static_cast<float>(r) / (kRings - 1);
    const float y = t * 1.8f;
    const float radius = 0.18f + 0.08f * std::sin(t * 9.0f) + (t > 0.85f ? 0.05f : 0);
    for (int s = 0; s < kSides; ++s) {
      const float a = static_cast<float>(s) / kSides * 6.2831853f;
      // The normal points straight out from the axis and ignores the slope of the profile, so its
      // y is 0 in the bind pose.
      const float nx = std::cos(a), nz = std::sin(a);
      c.bind.push_back({radius * nx, y, radius * nz, nx, 0, nz, static_cast<float>(s) / kSides, t, 0, 0});
      // The weight is 0 up to t 0.4 and 1 from t 0.6, with a ramp between: t 0.5 gives 0.5.
      c.weight.push_back(std::clamp((t - 0.4f) * 5, 0.0f, 1.0f));
    }
  }
  for (int r = 0; r + 1 < kRings; ++r)
    for (int s = 0; s < kSides; ++s) {
      // The modulo closes the ring: at r 0, s 39 the corner a is 39 and b is 0, with d 79 and e 40
      // above them.
      const auto a = static_cast<std::uint32_t>(r * kSides + s),
                 b = static_cast<std::uint32_t>(r * kSides + (s + 1) % kSides);
      const std::uint32_t d = a + kSides, e = b + kSides;
      // Both triangles of a face wind the same way, clockwise seen from outside, which the
      // device's culling mode relies on.
      c.indices.insert(c.indices.end(), {a, d, b, b, d, e});
    }
  // Copying the bind pose sizes the output and supplies the texture coordinates, which Skin never
  // writes.
  c.skinned = c.bind;
  return c;
}

// The per-frame CPU skinning both renderers pay for alike.
void Skin(Character& c, float angle) {
  // Rotates about the x axis, starting from the bind pose on each call, so rounding errors do not
  // build up over thousands of frames.
  const float cs = std::cos(angle), sn = std::sin(angle);
  for (std::size_t i = 0; i < c.bind.size(); ++i) {
    const MeshVertex& v = c.bind[i];
    const float w = c.weight[i];
    // The upper bone turns about the hip at y 0.8.
    const float y = v.y - 0.8f;
    // At angle 0.4 a vertex at y 1.8, z 0 is 1 above the hip and moves to y 0.921 + 0.8 = 1.721, z
    // 0.389. The x coordinate is unchanged by this rotation.
    const float rx = v.x, ry = y * cs - v.z * sn + 0.8f, rz = y * sn + v.z * cs;
    // Normals are directions, so they turn without the hip offset.
    const float nry = v.ny * cs - v.nz * sn, nrz = v.ny * sn + v.nz * cs;
    MeshVertex& o = c.skinned[i];
    // Blends linearly between the resting and the turned position: weight 0 keeps the vertex
    // still, weight 1 moves it fully with the upper bone.
    o.x = v.x + (rx - v.x) * w;
    o.y = v.y + (ry - v.y) * w;
    o.z = v.z + (rz - v.z) * w;
    o.nx = v.nx;
    o.ny = v.ny + (nry - v.ny) * w;
    o.nz = v.nz + (nrz - v.nz) * w;
  }
}

// Everything a yard frame draws, built once.
struct YardContent {
  Picture background, skin, font;
  std::vector<float> depth;  // one per pixel, rows top first
  Character hero, farmer;
  std::vector<GlyphVertex> glyphs;
  Matrix view, projection, heroWorld, farmerWorld;
  float time = 0;

  YardContent() {
    // Larger than the screen and without mips. Each channel is kept within 8 bits before it is
    // combined: red climbs to 1023 * 255 / 1024 = 254, green and blue are masked.
    background = MakePicture(1024, 512, false, [](int x, int y) {
      return 0xFF000000u | static_cast<std::uint32_t>((x * 255 / 1024) << 16) |
             static_cast<std::uint32_t>(((y * 7 + x * 3) & 0xFF) << 8) |
             static_cast<std::uint32_t>((x ^ y) & 0xFF);
    });
    // The dark squares add up to 0x1F to a blue of 0x20, reaching 0x3F at most, so the sum never
    // carries into green.
    skin = MakePicture(256, 256, true, [](int x, int y) {
      return ((x / 16 + y / 16) & 1) ? 0xFFD0A070u : 0xFF503020u + static_cast<std::uint32_t>(x & 0x1F);
    });
    font = MakePicture(128, 128, false, [](int x, int y) {
      // 8 x 10 cells with a glyph-like blot in each.
      const int cx = x % 8, cy = y % 10;
      // Blot and gap are both white and differ only in alpha, so the text colour comes wholly from
      // the vertex or the current colour.
      return (cx > 0 && cx < 7 && cy > 1 && cy < 9 && ((cx + cy + x / 8) % 3 != 0)) ? 0xFFFFFFFFu
                                                                                    : 0x00FFFFFFu;
    });
    // A wall over the right third, nearer than the characters' feet; the rest far away.
    depth.resize(static_cast<std::size_t>(kWidth) * kHeight);
    // Left of the wall the depth falls slowly down the screen, from 0.999 in the top row to about
    // 0.951 in row 479.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        depth[static_cast<std::size_t>(y) * kWidth + x] = x > 420 ? 0.955f : 0.999f - 0.0001f * y;
    hero = MakeCharacter();
    farmer = MakeCharacter();
    view = LookAtLH({0, 1.2f, -5}, {0, 0.9f, 0}, {0, 1, 0});
    projection = PerspectiveFovLH(0.8f, 4.0f / 3, 0.5f, 50);
    heroWorld = Translation(-0.6f, 0, 0);
    farmerWorld = Translation(0.9f, 0, 0.6f);
    // 100 glyphs along five lines of interface text.
    for (int i = 0; i < 100; ++i) {
      const float x = 40.0f + static_cast<float>((i % 20) * 9),
                  y = 380.0f + static_cast<float>((i / 20) * 14);
      // Picks a cell among 16 columns and 12 rows of the font page. Glyph 25 takes column 175 % 16
      // = 15 and row 75 % 12 = 3, so u is 120 / 128 and v is 30 / 128.
      const float u = static_cast<float>((i * 7) % 16) * 8 / 128,
                  v = static_cast<float>((i * 3) % 12) * 10 / 128;
      const float du = 8.0f / 128, dv = 10.0f / 128;
      const std::uint32_t c = 0xFFFFE080;
      // The quad spans exactly 8 x 10 pixels around Direct3D 9's whole-numbered pixel centres, so
      // one texel maps to one pixel.
      const GlyphVertex q[4] = {{x - 0.5f, y - 0.5f, 0, 1, c, u, v},
                                {x + 7.5f, y - 0.5f, 0, 1, c, u + du, v},
                                {x - 0.5f, y + 9.5f, 0, 1, c, u, v + dv},
                                {x + 7.5f, y + 9.5f, 0, 1, c, u + du, v + dv}};
      // The quads are unindexed, so two corners are repeated and each glyph costs six vertices,
      // 600 in total.
      glyphs.insert(glyphs.end(), {q[0], q[1], q[2], q[1], q[3], q[2]});
    }
  }

  void Animate() {
    // Time advances by a fixed step per call and not by the clock, so a slow renderer gets the
    // same poses per frame as a fast one. Because the content is shared, a later benchmark carries
    // on from the pose where the last one stopped.
    time += 0.05f;
    Skin(hero, 0.4f * std::sin(time));
    Skin(farmer, 0.3f * std::cos(time));
  }
};

YardContent& Content() {
  // Built on the first call and kept until the process ends. The benchmarks make that first call
  // during setup, so the cost stays out of their timings.
  static YardContent content;
  return content;
}

std::unique_ptr<Texture> ToTexture(const Picture& p) {
  // Asking for exactly the picture's level count keeps the loop below within p.levels.
  auto t = Texture::Create(p.width, p.height, static_cast<int>(p.levels.size()), Format::A8R8G8B8);
  for (int i = 0; i < t->levelCount(); ++i) {
    auto pixels = t->Level(i).pixels();
    // A whole level is copied in one go, which relies on the surface storing its rows without
    // padding.
    std::copy(p.levels[static_cast<std::size_t>(i)].begin(), p.levels[static_cast<std::size_t>(i)].end(),
              pixels.begin());
  }
  return t;
}

template <typename T>
std::span<const std::byte> Bytes(const std::vector<T>& v) {
  // This is a view and not a copy: the vector must outlive it and must not be resized while it is
  // in use.
  return std::as_bytes(std::span<const T>(v));
}

// Resident memory of this process, from the kernel's own count.
double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The kernel gives the figure in kB: "VmRSS: 204800 kB" returns 200. The number parser skips the
  // leading blanks and stops at the unit. If the file or the line is absent the result is 0.
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return 0;
}

// ---- the software device ----

struct DeviceYard {
  // Members are destroyed in reverse order, so the textures and the reference go while the device
  // still exists.
  std::unique_ptr<Device> device;
  std::unique_ptr<Texture> background, skin, font;
  std::unique_ptr<Surface> reference;
  std::vector<std::uint8_t> frame;

  explicit DeviceYard(int threads) {
    YardContent& c = Content();
    device = Device::Create({kWidth, kHeight, Format::A8R8G8B8, Format::D24S8, threads});
    background = ToTexture(c.background);
    skin = ToTexture(c.skin);
    font = ToTexture(c.font);
    // The depth reference, written once the way the driver writes it: rows of points.
    reference = device->CreateDepthStencilSurface(kWidth, kHeight);
    Device& d = *device;
    d.SetDepthStencilSurface(reference.get());
    // The reference starts at 1, the farthest depth, so points at 0.999 or nearer can pass a
    // less-or-equal test.
    d.Clear(clear::kTarget | clear::kZBuffer, 0, 1, 0);
    d.BeginScene();
    d.SetRenderState(RenderState::Lighting, 0);
    d.SetRenderState(RenderState::LastPixel, 0);
    d.SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(Cull::None));
    d.SetFvf(fvf::kXyzRhw);
    struct DepthPoint {
      float x, y, z, rhw;
    };
    std::vector<DepthPoint> row(kWidth);
    for (int y = 0; y < kHeight; ++y) {
      // Whole coordinates are pixel centres, so each point fills one pixel. One draw covers one
      // row, 480 draws in all.
      for (int x = 0; x < kWidth; ++x)
        row[static_cast<std::size_t>(x)] = {static_cast<float>(x), static_cast<float>(y),
                                            c.depth[static_cast<std::size_t>(y) * kWidth + x], 1};
      d.DrawPrimitiveUp(Primitive::PointList, kWidth, Bytes(row), sizeof(DepthPoint));
    }
    d.EndScene();
    // Gives the device its own depth buffer back, so frames draw there and the reference stays
    // intact as the source of each frame's copy.
    d.SetDepthStencilSurface(d.autoDepthStencil());
    // Frame never sets this state, so it has to be restored here. The other states changed above
    // are set again by each frame.
    d.SetRenderState(RenderState::LastPixel, 1);
  }

  void DrawCharacter(const Character& ch, const Matrix& world) {
    // View and projection must already be set, since only the world matrix changes between
    // characters. The vertices are the skinned ones, so Animate has to run first.
    Device& d = *device;
    d.SetTransform(TransformKind::World, world);
    d.DrawIndexedPrimitiveUp(Primitive::TriangleList, static_cast<int>(ch.indices.size() / 3), ch.indices,
                             Bytes(ch.skinned), sizeof(MeshVertex));
  }

  void Frame() {
    YardContent& c = Content();
    Device& d = *device;
    c.Animate();
    // Direct3D 9 allows a depth surface to be copied only outside a scene, so this comes before
    // BeginScene.
    d.StretchRect(*reference, *d.autoDepthStencil());
    // The depth flag is left out on purpose: clearing depth here would wipe the copy just made.
    d.Clear(clear::kTarget | clear::kStencil, 0xFF000000, 1, 0);
    d.BeginScene();
    // The previous frame ended with the text's states, so each part below sets again what it
    // depends on.
    auto stage = [&](StageState s, auto v) { d.SetTextureStageState(0, s, static_cast<std::uint32_t>(v)); };
    auto sampler = [&](SamplerState s, Filter f) { d.SetSamplerState(0, s, static_cast<std::uint32_t>(f)); };
    auto rs = [&](RenderState s, auto v) { d.SetRenderState(s, static_cast<std::uint32_t>(v)); };
    // The painted background: a pre-transformed quad, texture x diffuse, no depth.
    rs(RenderState::Lighting, 0);
    rs(RenderState::ZEnable, 0);
    rs(RenderState::ZWriteEnable, 0);
    rs(RenderState::AlphaBlendEnable, 0);
    rs(RenderState::CullMode, Cull::None);
    // The quad has no vertex colour, which Direct3D 9 treats as white, so the product is the plain
    // texture.
    stage(StageState::ColourOp, TextureOp::Modulate);
    stage(StageState::ColourArg1, TextureArg::Texture);
    stage(StageState::ColourArg2, TextureArg::Diffuse);
    stage(StageState::AlphaOp, TextureOp::Disable);
    sampler(SamplerState::MinFilter, Filter::Linear);
    sampler(SamplerState::MagFilter, Filter::Linear);
    sampler(SamplerState::MipFilter, Filter::None);
    d.SetTexture(0, background.get());
    struct Screen {
      float x, y, z, rhw, u, v;
    };
    const std::vector<Screen> quad{{-0.5f, -0.5f, 0, 1, 0, 0},
                                   {kWidth - 0.5f, -0.5f, 0, 1, 1, 0},
                                   {-0.5f, kHeight - 0.5f, 0, 1, 0, 1},
                                   {kWidth - 0.5f, kHeight - 0.5f, 0, 1, 1, 1}};
    d.SetFvf(fvf::kXyzRhw | fvf::kTex1);
    d.DrawPrimitiveUp(Primitive::TriangleStrip, 2, Bytes(quad), sizeof(Screen));

    // The characters: lit, textured, depth-tested against the copied reference.
    rs(RenderState::Lighting, 1);
    // Depth testing and writing come back on for the characters, so they are hidden by nearer
    // reference depths and by each other.
    rs(RenderState::ZEnable, 1);
    rs(RenderState::ZWriteEnable, 1);
    rs(RenderState::CullMode, Cull::CounterClockwise);
    // 0x40 is 64 of 255, about a quarter. The GL frame passes the same fraction to its light
    // model.
    rs(RenderState::Ambient, 0xFF404040);
    rs(RenderState::DiffuseMaterialSource, MaterialSource::Material);
    Material m;
    m.diffuse = {1, 1, 1, 1};
    m.ambient = {1, 1, 1, 1};
    d.SetMaterial(m);
    Light light;
    light.type = LightType::Directional;
    light.direction = Normalize({0.4f, -0.6f, 1});
    d.SetLight(0, light);
    d.LightEnable(0, true);
    d.SetTransform(TransformKind::View, c.view);
    d.SetTransform(TransformKind::Projection, c.projection);
    stage(StageState::AlphaOp, TextureOp::SelectArg1);
    stage(StageState::AlphaArg1, TextureArg::Texture);
    // Of the three pictures only the skin has a mip chain, so the other two draws turn this filter
    // off.
    sampler(SamplerState::MipFilter, Filter::Point);
    d.SetTexture(0, skin.get());
    d.SetFvf(kMeshFvf);
    DrawCharacter(c.hero, c.heroWorld);
    DrawCharacter(c.farmer, c.farmerWorld);

    // The interface text: blended glyphs from the font page.
    rs(RenderState::Lighting, 0);
    rs(RenderState::ZEnable, 0);
    rs(RenderState::ZWriteEnable, 0);
    rs(RenderState::CullMode, Cull::None);
    // Blending mixes with what is already in the target, so the text has to come last.
    rs(RenderState::AlphaBlendEnable, 1);
    rs(RenderState::SrcBlend, Blend::SrcAlpha);
    rs(RenderState::DestBlend, Blend::InvSrcAlpha);
    stage(StageState::ColourArg2, TextureArg::Diffuse);
    // Vertex alpha is 0xFF, so the product is the font's own alpha: 0 leaves the picture alone,
    // 255 replaces it. The colour stage still multiplies, and white texels pass the vertex colour
    // through.
    stage(StageState::AlphaOp, TextureOp::Modulate);
    stage(StageState::AlphaArg2, TextureArg::Diffuse);
    // Glyph texels line up with pixels, so point sampling reproduces them without blur.
    sampler(SamplerState::MinFilter, Filter::Point);
    sampler(SamplerState::MagFilter, Filter::Point);
    sampler(SamplerState::MipFilter, Filter::None);
    d.SetTexture(0, font.get());
    d.SetFvf(kGlyphFvf);
    d.DrawPrimitiveUp(Primitive::TriangleList, static_cast<int>(c.glyphs.size() / 3), Bytes(c.glyphs),
                      sizeof(GlyphVertex));
    d.EndScene();
    d.ReadBackBuffer(&frame);  // what Present hands the window
  }
};

// 20,000 triangles of a character's size scattered over the screen, as the device
// bench draws them.
std::vector<MeshVertex> ScatteredTriangles() {
  // The same seed and order of draws on each call hand both renderers identical geometry.
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> pos(-3, 3), small(-0.08f, 0.08f);
  std::vector<MeshVertex> v;
  for (int i = 0; i < 20000; ++i) {
    const float cx = pos(rng), cy = pos(rng) * 0.75f, cz = pos(rng) * 0.3f;
    for (int k = 0; k < 3; ++k)
      v.push_back({cx + small(rng), cy + small(rng), cz, 0, 0, -1, small(rng) * 5, small(rng) * 5, 0, 0});
  }
  return v;
}
// Both triangle benchmarks use these two matrices, so they see the scene from the same camera.
const Matrix kTriangleView = LookAtLH({0, 0, -6}, {0, 0, 0}, {0, 1, 0});
const Matrix kTriangleProjection = PerspectiveFovLH(0.9f, 4.0f / 3, 0.5f, 50);

// resident_MB is the whole bench process after the frames (the content's pictures and
// meshes included, no GL loaded yet); device_MB the device's surfaces and textures.
void DeviceYardFrame(benchmark::State& state) {
  DeviceYard yard(static_cast<int>(state.range(0)));
  for (auto _ : state) yard.Frame();
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["resident_MB"] = ResidentMegabytes();
  // Worked out from dimensions at 4 bytes a pixel, not measured. The three surfaces come to about
  // 3.5 MB and the textures add about 2.4, giving roughly 5.9.
  double bytes = 3.0 * kWidth * kHeight * 4;  // back buffer, depth, depth reference
  for (const Texture* t : {yard.background.get(), yard.skin.get(), yard.font.get()})
    for (int i = 0; i < t->levelCount(); ++i) bytes += 4.0 * t->Level(i).width() * t->Level(i).height();
  state.counters["device_MB"] = bytes / (1 << 20);
}
BENCHMARK(DeviceYardFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void DeviceTriangles(benchmark::State& state) {
  auto d =
      Device::Create({kWidth, kHeight, Format::A8R8G8B8, Format::D24S8, static_cast<int>(state.range(0))});
  auto skin = ToTexture(Content().skin);
  d->SetTransform(TransformKind::View, kTriangleView);
  d->SetTransform(TransformKind::Projection, kTriangleProjection);
  d->SetRenderState(RenderState::Ambient, 0xFF303030);
  d->SetRenderState(RenderState::DiffuseMaterialSource, static_cast<std::uint32_t>(MaterialSource::Material));
  Light light;
  light.direction = Normalize({0.3f, -0.5f, 1});
  d->SetLight(0, light);
  d->LightEnable(0, true);
  d->SetTexture(0, skin.get());
  for (SamplerState s : {SamplerState::MinFilter, SamplerState::MagFilter})
    d->SetSamplerState(0, s, static_cast<std::uint32_t>(Filter::Linear));
  d->SetSamplerState(0, SamplerState::MipFilter, static_cast<std::uint32_t>(Filter::Point));
  d->SetFvf(kMeshFvf);
  const std::vector<MeshVertex> v = ScatteredTriangles();
  for (auto _ : state) {
    // Depth is cleared each time so that every iteration tests its triangles against an empty
    // buffer.
    d->Clear(clear::kTarget | clear::kZBuffer | clear::kStencil, 0xFF000000, 1, 0);
    d->BeginScene();
    d->DrawPrimitiveUp(Primitive::TriangleList, static_cast<int>(v.size() / 3), Bytes(v), sizeof(MeshVertex));
    d->EndScene();
    benchmark::DoNotOptimize(d->backBuffer().pixels().data());
  }
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 20000, benchmark::Counter::kIsRate);
}
BENCHMARK(DeviceTriangles)->Arg(0)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- the same through Mesa's fixed-function GL ----

struct GlWindow {
  std::unique_ptr<platform::Window> window;
  // Declared after the window so that it is destroyed before the window it belongs to.
  std::unique_ptr<platform::GlContext> context;
  bool Open() {
    platform::WindowConfig config;
    // Each step needs the one before: the window is prepared for GL before a context is created on
    // it. The first failure returns false, and the benchmarks then skip.
    window = platform::Window::Create(config);
    if (!window || !platform::GlContext::PrepareWindow(*window, platform::GlRequest{})) return false;
    context = platform::GlContext::Create(*window);
    return context && context->MakeCurrent();
  }
};

GLuint GlTexture(const Picture& p, GLint minFilter, GLint magFilter) {
  // Needs a current context. The texture is left bound, and the caller deletes the returned name.
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // On a little-endian machine an A8R8G8B8 word lies in memory as blue, green, red, alpha, which
  // is what GL_BGRA bytes describe. Shifting the size by the level matches the halving in
  // MakePicture.
  for (std::size_t i = 0; i < p.levels.size(); ++i)
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, std::max(1, p.width >> i),
                 std::max(1, p.height >> i), 0, GL_BGRA, GL_UNSIGNED_BYTE, p.levels[i].data());
  // Ends the chain at the last uploaded level, without which GL expects more levels and may treat
  // a mipmapped texture as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(p.levels.size() - 1));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  return t;
}

// Our left-handed projection to depth 0..1, turned into GL's -1..1.
void LoadProjection(const Matrix& p) {
  Matrix toGl;
  // With row vectors these two entries make z' = 2z - w, so a depth of 0 becomes -1, 0.5 becomes 0
  // and 1 stays 1. The other entries rely on a default Matrix being the identity.
  toGl.m[2][2] = 2;
  toGl.m[3][2] = -1;
  const Matrix m = Multiply(p, toGl);
  glMatrixMode(GL_PROJECTION);
  // Row-vector matrices stored by rows have the same memory layout as GL's column-vector matrices
  // stored by columns, so no transpose is needed.
  glLoadMatrixf(&m.m[0][0]);
  // Leaves the modelview matrix selected, which GlLight and the mesh draws count on.
  glMatrixMode(GL_MODELVIEW);
}

void GlLight(const Matrix& view, Vec3 direction, float ambient) {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  // GL transforms a light's position by the modelview matrix current at the glLightfv call.
  // Loading the view alone keeps the direction in world space.
  glLoadMatrixf(&view.m[0][0]);
  const Vec3 d = Normalize(direction);
  // GL wants the vector towards the light and the scene stores the way the light travels, hence
  // the signs. The final 0 makes it directional.
  const GLfloat towards[4] = {-d.x, -d.y, -d.z, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, towards);
  const GLfloat a[4] = {ambient, ambient, ambient, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, a);
  const GLfloat white[4] = {1, 1, 1, 1};
  // GL's default material is grey, so white is set to match the device's material.
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
}

void GlMesh(const std::vector<MeshVertex>& v) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // GL keeps these addresses and reads the vertices at draw time. The vector must be non-empty and
  // stay unmoved until the draw is done. The stride steps over the second texture pair.
  glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), &v[0].x);
  glNormalPointer(GL_FLOAT, sizeof(MeshVertex), &v[0].nx);
  glTexCoordPointer(2, GL_FLOAT, sizeof(MeshVertex), &v[0].u0);
}

struct GlYard {
  GlWindow gl;
  GLuint background = 0, skin = 0, font = 0;
  std::vector<float> depthRows;  // bottom row first, as glDrawPixels reads
  std::vector<std::uint8_t> frame;

  bool Open() {
    if (!gl.Open()) return false;
    YardContent& c = Content();
    background = GlTexture(c.background, GL_LINEAR, GL_LINEAR);
    skin = GlTexture(c.skin, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR);
    font = GlTexture(c.font, GL_NEAREST, GL_NEAREST);
    depthRows.resize(c.depth.size());
    // Turns the picture upside down: row 0 here is row 479 of the content.
    for (int y = 0; y < kHeight; ++y)
      std::copy_n(&c.depth[static_cast<std::size_t>(kHeight - 1 - y) * kWidth], kWidth,
                  &depthRows[static_cast<std::size_t>(y) * kWidth]);
    // glReadPixels writes 640 * 480 * 4 bytes without knowing the buffer's size, so it must be
    // allocated in full beforehand.
    frame.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
    return true;
  }

  void Frame() {
    YardContent& c = Content();
    c.Animate();
    glViewport(0, 0, kWidth, kHeight);
    // Depth is not cleared because the copy below overwrites all of it.
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The background's depth, copied in every frame.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    // GL writes depth only while the depth test is enabled, so the test is switched on and told to
    // pass everything.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    // Drawing depth pixels also produces colour from the raster colour, which the mask keeps out
    // of the picture.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glRasterPos2i(0, 0);
    glDrawPixels(kWidth, kHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depthRows.data());
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    // The painted background.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Swapping bottom and top puts the origin at the top left, as in the device's screen
    // coordinates. GL's pixel centres lie at halves, so the corners need no shift. The modelview
    // matrix is still the identity from the depth step.
    glOrtho(0, kWidth, kHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, background);
    // The last frame left the text colour current, and it would tint the background.
    glColor4ub(255, 255, 255, 255);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(kWidth, 0);
    glTexCoord2f(0, 1);
    glVertex2f(0, kHeight);
    glTexCoord2f(1, 1);
    glVertex2f(kWidth, kHeight);
    glEnd();

    // The characters.
    LoadProjection(c.projection);
    // The light is fixed in eye space here, before the loop below replaces the modelview matrix
    // for each character.
    GlLight(c.view, {0.4f, -0.6f, 1}, 0x40 / 255.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glBindTexture(GL_TEXTURE_2D, skin);
    for (const auto& [ch, world] : {std::pair{&c.hero, &c.heroWorld}, std::pair{&c.farmer, &c.farmerWorld}}) {
      // Row-vector order: world is applied first, then view.
      const Matrix wv = Multiply(*world, c.view);
      glLoadMatrixf(&wv.m[0][0]);
      GlMesh(ch->skinned);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(ch->indices.size()), GL_UNSIGNED_INT,
                     ch->indices.data());
    }
    // The glyph vertices have no normals. Left enabled, this array would still point into the
    // farmer's mesh. The other two arrays stay on for the text.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);

    // The interface text.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The glyph corners carry Direct3D 9's half-pixel shift. Moving the view by the same half puts
    // an edge at 39.5 on the boundary of pixel 40.
    glOrtho(-0.5, kWidth - 0.5, kHeight - 0.5, -0.5, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, font);
    // The same colour as the one stored in the glyph vertices, which GL is not given as an array.
    glColor4ub(0xFF, 0xE0, 0x80, 0xFF);
    // Two components are read, so z and rhw are stepped over by the stride.
    glVertexPointer(2, GL_FLOAT, sizeof(GlyphVertex), &c.glyphs[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(GlyphVertex), &c.glyphs[0].u);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(c.glyphs.size()));
    // These switches return GL to the state the next frame's depth copy expects, with texturing
    // and blending off.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    // This call returns once the pixels are in memory, so the timed frame includes the rendering
    // itself. Rows arrive bottom first.
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
  }

  ~GlYard() {
    // When no context was created there is nothing to delete. This body runs before the members
    // are destroyed, so the context still exists for the call below.
    if (!gl.context) return;
    GLuint textures[3] = {background, skin, font};
    glDeleteTextures(3, textures);
  }
};

void LlvmpipeYardFrame(benchmark::State& state) {
  GlYard yard;
  if (!yard.Open()) {
    state.SkipWithError("no GL context");
    return;
  }
  for (auto _ : state) yard.Frame();
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Records which renderer actually ran. The query needs the context, which yard still holds here.
  state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}
BENCHMARK(LlvmpipeYardFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void LlvmpipeTriangles(benchmark::State& state) {
  GlWindow gl;
  if (!gl.Open()) {
    state.SkipWithError("no GL context");
    return;
  }
  const GLuint skin = GlTexture(Content().skin, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR);
  const std::vector<MeshVertex> v = ScatteredTriangles();
  glViewport(0, 0, kWidth, kHeight);
  LoadProjection(kTriangleProjection);
  // Ambient 0x30 / 255 and the light direction repeat the values used in DeviceTriangles, so a
  // change belongs in both.
  GlLight(kTriangleView, {0.3f, -0.5f, 1}, 0x30 / 255.0f);
  glLoadMatrixf(&kTriangleView.m[0][0]);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, skin);
  // The pointers are set once, because v is not changed while the loop runs.
  GlMesh(v);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    // GL may only queue the draw, so without waiting here an iteration could end before its
    // triangles were rendered.
    glFinish();
  }
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 20000, benchmark::Counter::kIsRate);
  glDeleteTextures(1, &skin);
}
BENCHMARK(LlvmpipeTriangles)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
