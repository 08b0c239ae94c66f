// Saving and loading the demo yard in a running game: a save
// (capture, text, atomic write) without and with its picture (the scene drawn once more,
// read back, shrunk, PNG, written beside it), a load (read, check, scene and every value
// back) beside the scene's own load for comparison, and the slot list as the save screen
// reads it. Run from the build tree; SDL_VIDEODRIVER=offscreen without a display;
// QM_BENCH_DRIVER=DIRECTX for the Direct3D 9 engine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/log.h"
#include "core/module.h"
#include "core/vfs.h"
#include "models/model_dictionary.h"
#include "platform/window.h"
#include "scripting/game_script_manager.h"
#include "support/scratch_dir.h"
#include "world/game.h"
#include "world/game_scene_manager.h"
#include "world/save_game.h"

namespace {

struct YardGame {
  bench_scratch::Folder scratch;
  std::unique_ptr<platform::Window> window;
  Game game;
  std::string path;
  bool ready = false;

  YardGame() {
    CreateLog(false, false);
    CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"));
    setenv("XDG_DATA_HOME", scratch.path().c_str(), 1);
    window = platform::Window::Create(platform::WindowConfig{});
    if (!window) return;
    RegisterModel3DDictionary();
    StartupParams params;
    params.window = window.get();
    const char* driver = std::getenv("QM_BENCH_DRIVER");
    params.driver = driver && std::string(driver) == "DIRECTX" ? DriverType::DirectX : DriverType::OpenGL;
    params.projectPath = "Projects/Demo.prj";
    params.startWithMenu = false;
    params.runScene = "Farm";
    params.startScripts = &StartGameScripts;
    if (!game.InitGame(params)) return;
    game.SetTimeScale(8);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      if (game.Frame() != 0) return;
    } while (!SafePointProblem(game).empty() && std::chrono::steady_clock::now() < deadline);
    path = SaveFilePath("Demo", "Quick");
    ready = SafePointProblem(game).empty() && WriteSaveFile(path, CaptureSave(game, 0), nullptr);
  }
};

YardGame& TheYard() {
  static YardGame yard;
  return yard;
}

void BM_SaveYard(benchmark::State& state) {
  YardGame& yard = TheYard();
  if (!yard.ready) {
    state.SkipWithError("no window, or the demo is not built");
    return;
  }
  for (auto _ : state) {
    if (!WriteSaveFile(yard.path, CaptureSave(yard.game, 0), nullptr)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveYard)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveYardWithPicture(benchmark::State& state) {
  YardGame& yard = TheYard();
  if (!yard.ready) {
    state.SkipWithError("no window, or the demo is not built");
    return;
  }
  for (auto _ : state) {
    SaveThumbnail picture;
    if (!CaptureThumbnail(yard.game, &picture)) state.SkipWithError("no picture");
    if (!WriteSaveFile(yard.path, CaptureSave(yard.game, 0), nullptr, &picture)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveYardWithPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten slots full, each with its picture, read as the save screen opens.
void BM_ReadSlotList(benchmark::State& state) {
  YardGame& yard = TheYard();
  SaveThumbnail picture;
  if (!yard.ready || !CaptureThumbnail(yard.game, &picture)) {
    state.SkipWithError("no window, or the demo is not built");
    return;
  }
  for (int i = 1; i <= kSaveSlotCount; ++i)
    WriteSaveFile(SaveFilePath("Demo", SaveSlotName(i)), CaptureSave(yard.game, 0), nullptr, &picture);
  for (auto _ : state) {
    for (int i = 1; i <= kSaveSlotCount; ++i) {
      SaveSlot slot = ReadSaveSlot("Demo", SaveSlotName(i));
      if (slot.thumbnail.empty()) state.SkipWithError("no picture read");
      benchmark::DoNotOptimize(slot);
    }
  }
}
BENCHMARK(BM_ReadSlotList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadYard(benchmark::State& state) {
  YardGame& yard = TheYard();
  if (!yard.ready) {
    state.SkipWithError("no window, or the demo is not built");
    return;
  }
  for (auto _ : state) {
    SaveRecord record;
    if (!ReadSaveFile(yard.path, "Demo", &record, nullptr) || !RestoreSave(yard.game, record))
      state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_LoadYard)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of a load: the scene itself, without its start-up script.
void BM_LoadYardScene(benchmark::State& state) {
  YardGame& yard = TheYard();
  if (!yard.ready) {
    state.SkipWithError("no window, or the demo is not built");
    return;
  }
  for (auto _ : state) {
    if (!yard.game.GetSceneManager()->LoadScene("Scenes/Farm.scn", false)) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_LoadYardScene)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
