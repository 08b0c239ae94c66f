// The engine's cost per frame: the synthetic 640 x 480 frame drawn by the OpenGL
// driver on whatever GL SDL gives (llvmpipe with SDL_VIDEODRIVER=offscreen), and the
// shared engine code alone (queues, culling, sort) for 10,000 submitted objects.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../../tests/render/null_engine.h"
#include "core/binary_reader.h"
#include "core/module.h"
#include "drivers/drivers.h"
#include "platform/window.h"
#include "render/engine.h"
#include "support/scratch_dir.h"

namespace {

std::string TempPath(const std::string& name) {
  return bench_scratch::File("qm_render_bench_" + name);
}

void WriteAssets() {
  std::vector<std::uint8_t> bg(640 * 480 * 4);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      std::uint8_t* p = &bg[(static_cast<std::size_t>(y) * 640 + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / 640);
      p[1] = static_cast<std::uint8_t>(y * 255 / 480);
      p[2] = 128;
      p[3] = 255;
    }
  }
  SavePngRgba(TempPath("bg.png"), 640, 480, bg.data());
  std::vector<std::uint8_t> sprite(32 * 32 * 4, 255);
  for (std::size_t i = 3; i < sprite.size(); i += 8) sprite[i] = 128;
  SavePngRgba(TempPath("sprite.png"), 32, 32, sprite.data());
  // A font of 64 solid glyphs on one 128 x 128 page.
  std::vector<std::uint8_t> page(128 * 128 * 4, 255);
  SavePngRgba(bench_scratch::File("Textures/qm_render_bench_font0.png"), 128, 128, page.data());
  FontFileData font;
  font.textureWidth = font.textureHeight = 128;
  font.charWidth = 8;
  font.lineHeight = 16;
  font.pages.emplace_back();
  for (int i = 0; i < 64; ++i) {
    int x = (i % 16) * 8, y = (i / 16) * 12;
    font.pages[0].push_back({static_cast<std::uint16_t>(32 + i), x, y, x + 7, y + 11, 0, 10, 8});
  }
  BinaryWriter w;
  std::vector<std::uint8_t> bytes = WriteFontFile(font);
  w.Raw(std::span<const std::uint8_t>(bytes));
  w.SaveTo(TempPath("font.fnt"));
}

void BM_SyntheticFrameOpenGL(benchmark::State& state) {
  std::error_code ec;
  std::filesystem::create_directories(bench_scratch::Path() / "Textures", ec);
  WriteAssets();
  platform::WindowConfig config;
  auto window = platform::Window::Create(config);
  if (!window || !CreateEngine(DriverType::OpenGL)) {
    state.SkipWithError("no GL window");
    return;
  }
  Engine* engine = GetEngine();
  EngineSettings settings;
  settings.window = window.get();
  if (!engine->InitEngine(settings)) {
    state.SkipWithError("InitEngine failed");
    DestroyEngine();
    return;
  }
  Image* background = engine->LoadImage(TempPath("bg.png"));
  Sprite* sprite = engine->LoadSprite(TempPath("sprite.png"));
  Font* font = engine->LoadFont(TempPath("font.fnt"));
  std::unique_ptr<Camera> camera = CreateDriverCamera();
  camera->GetFrame()->SetPosition({0, 0, -30});
  Light* light = engine->GetLights()->CreateLight(kLightDirectional);
  light->SetEnabled(true);
  light->SetColour({1, 1, 1, 1});
  engine->GetLights()->SetAmbient({0.2f, 0.2f, 0.2f, 1});

  // 20,000 lit triangles: a 100 x 100 grid of quads, bent into a wave.
  VertexBuffer* mesh = engine->CreateVertexBuffer();
  const int n = 101;
  mesh->Create(n * n, 100 * 100 * 6);
  mesh->SetPrimitiveType(kTriangleList);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      float x = (static_cast<float>(i) - 50) * 0.2f, y = (static_cast<float>(j) - 50) * 0.2f;
      mesh->AddVertex({x, y, std::sin(x) * std::cos(y)}, {0.8f, 0.6f, 0.3f, 1});
    }
  }
  for (int j = 0; j < 100; ++j) {
    for (int i = 0; i < 100; ++i) {
      std::uint32_t a = static_cast<std::uint32_t>(j * n + i), b = a + 1, c = a + n, d = c + 1;
      for (std::uint32_t k : {a, c, b, b, c, d}) mesh->AddIndex(k);
    }
  }
  std::vector<PlacedGlyph> glyphs;
  for (int i = 0; i < 1000; ++i) {
    glyphs.push_back({font ? font->GetGlyph(static_cast<std::uint16_t>(32 + i % 64)) : nullptr,
                      static_cast<float>((i % 70) * 9),
                      static_cast<float>(20 + (i / 70) * 16),
                      {1, 1, 1, 1}});
  }
  for (auto _ : state) {
    engine->BeginScene(camera.get());
    engine->Submit(background);
    engine->Submit(mesh);
    engine->AddScreenText(font, glyphs);
    for (int i = 0; i < 100; ++i) {
      engine->AddScreenSprite(sprite,
                              {static_cast<float>((i % 20) * 32), static_cast<float>(300 + (i / 20) * 32), 0},
                              {1, 1, 1, 1});
    }
    engine->RenderScene();
    engine->Present();
    // Present does not wait for the rasteriser (an offscreen swap never blocks): each
    // frame is finished inside the timed loop, or the figure counts queued work as done.
    glFinish();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  engine->ReleaseVertexBuffer(mesh);
  engine->StopEngine();
  DestroyEngine();
}
BENCHMARK(BM_SyntheticFrameOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_EngineCpu10000Objects(benchmark::State& state) {
  auto* engine = static_cast<NullEngine*>(CreateModule<Engine, NullEngine>(nullptr, nullptr));
  engine->InitEngine(EngineSettings{});
  Camera camera;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-200, 200), depth(-50, 800);
  // 6,000 model nodes (some behind the camera or outside the view), 2,000 sorted,
  // 1,000 blended, and 1,000 screen rectangles added as frame primitives.
  std::vector<std::unique_ptr<TestModelNode>> nodes;
  for (int i = 0; i < 9000; ++i) {
    auto node = std::make_unique<TestModelNode>(Vector3(pos(rng), pos(rng), depth(rng)), 2.0f);
    node->sortedNode = i >= 6000 && i < 8000;
    node->blendedNode = i >= 8000;
    nodes.push_back(std::move(node));
  }
  for (auto _ : state) {
    engine->BeginScene(&camera);
    for (auto& node : nodes) engine->Submit(node.get());
    for (int i = 0; i < 1000; ++i) {
      engine->AddFilledRect({static_cast<float>(i % 640), 0}, {static_cast<float>(i % 640 + 4), 4},
                            {1, 1, 1, 0.5f});
    }
    engine->RenderScene();
    benchmark::DoNotOptimize(engine->stats());
  }
  state.counters["drawn_3d"] =
      static_cast<double>(engine->stats()[kStatOpaqueDrawn] + engine->stats()[kStatAlphaDrawn]);
  engine->StopEngine();
  ReleaseModule<Engine>();
}
BENCHMARK(BM_EngineCpu10000Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
