// Typing into the developer console over a loaded scene: characters, Enter, Backspace,
// history browsing and scrolling, so that every command meets any words. Bytes 1 to 8
// are keys (Enter, Backspace, Up, Down, Ctrl + Up, Ctrl + Down, Escape, Tab); every
// other byte is a typed character (0xC0 and up as Latin-1 letters).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "app/console.h"
#include "core/vfs.h"
#include "drivers/drivers.h"
#include "input/input_listener.h"
#include "platform/window.h"
#include "render/engine.h"
#include "world/game.h"
#include "world/game_scene_manager.h"
#include "world/scene_data.h"

namespace {

// Builds one window, engine and game on the first input and keeps them for the whole run, with a
// small scene stored through the file system. Each input then reloads that scene and sends its
// bytes, one by one, to a new console as key presses or characters. A set-up or load step that
// fails aborts at once, so typing starts only on a loaded scene.
constexpr const char* kScene = "Console.scn";
constexpr int kCameras = 3;

struct World {
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<Game> game;
};

World* Start() {
  auto* world = new World;
  CreateVfs();
  world->window = platform::Window::Create(platform::WindowConfig{});
  if (!world->window || !CreateEngine(DriverType::DirectX)) std::abort();
  EngineSettings settings;
  settings.window = world->window.get();
  if (!GetEngine()->InitEngine(settings)) std::abort();
  world->game = std::make_unique<Game>();
  world->game->CreateGameModules();
  world->game->GetSceneManager()->SetProjectName("Console");
  SceneData scene;
  scene.project = "Console";
  for (int i = 0; i < kCameras; ++i) {
    SceneData::Camera camera;
    camera.number = static_cast<std::uint32_t>(i);
    camera.name = "Cam" + std::to_string(i);
    // The cameras stand in a row along z, at 0, -100 and -200, each with its own number and name.
    camera.position = {0, 100, static_cast<float>(-100 * i)};
    camera.renderFile = "Missing.png";
    camera.depthFile = "Missing.zbf";
    scene.cameras.push_back(camera);
  }
  // Stored once under the name that every input passes to LoadScene.
  const std::vector<std::uint8_t> bytes = EncodeScene(scene);
  if (!GetVfs()->WriteAll(kScene, bytes)) std::abort();
  return world;
}

// Sends one full press and release. With ctrl set, Ctrl goes down before the key and comes up
// after it, and the key table shows it held for both of the key's events.
void Key(Console& console, int scanCode, bool ctrl) {
  std::uint8_t keys[256] = {};
  if (ctrl) {
    keys[kKeyLeftCtrl] = 1;
    console.OnKeyDown(kKeyLeftCtrl, keys);
  }
  console.OnKeyDown(scanCode, keys);
  console.OnKeyUp(scanCode, keys);
  if (ctrl) {
    keys[kKeyLeftCtrl] = 0;
    console.OnKeyUp(kKeyLeftCtrl, keys);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Start runs only on the first call; the world is never freed, as later inputs use it again.
  static World* world = Start();
  Game& game = *world->game;
  // The game outlives the input, so the time scale is set back before the next commands run.
  game.SetTimeScale(1.0f);
  if (!game.GetSceneManager()->LoadScene(kScene)) std::abort();
  Console console(game, GetEngine(), nullptr);
  console.SetOpen(true);
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    switch (b) {
      case 1:
        Key(console, kKeyEnter, false);
        break;
      case 2:
        Key(console, kKeyBackspace, false);
        break;
      case 3:
        Key(console, kKeyUp, false);
        break;
      case 4:
        Key(console, kKeyDown, false);
        break;
      case 5:
        Key(console, kKeyUp, true);
        break;
      case 6:
        Key(console, kKeyDown, true);
        break;
      case 7:
        Key(console, kKeyEscape, false);
        break;
      case 8:
        Key(console, kKeyTab, false);
        break;
      default:
        // The byte is unsigned, so 0xE9 arrives as character 233 and not as a negative value.
        console.OnChar(static_cast<wchar_t>(b));
        break;
    }
  }
  // A single step of 0.1 runs after all the typing, while the scene is still loaded.
  console.Update(0.1f);
  game.GetSceneManager()->ClearScene();
  return 0;
}
