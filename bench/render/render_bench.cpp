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
#include "../../tests/support/synthetic_frame.h"
#include "core/binary_reader.h"
#include "core/module.h"
#include "drivers/drivers.h"
#include "platform/window.h"
#include "render/engine.h"
#include "support/scratch_dir.h"

namespace {

void BM_SyntheticFrameOpenGL(benchmark::State& state) {
  const synthetic_frame::Assets assets = synthetic_frame::WriteAssets(bench_scratch::Path());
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
  {
    synthetic_frame::Scene scene;
    if (!scene.Build(engine, assets)) state.SkipWithError("the scene did not load");
    for (auto _ : state) {
      scene.Draw();
      // Present does not wait for the rasteriser (an offscreen swap never blocks): each
      // frame is finished inside the timed loop, or the figure counts queued work as done.
      glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  }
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
