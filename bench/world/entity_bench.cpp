// The entity manager's frame with a crowd of the demo's characters walking zigzag
// paths (so they keep turning), on the model tests' engine that draws nothing: the
// entities' own work, without skinning or drawing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/module.h"
#include "core/vfs.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "models/headless_engine.h"  // tests/models
#include "models/model_dictionary.h"
#include "world/game_entity.h"

namespace {

constexpr int kEntities = 100;
constexpr int kCorners = 1000;
constexpr float kFrame = 1.0f / 60;

// Corner i lies at x = 40 * i, and odd corners are pushed 30 along z, so each leg is 50 long (40
// and 30 at right angles) and the heading changes at every inner corner. Row 2, for instance,
// alternates between z = 200 and z = 230; with rows 100 apart, no two paths cross.
std::vector<Vector3> Zigzag(int row) {
  std::vector<Vector3> positions;
  positions.reserve(kCorners);
  for (int i = 0; i < kCorners; ++i) {
    positions.push_back({40.0f * i, 0, 100.0f * row + (i % 2 ? 30.0f : 0.0f)});
  }
  return positions;
}

void BM_EntityManagerUpdate100Walking(benchmark::State& state) {
  CreateVfs();
  const std::string models = std::string(QM_GAME_DIR) + "/Models/";
  const std::string hero = models + "Hero.qmm";
  ModuleStack modules;
  CreateAnimationDatabase(modules);
  AnimationSet set{hero,
                   {{"IDLE", models + "Anims/Hero_Idle.anm", true},
                    {"WALK", models + "Anims/Hero_Walk.anm", true},
                    {"TALK", models + "Anims/Hero_Talk.anm", true}}};
  // The set is keyed by the same model path that the entity records carry below, and it is loaded
  // before any entity is made.
  GetAnimationDatabase()->LoadFromMemory(AnimationDatabase::Encode(std::vector{set}));
  RegisterModel3DDictionary();
  Engine* engine = StartHeadlessEngine();
  EntityServices services;
  services.engine = engine;
  services.animations = GetAnimationDatabase();
  {
    // The inner block destroys the manager, and the entities it holds, before the engine and the
    // modules that services points to are released.
    EntityManager manager;
    InstallGameEntities(manager, services);
    std::vector<EntityRecord> records;
    for (int i = 0; i < kEntities; ++i)
      records.push_back({"Walker" + std::to_string(i), {}, hero, 1, {}, "", 1});
    manager.LoadFromMemory(EntityManager::Encode(records));
    std::vector<std::vector<Vector3>> paths;
    for (int i = 0; i < kEntities; ++i) {
      manager.Activate(i);
      if (!manager.GetClump(i)) {
        // Once the run is marked as skipped, the timed loop makes no passes, so paths is never
        // indexed past the entries filled before the break.
        state.SkipWithError("the demo character is missing (build demo_models)");
        break;
      }
      paths.push_back(Zigzag(i));
      manager.WalkAlong(i, paths.back());
    }
    for (auto _ : state) {
      manager.Update(kFrame);
      // A walk of 1000 corners lasts minutes of frames; one that ends starts again.
      for (int i = 0; i < kEntities; ++i) {
        // paths[i] belongs to entity i, because setup adds one path per entity in index order.
        if (manager.GetState(i) != kEntityWalking) manager.WalkAlong(i, paths[i]);
      }
    }
    state.counters["walking"] = static_cast<double>(manager.CountActive());
    manager.DeactivateAll();
  }
  ReleaseModule<Engine>();
  modules.ReleaseAll();
  ReleaseVfs();
}
BENCHMARK(BM_EntityManagerUpdate100Walking)->Unit(benchmark::kMicrosecond);

}  // namespace
