// A whole scene as the game loads it: the animation database, then the entity database
// (each entity binds to its model's set), then the scene file through the scene manager
// (placements resolved against the entities, lights switched on, the scene's script
// started), then every camera made current (its background picture and its depth file),
// a reset and a few frames of scripts. The input is five length-prefixed parts: the
// animation database, the entity database, the scene, the depth file and the picture
// every camera of the seeds names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "core/vfs.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "drivers/drivers.h"
#include "platform/window.h"
#include "render/engine.h"
#include "scripting/game_script_manager.h"
#include "world/game.h"
#include "world/game_scene_manager.h"

namespace {

constexpr int kParts = 5;
constexpr int kMaxCameras = 8;

struct World {
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<Game> game;
};

World* Start() {
  auto* world = new World;
  CreateVfs();
  world->window = platform::Window::Create(platform::WindowConfig{});
  // The software Direct3D device needs no display.
  if (!world->window || !CreateEngine(DriverType::DirectX)) std::abort();
  EngineSettings settings;
  settings.window = world->window.get();
  // A small frame: every camera switch converts the depth of each of its pixels.
  settings.width = 160;
  settings.height = 120;
  if (!GetEngine()->InitEngine(settings)) std::abort();
  world->game = std::make_unique<Game>();
  world->game->SetScriptsStarter(&StartGameScripts);
  world->game->CreateGameModules();
  world->game->GetSceneManager()->SetProjectName("Fuzz");
  GetScriptDatabase()->records() = {{4, "Fuzz", "Fuzz.sc"}};
  if (std::FILE* f = std::fopen("Fuzz.sc", "wb")) {
    std::fputs("qmSceneSetCamera(1)\nqmDelayScript(0.05)\nqmSceneSetCamera(0)\n", f);
    std::fclose(f);
  }
  return world;
}

bool WriteFile(const char* path, std::span<const std::uint8_t> bytes) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World* world = Start();
  std::span<const std::uint8_t> parts[kParts];
  std::size_t at = 0;
  for (auto& part : parts) {
    if (size - at < 4) break;
    std::uint32_t n;
    std::memcpy(&n, data + at, 4);
    at += 4;
    n = static_cast<std::uint32_t>(std::min<std::size_t>(n, size - at));
    part = std::span(data + at, n);
    at += n;
  }
  if (!WriteFile("Fuzz.scn", parts[2]) || !WriteFile("Fuzz.zbf", parts[3]) ||
      !WriteFile("Fuzz.png", parts[4]))
    return 0;

  Game& game = *world->game;
  GetAnimationDatabase()->LoadFromMemory(parts[0]);
  EntityManager& entities = *game.GetEntityManager();
  entities.LoadFromMemory(parts[1]);
  const auto& sets = GetAnimationDatabase()->sets();
  for (int i = 0; i < entities.Count(); ++i) {
    const int set = entities.Get(i)->GetAnimationSet();
    if (set < -1 || set >= static_cast<int>(sets.size())) __builtin_trap();
    if (entities.Find(entities.GetName(i)) > i) __builtin_trap();  // the first of its name
  }

  GameSceneManager& scenes = *game.GetSceneManager();
  if (scenes.LoadScene("Fuzz.scn")) {
    const int cameras =
        static_cast<int>(std::min<std::size_t>(scenes.GetSceneLoader().CameraCount(), kMaxCameras));
    for (int c = 0; c < cameras; ++c) {
      scenes.SetCamera(c);
      scenes.Update(0.02f);
    }
    scenes.RequestReset();
    scenes.Update(0.02f);
    for (int frame = 0; frame < 3 && game.GetScripts(); ++frame) game.GetScripts()->Update(0.05f);
    entities.Update(0.02f);
  }
  if (game.GetScripts()) game.GetScripts()->StopScripts();
  scenes.ClearScene();
  return 0;
}
