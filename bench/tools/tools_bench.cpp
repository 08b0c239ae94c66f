// Building a string database from a PO file of N entries, and a scene from a source of
// N walkable points: the time per entry must not grow with N (the duplicate check once
// made the first quadratic, the unwalkable-cell check the second). Each reports its
// fitted complexity, which must stay O(N) (or O(N log N)).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "build_source.h"
#include "command.h"
#include "scene_checks.h"
#include "world/scene_source.h"

// cmd_build.cpp registers its command; the registry belongs to qmtool's main.
bool RegisterCommand(const QmCommand&) {
  return true;
}

namespace {

std::string PoFile(int entries) {
  std::string text = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
  char entry[128];
  for (int i = 0; i < entries; ++i) {
    std::snprintf(entry, sizeof entry, "msgctxt \"%c%c%04d\"\nmsgid \"base %d\"\nmsgstr \"text %d\"\n\n",
                  'A' + (i / 10000) % 26, 'A' + (i / 260000) % 26, i % 10000, i, i);
    text += entry;
  }
  return text;
}

void BM_BuildPo(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string text = PoFile(entries);
  std::vector<std::uint8_t> bytes;
  std::string error;
  for (auto _ : state) {
    if (!BuildFromSource("Text.po", text, &bytes, &error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetItemsProcessed(state.iterations() * entries);
  state.SetComplexityN(entries);
}
BENCHMARK(BM_BuildPo)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();

// A side x side grid of points 1 m apart and a square cell in every gap of it.
std::string GridScene(int side) {
  std::string text = "format = scene\n[camera]\nname = Main\nposition = 0 100 -200\n[network]\nname = Floor\n";
  char line[128];
  for (int z = 0; z < side; ++z)
    for (int x = 0; x < side; ++x) {
      std::snprintf(line, sizeof line, "[point]\nnumber = %d\nposition = %d 0 %d\n", z * side + x, x * 100, z * 100);
      text += line;
    }
  for (int z = 0; z + 1 < side; ++z)
    for (int x = 0; x + 1 < side; ++x) {
      const int a = z * side + x;
      std::snprintf(line, sizeof line, "[cell]\ncorners = %d %d %d %d\n", a, a + side, a + side + 1, a + 1);
      text += line;
    }
  return text;
}

// What `qmtool scene build` does before it writes: read the source, check every cell, encode.
void BM_BuildScene(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const std::string text = GridScene(side);
  for (auto _ : state) {
    SceneData scene;
    std::string error;
    if (!ParseSceneSource(text, ".", &scene, &error, nullptr, nullptr)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(SceneWarnings(scene).size());
    benchmark::DoNotOptimize(EncodeScene(scene).size());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
  state.SetComplexityN(side * side);
}
BENCHMARK(BM_BuildScene)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
