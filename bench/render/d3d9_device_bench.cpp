// The software device at 640 x 480: lit, textured triangle throughput, full-screen
// fill, and the per-frame copy of the background's depth.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "render/d3d9/device/device.h"
#include "render/d3d9/device/math.h"

namespace {

using namespace d3d9;

// Times the software device one operation at a time: a device and its inputs are built before the
// loop, and the loop itself repeats the draw or copy. The two textured benchmarks share a checker
// texture and a device preloaded with camera, light and sampler state, then set whatever differs.
// The two depth benchmarks build a plain device with a second depth surface, one writing into it
// and the other copying from it. Callers own the texture and keep it alive for as long as the
// device draws with it.
struct MeshVertex {
  float x, y, z, nx, ny, nz, u, v;
};
// The flags describe the struct to the device, so they change together: position, normal and one
// texture pair make eight floats, a 32-byte stride.
constexpr std::uint32_t kMeshFvf = fvf::kXyz | fvf::kNormal | fvf::kTex1;

std::unique_ptr<Device> SceneDevice(Texture* texture, int threads) {
  auto d = Device::Create({640, 480, Format::A8R8G8B8, Format::D24S8, threads});
  d->SetTransform(TransformKind::View, LookAtLH({0, 0, -6}, {0, 0, 0}, {0, 1, 0}));
  d->SetTransform(TransformKind::Projection, PerspectiveFovLH(0.9f, 4.0f / 3, 0.5f, 50));
  d->SetRenderState(RenderState::Ambient, 0xFF303030);
  // The mesh vertices carry no colour, so the diffuse term has to come from the material.
  d->SetRenderState(RenderState::DiffuseMaterialSource, static_cast<std::uint32_t>(MaterialSource::Material));
  Light light;
  light.direction = Normalize({0.3f, -0.5f, 1});
  d->SetLight(0, light);
  d->LightEnable(0, true);
  d->SetTexture(0, texture);
  d->SetSamplerState(0, SamplerState::MinFilter, static_cast<std::uint32_t>(Filter::Linear));
  d->SetSamplerState(0, SamplerState::MagFilter, static_cast<std::uint32_t>(Filter::Linear));
  d->SetSamplerState(0, SamplerState::MipFilter, static_cast<std::uint32_t>(Filter::Point));
  d->SetFvf(kMeshFvf);
  return d;
}

std::unique_ptr<Texture> Checker() {
  auto t = Texture::Create(128, 128, 0, Format::A8R8G8B8);
  // Squares are 8 texels wide: x 8, y 0 gives 1 + 0, odd and light; x 8, y 8 gives 1 + 1, even and
  // dark.
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) t->Level(0).Row(y)[x] = ((x / 8 + y / 8) & 1) ? 0xFFE0C080 : 0xFF402010;
  // The smaller levels are derived from level 0, so it must be filled first.
  t->GenerateMipLevels();
  return t;
}

// 20,000 triangles of a character's size scattered over the screen.
void LitTexturedTriangles(benchmark::State& state) {
  auto texture = Checker();
  auto d = SceneDevice(texture.get(), static_cast<int>(state.range(0)));
  // A fixed seed gives each worker count the same triangles, so their times compare.
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> pos(-3, 3), small(-0.08f, 0.08f);
  constexpr int kTriangles = 20000;
  std::vector<MeshVertex> v;
  for (int i = 0; i < kTriangles; ++i) {
    // Centres lie within 3 units sideways, 2.25 up or down and 0.9 in depth, which is 5.1 to 6.9
    // units from the camera at z -6.
    const float cx = pos(rng), cy = pos(rng) * 0.75f, cz = pos(rng) * 0.3f;
    for (int k = 0; k < 3; ++k)
      v.push_back({cx + small(rng), cy + small(rng), cz, 0, 0, -1, small(rng) * 5, small(rng) * 5});
  }
  const auto bytes = std::as_bytes(std::span<const MeshVertex>(v));
  for (auto _ : state) {
    // Without a fresh depth buffer, later iterations would be tested against the depths of the one
    // before and do different work.
    d->Clear(clear::kTarget | clear::kZBuffer | clear::kStencil, 0xFF000000, 1, 0);
    d->BeginScene();
    d->DrawPrimitiveUp(Primitive::TriangleList, kTriangles, bytes, sizeof(MeshVertex));
    d->EndScene();
    benchmark::DoNotOptimize(d->backBuffer().pixels().data());
  }
  // Counts submitted triangles. The random corners give random winding, and a culled triangle
  // still counts.
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kTriangles, benchmark::Counter::kIsRate);
}
// The argument is the device's worker threads (0: all on the calling thread).
BENCHMARK(LitTexturedTriangles)->Arg(0)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// The background picture's draw: one pre-transformed textured quad over the frame.
void FullScreenTexturedQuad(benchmark::State& state) {
  auto texture = Checker();
  auto d = SceneDevice(texture.get(), static_cast<int>(state.range(0)));
  struct Screen {
    float x, y, z, rhw, u, v;
  };
  // Direct3D 9 puts pixel centres on whole coordinates, so edges at -0.5 and 639.5 cover columns 0
  // to 639 exactly.
  const std::vector<Screen> quad{{-0.5f, -0.5f, 0, 1, 0, 0},
                                 {639.5f, -0.5f, 0, 1, 1, 0},
                                 {-0.5f, 479.5f, 0, 1, 0, 1},
                                 {639.5f, 479.5f, 0, 1, 1, 1}};
  d->SetFvf(fvf::kXyzRhw | fvf::kTex1);
  d->SetRenderState(RenderState::ZEnable, 0);
  for (auto _ : state) {
    d->BeginScene();
    d->DrawPrimitiveUp(Primitive::TriangleStrip, 2, std::as_bytes(std::span<const Screen>(quad)),
                       sizeof(Screen));
    d->EndScene();
    benchmark::DoNotOptimize(d->backBuffer().pixels().data());
  }
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 640 * 480, benchmark::Counter::kIsRate);
}
BENCHMARK(FullScreenTexturedQuad)->Arg(0)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// Writing the background's depth the way the driver does on a scene change: a row of
// pre-transformed points per line of the screen, depth written, no colour.
void DepthReferenceRows(benchmark::State& state) {
  auto d = Device::Create({640, 480, Format::A8R8G8B8, Format::D24S8});
  auto reference = d->CreateDepthStencilSurface(640, 480);
  // Depth from the draws now lands in the reference and not in the device's own depth buffer.
  d->SetDepthStencilSurface(reference.get());
  d->SetRenderState(RenderState::Lighting, 0);
  d->SetRenderState(RenderState::LastPixel, 0);
  d->SetRenderState(RenderState::ColourWriteEnable, 0);
  d->SetFvf(fvf::kXyzRhw);
  struct DepthPoint {
    float x, y, z, rhw;
  };
  std::vector<DepthPoint> row(640);
  for (auto _ : state) {
    d->BeginScene();
    // Refilling the row is part of the measured time. The depth peaks at (639 + 479) / 1120, about
    // 0.998, so it stays below 1.
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x)
        row[static_cast<std::size_t>(x)] = {static_cast<float>(x), static_cast<float>(y), (x + y) / 1120.0f,
                                            1};
      d->DrawPrimitiveUp(Primitive::PointList, 640, std::as_bytes(std::span<const DepthPoint>(row)),
                         sizeof(DepthPoint));
    }
    d->EndScene();
    benchmark::DoNotOptimize(reference->pixels().data());
  }
}
BENCHMARK(DepthReferenceRows)->Unit(benchmark::kMillisecond);

// Times the depth copy alone. Both surfaces are 640 x 480, so nothing is scaled.
void StretchRectOfTheDepthReference(benchmark::State& state) {
  auto d = Device::Create({640, 480, Format::A8R8G8B8, Format::D24S8});
  auto reference = d->CreateDepthStencilSurface(640, 480);
  for (auto _ : state) {
    d->StretchRect(*reference, *d->autoDepthStencil());
    benchmark::DoNotOptimize(d->autoDepthStencil()->pixels().data());
  }
}
BENCHMARK(StretchRectOfTheDepthReference)->Unit(benchmark::kMicrosecond);

}  // namespace
