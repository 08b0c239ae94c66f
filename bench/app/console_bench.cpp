// The open console's frame with many printed lines, in the demo's console font, on an
// engine whose driver draws nothing: the lines are laid out into glyphs, queued, and
// the font builds its glyph batches when the engine renders. Only the lines the band
// shows are laid out, so the time should not grow with the number printed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/console.h"
#include "core/module.h"
#include "core/vfs.h"
#include "render/engine.h"
#include "world/game.h"

namespace {

void BM_ConsoleDraw(benchmark::State& state) {
  CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"));
  Engine engine(std::make_unique<Driver>());
  engine.InitEngine(EngineSettings{});
  Game game;
  Console console(game, &engine, nullptr);
  if (!console.hasFont()) {
    state.SkipWithError("the demo's console font is not built");
    return;
  }
  console.SetOpen(true);
  for (int i = 0; i < state.range(0); ++i) {
    console.AppendLine(
        L"Printed line " + std::to_wstring(i) + L": Render the path points of the current scene.",
        Console::kInfoColour);
  }
  for (auto _ : state) {
    engine.BeginScene(nullptr);
    console.Draw();
    engine.RenderScene();
    benchmark::DoNotOptimize(console.glyphs().data());
  }
  state.counters["glyphs"] = static_cast<double>(console.glyphs().size());
  ReleaseVfs();
}
BENCHMARK(BM_ConsoleDraw)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
