// A frame of the demo's main menu on the OpenGL engine: the screens advance, the baked
// background, the panel, the four captions and the pointer are drawn and read back.
// Run from the build tree; SDL_VIDEODRIVER=offscreen without a display, LP_NUM_THREADS
// sets llvmpipe's threads.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/log.h"
#include "core/module.h"
#include "core/vfs.h"
#include "models/model_dictionary.h"
#include "platform/window.h"
#include "render/engine.h"
#include "scripting/game_script_manager.h"
#include "ui/screens.h"
#include "world/game.h"
#include "world/game_scene_manager.h"

namespace {

struct Menu {
  std::unique_ptr<platform::Window> window;
  Game* game = nullptr;
  bool ready = false;

  Menu() {
    CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"));
    platform::WindowConfig config;
    window = platform::Window::Create(config);
    if (!window) return;
    RegisterModel3DDictionary();
    game = CreateGame();
    StartupParams params;
    params.window = window.get();
    params.driver = DriverType::OpenGL;
    params.projectPath = "Projects/Demo.prj";
    params.startScripts = &StartGameScripts;
    params.startScreens = &StartGameScreens;
    ready = game->InitGame(params);
    if (ready) game->GetScreenManager()->Update(0);
    ready = ready && game->GetScreenManager()->IsOpen(kScreenMainMenu);
  }
};

Menu& TheMenu() {
  static Menu menu;
  return menu;
}

void BM_MainMenuFrame(benchmark::State& state) {
  Menu& menu = TheMenu();
  if (!menu.ready) {
    state.SkipWithError("no OpenGL window, or the demo's project is not built");
    return;
  }
  Engine* engine = menu.game->GetEngine();
  GameScreens* screens = menu.game->GetScreenManager();
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  for (auto _ : state) {
    screens->Update(0.016f);
    engine->BeginScene(menu.game->GetSceneManager()->GetRenderCamera());
    screens->Render();
    engine->RenderScene();
    // Reading the frame back waits until it is drawn: the frame is timed whole.
    engine->ReadFrame(&rgba, &width, &height);
    engine->Present();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
