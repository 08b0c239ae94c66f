// The in-game interface's frame update with a crowd of 20 active, pickable demo
// characters, each with its collision model, on the engine that draws nothing: the
// cursor's ray runs down the middle of the crowd, so ten characters stand on it, the
// farthest first (each one nearer than the last passes the bounding sphere and is
// asked about its collision model), and ten stand beside it (the sphere test alone
// turns them away). The driver that draws nothing unprojects a pixel to a ray along
// +z from (x, y, 0), which is all the picking needs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/module.h"
#include "core/vfs.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "models/clump.h"
#include "models/collision_model.h"
#include "models/headless_engine.h"  // tests/models
#include "models/model_dictionary.h"
#include "ui/user_interface.h"
#include "world/game_entity.h"
#include "world/game_scene_manager.h"
#include "world/project.h"

namespace {

constexpr int kEntities = 20;
constexpr float kFrame = 1.0f / 60;
constexpr int kCursorX = 10, kCursorY = 10;

void BM_UserInterfaceUpdate20Pickable(benchmark::State& state) {
  CreateVfs();
  const std::string models = std::string(QM_GAME_DIR) + "/Models/";
  const std::string hero = models + "Hero.qmm";
  ModuleStack modules;
  CreateAnimationDatabase(modules);
  RegisterModel3DDictionary();
  Engine* engine = StartHeadlessEngine();
  EntityServices services;
  services.engine = engine;
  services.animations = GetAnimationDatabase();
  {
    EntityManager manager;
    InstallGameEntities(manager, services);
    std::vector<EntityRecord> records;
    for (int i = 0; i < kEntities; ++i)
      records.push_back({"Picked" + std::to_string(i), {}, hero, 1, {}, "", 1});
    manager.LoadFromMemory(EntityManager::Encode(records));
    GameSceneManager& scenes = CreateGameSceneManager(modules);
    int withCollision = 0;
    for (int i = 0; i < kEntities; ++i) {
      manager.Activate(i);
      Clump* clump = manager.GetClump(i);
      if (!clump) {
        state.SkipWithError("the demo character is missing (build demo_models)");
        break;
      }
      withCollision += clump->GetCollisionModel() && clump->GetCollisionModel()->GetPrimitiveCount() > 0;
      const Vector3 centreOffset = clump->GetBoundingSphere().centre - clump->GetNode()->GetPosition();
      const bool onTheRay = i % 2 == 0;
      const float depth = 200.0f + 100.0f * static_cast<float>(kEntities - i);
      const Vector3 centre{kCursorX + (onTheRay ? 0.0f : 1000.0f), static_cast<float>(kCursorY), depth};
      Matrix place;
      place.SetTranslation(centre - centreOffset);
      clump->GetNode()->SetMatrix(place);
    }
    Project project;
    UserInterface ui(*engine, project, 640, 480);
    ui.SetServices({&manager, &scenes, nullptr});
    MouseState mouse;
    mouse.x = kCursorX;
    mouse.y = kCursorY;
    ui.OnMouseMoveX(mouse);
    ui.OnMouseMoveY(mouse);
    ui.Update(kFrame);
    if (ui.GetHoverEntity() != kEntities - 2)
      state.SkipWithError("the nearest character on the ray is not picked");
    for (auto _ : state) ui.Update(kFrame);
    state.counters["with_collision_model"] = withCollision;
    manager.DeactivateAll();
  }
  ReleaseModule<Engine>();
  modules.ReleaseAll();
  ReleaseVfs();
}
BENCHMARK(BM_UserInterfaceUpdate20Pickable)->Unit(benchmark::kMicrosecond);

}  // namespace
