// A frame of the demo yard on the OpenGL engine: the baked background, the Hero and the
// Farmer (skinned), with and without the depth redraw that hides them behind scenery.
// Run from the build tree; SDL_VIDEODRIVER=offscreen without a display, LP_NUM_THREADS
// sets llvmpipe's threads.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/log.h"
#include "core/module.h"
#include "core/vfs.h"
#include "databases/entity_manager.h"
#include "drivers/drivers.h"
#include "models/model_dictionary.h"
#include "platform/window.h"
#include "render/engine.h"
#include "world/game_entity.h"
#include "world/game_scene_manager.h"

namespace {

struct Yard {
  std::unique_ptr<platform::Window> window;
  ModuleStack modules;
  std::unique_ptr<GameSceneManager> scenes;
  bool ready = false;

  Yard() {
    CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"));
    platform::WindowConfig config;
    window = platform::Window::Create(config);
    if (!window) return;
    RegisterModel3DDictionary();
    EngineSettings settings;
    settings.window = window.get();
    if (!CreateEngine(DriverType::OpenGL) || !GetEngine()->InitEngine(settings)) return;
    EntityManager* entities = &CreateEntityManager(modules);
    InstallGameEntities(*entities, EntityServices{GetEngine(), nullptr, nullptr});
    entities->LoadFromMemory(EntityManager::Encode(std::vector<EntityRecord>{
        {"Hero", {}, "Models/Hero.qmm", 0, {}, "", 1}, {"Farmer", {}, "Models/Farmer.qmm", 1, {}, "", 1}}));
    scenes = std::make_unique<GameSceneManager>();
    scenes->SetProjectName("Demo");
    scenes->SetProgressReporter(nullptr);
    ready = scenes->LoadScene("Scenes/Farm.scn") && entities->CountActive() == 2;
    scenes->SetCamera(0);
    ready = ready && scenes->background() && scenes->background()->depthValues();
  }
};

Yard& TheYard() {
  static Yard yard;
  return yard;
}

void BM_YardFrame(benchmark::State& state) {
  Yard& yard = TheYard();
  if (!yard.ready) {
    state.SkipWithError("no OpenGL window, or the demo's Farm scene is not built");
    return;
  }
  Engine* engine = GetEngine();
  engine->SetZBufferImageEnabled(state.range(0) != 0);
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  for (auto _ : state) {
    engine->BeginScene(yard.scenes->GetRenderCamera());
    yard.scenes->Render();
    engine->RenderScene();
    // Reading the frame back waits until it is drawn, so a frame is timed whole rather
    // than however far the driver got before the next one starts.
    engine->ReadFrame(&rgba, &width, &height);
    engine->Present();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  engine->SetZBufferImageEnabled(true);
}
BENCHMARK(BM_YardFrame)->ArgName("depthRedraw")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
