// A frame of the demo yard through the engine on either driver, side by side: the baked
// background, the depth reference copy (Direct3D) or the depth redraw (OpenGL), the Hero
// and the Farmer skinned and walking, and a line of interface text, at 640 x 480, shown
// in the 640 x 480 window or full screen (a 1920 x 1080 drawable: 1440 x 1080 with bars),
// where a frame should cost about what the window's does (the offscreen video driver's
// OpenGL surface keeps its first size: measure full screen under
// `SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 1920x1080x24"`). Run from the build tree; SDL_VIDEODRIVER=offscreen serves both drivers without a
// display, LP_NUM_THREADS sets llvmpipe's threads. The counters give frames per second
// and the process's resident memory once the yard is loaded and drawn.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/module.h"
#include "core/vfs.h"
#include "databases/entity_manager.h"
#include "drivers/drivers.h"
#include "models/clump.h"
#include "models/model_dictionary.h"
#include "platform/window.h"
#include "render/engine.h"
#include "world/game_entity.h"
#include "world/game_scene_manager.h"

namespace {

double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return 0;
}

// One engine per process: the driver is chosen by the first benchmark that runs, so the
// two drivers run as two filters (--benchmark_filter=DirectX, =OpenGL) or one after
// the other in one process, the engine started again for each.
struct Yard {
  std::unique_ptr<platform::Window> window;
  ModuleStack modules;
  std::unique_ptr<GameSceneManager> scenes;
  EntityManager* entities = nullptr;
  Font* font = nullptr;
  std::vector<PlacedGlyph> text;
  double residentBefore = 0;
  bool ready = false;

  explicit Yard(DriverType driver) {
    residentBefore = ResidentMegabytes();
    CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"));
    window = platform::Window::Create(platform::WindowConfig{});
    if (!window) return;
    RegisterModel3DDictionary();
    EngineSettings settings;
    settings.window = window.get();
    if (!CreateEngine(driver) || !GetEngine()->InitEngine(settings)) return;
    GetEngine()->SetTextureQuality(1);
    entities = &CreateEntityManager(modules);
    InstallGameEntities(*entities, EntityServices{GetEngine(), nullptr, nullptr});
    entities->LoadFromMemory(EntityManager::Encode(std::vector<EntityRecord>{
        {"Hero", {}, "Models/Hero.qmm", 0, {}, "", 1}, {"Farmer", {}, "Models/Farmer.qmm", 1, {}, "", 1}}));
    scenes = std::make_unique<GameSceneManager>();
    scenes->SetProjectName("Demo");
    scenes->SetProgressReporter(nullptr);
    ready = scenes->LoadScene("Scenes/Farm.scn") && entities->CountActive() == 2;
    scenes->SetCamera(0);
    Engine* engine = GetEngine();
    if (Animation* walk = engine->LoadAnimation(std::string(QM_GAME_DIR) + "/Models/Anims/Hero_Walk.anm")) {
      for (int i = 0; i < 2; ++i) {
        if (Clump* c = entities->GetClump(i)) c->SetAnimation(walk, true);
      }
    }
    font = engine->LoadFont(std::string(QM_GAME_DIR) + "/Fonts/Arial.fnt");
    ready = ready && font;
    if (font) {
      float x = 20;
      for (char c : std::string("Look at the old well in the middle of the farm yard")) {
        const Glyph* g = font->GetGlyph(static_cast<unsigned char>(c));
        if (!g) continue;
        text.push_back({g, x, 440, {1, 1, 1, 1}});
        x += static_cast<float>(g->advance);
      }
    }
  }
  ~Yard() {
    scenes.reset();
    modules.ReleaseAll();
    if (GetEngine()) {
      GetEngine()->StopEngine();
      DestroyEngine();
    }
    ReleaseVfs();
  }
};

constexpr int kFullScreenWidth = 1920;
constexpr int kFullScreenHeight = 1080;

void BM_YardFrame(benchmark::State& state) {
  const auto driver = static_cast<DriverType>(state.range(0));
  const bool fullScreen = state.range(1) != 0;
  Yard yard(driver);
  if (!yard.ready) {
    state.SkipWithError("no window, or the demo's Farm scene is not built");
    return;
  }
  // The size a desktop full screen gives; the offscreen video driver has no desktop.
  if (fullScreen) {
    yard.window->SetClientSize(kFullScreenWidth, kFullScreenHeight);
    while (platform::PumpOneEvent()) {
    }
  }
  Engine* engine = GetEngine();
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  for (auto _ : state) {
    engine->UpdateModels(1.0f / 60);
    engine->UpdateModels();
    engine->BeginScene(yard.scenes->GetRenderCamera());
    yard.scenes->Render();
    engine->AddScreenText(yard.font, yard.text);
    engine->RenderScene();
    // Reading the frame back waits until it is drawn, so a frame is timed whole.
    engine->ReadFrame(&rgba, &width, &height);
    engine->Present();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["resident_MB"] = ResidentMegabytes();
  state.counters["engine_resident_MB"] = ResidentMegabytes() - yard.residentBefore;
  state.SetLabel(std::string(driver == DriverType::DirectX ? "DirectX" : "OpenGL") +
                 (fullScreen ? " full screen" : " window"));
}
BENCHMARK(BM_YardFrame)
    ->ArgNames({"driver", "fullscreen"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
