// Costs that grow with the size of a game: loading the entity database once the
// animation database is loaded (every entity binds to its model's set), a scene placing
// every entity, and the reset of that scene. Each should grow with the count, not its
// square.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/module.h"
#include "core/vfs.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "world/game_scene_manager.h"
#include "world/scene_data.h"
#include "world/scene_loader.h"

#include "support/scratch_dir.h"

namespace {

std::string ModelOf(int i) {
  return "Models/Characters/Model" + std::to_string(i) + ".qmm";
}

std::string EntityOf(int i) {
  return "Entity" + std::to_string(i);
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// n sets of four animations and n entities, entity i on the model of set n - 1 - i (in
// letter case of its own), written to this run's folder.
void WriteDatabases(int n) {
  std::filesystem::current_path(bench_scratch::Path());
  if (!GetVfs()) CreateVfs();
  std::vector<AnimationSet> sets(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    sets[static_cast<std::size_t>(i)].model = ModelOf(i);
    for (const char* a : {"IDLE", "WALK", "TALK", "WAVE"})
      sets[static_cast<std::size_t>(i)].entries.push_back({a, std::string("Anims/") + a + ".anm", true});
  }
  WriteFile("Anims.adb", AnimationDatabase::Encode(sets));
  std::vector<EntityRecord> entities;
  for (int i = 0; i < n; ++i) {
    std::string model = ModelOf(n - 1 - i);
    model[0] = 'm';
    entities.push_back({EntityOf(i), {}, model, 1, {}, "Gfx/Icon.png", 1});
  }
  WriteFile("Entities.edb", EntityManager::Encode(entities));
}

// A scene placing entities n - 1 down to 0, without points.
std::vector<std::uint8_t> PlacingScene(int n) {
  SceneData scene;
  scene.project = "Bench";
  for (int i = n - 1; i >= 0; --i) scene.placements.push_back({EntityOf(i), 0xFFFFFFFF, 0xFFFFFFFF});
  return EncodeScene(scene);
}

void BM_EntityDatabaseAfterAnimations(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  WriteDatabases(n);
  ModuleStack modules;
  AnimationDatabase& animations = CreateAnimationDatabase(modules);
  EntityManager& entities = CreateEntityManager(modules);
  for (auto _ : state) {
    animations.Load("Anims.adb");
    entities.Load("Entities.edb");
  }
  if (entities.Count() != n || entities.Get(0)->GetAnimationSet() != n - 1) state.SkipWithError("not bound");
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size("Anims.adb") +
                                             std::filesystem::file_size("Entities.edb")) /
                         (1 << 20);
}
BENCHMARK(BM_EntityDatabaseAfterAnimations)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_ScenePlacements(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  WriteDatabases(n);
  ModuleStack modules;
  EntityManager& entities = CreateEntityManager(modules);
  entities.Load("Entities.edb");
  const std::vector<std::uint8_t> scene = PlacingScene(n);
  SceneLoader loader;
  for (auto _ : state) loader.LoadSceneFromMemory(scene, "Bench.scn", "Bench");
  if (static_cast<int>(loader.placements().size()) != n) state.SkipWithError("not placed");
  state.counters["MB"] = static_cast<double>(scene.size()) / (1 << 20);
}
BENCHMARK(BM_ScenePlacements)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_SceneReset(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  WriteDatabases(n);
  ModuleStack modules;
  EntityManager& entities = CreateEntityManager(modules);
  entities.Load("Entities.edb");
  WriteFile("Bench.scn", PlacingScene(n));
  GameSceneManager scenes;
  scenes.SetProjectName("Bench");
  if (!scenes.LoadScene("Bench.scn")) state.SkipWithError("no scene");
  for (auto _ : state) {
    scenes.RequestReset();
    scenes.Update(0);
  }
  if (entities.CountActive() != n) state.SkipWithError("not all placed");
}
BENCHMARK(BM_SceneReset)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
