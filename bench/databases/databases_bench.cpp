// String look-ups (resolved reference, and first look-up that reads the file) and a
// whole project load with its four databases.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/vfs.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "databases/string_manager.h"
#include "world/game.h"
#include "world/project.h"

#include "support/heap_peak.h"
#include "support/scratch_dir.h"

namespace {

constexpr int kSections = 20;
constexpr int kStringsPerSection = 100;

std::string IdOf(int section, int string) {
  char id[8];
  std::snprintf(id, sizeof id, "%c%c%04d", 'A' + section % 26, 'A' + section / 26, string);
  return id;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A string database of 2000 texts of about 40 bytes, and a project naming it.
void MakeFixture() {
  static bool made = false;
  if (made) return;
  made = true;
  // The fixture and "Game.log" go to this run's own folder.
  std::filesystem::current_path(bench_scratch::Path());
  std::filesystem::create_directories("bench_data");
  std::vector<StringRecord> strings;
  for (int s = 0; s < kSections; ++s) {
    for (int i = 0; i < kStringsPerSection; ++i) {
      strings.push_back({IdOf(s, i), "A line of dialogue number " + std::to_string(s * 1000 + i) + "."});
    }
  }
  WriteFile("bench_data/Text.fli", StringManager::Encode(strings));
  std::vector<EntityRecord> entities;
  for (int i = 0; i < 100; ++i) {
    entities.push_back(
        {"Entity" + std::to_string(i), TextRef::FromId(IdOf(0, i)), "Models/M.qmm", 1, {}, "", 1});
  }
  WriteFile("bench_data/Entities.edb", EntityManager::Encode(entities));
  std::vector<AnimationSet> sets(20);
  for (int i = 0; i < 20; ++i) {
    sets[i].model = "Models/M" + std::to_string(i) + ".qmm";
    for (const char* n : {"IDLE", "WALK", "TALK", "WAVE"})
      sets[i].entries.push_back({n, std::string(n) + ".anm", true});
  }
  WriteFile("bench_data/Anims.adb", AnimationDatabase::Encode(sets));
  std::vector<ScriptRecord> scripts;
  for (int i = 0; i < 200; ++i)
    scripts.push_back({static_cast<std::uint32_t>(i % 5), "Entity" + std::to_string(i), "s.sc"});
  WriteFile("bench_data/Scripts.sdb", ScriptDatabase::Encode(scripts));
  Project p;
  p.title = "Bench";
  p.stringDatabase = "bench_data/Text.fli";
  p.entityDatabase = "bench_data/Entities.edb";
  p.animationDatabase = "bench_data/Anims.adb";
  p.scriptDatabase = "bench_data/Scripts.sdb";
  WriteFile("bench_data/Bench.prj", p.Encode());
  if (!GetVfs()) CreateVfs();
}

// A resolved reference: the index is checked and the text returned, no search.
void BM_StringLookupFastPath(benchmark::State& state) {
  MakeFixture();
  StringManager strings;
  strings.Open("bench_data/Text.fli");
  TextRef ref = TextRef::FromId(IdOf(kSections - 1, kStringsPerSection - 1));
  strings.Lookup(ref);
  for (auto _ : state) benchmark::DoNotOptimize(strings.Lookup(ref));
}
BENCHMARK(BM_StringLookupFastPath);

// Unresolved references to texts already cached: the linear search of the index.
void BM_StringLookupSearchCached(benchmark::State& state) {
  MakeFixture();
  StringManager strings;
  strings.Open("bench_data/Text.fli");
  TextRef warm = TextRef::FromId(IdOf(kSections - 1, kStringsPerSection - 1));
  strings.Lookup(warm);
  for (auto _ : state) {
    TextRef ref = TextRef::FromId(IdOf(kSections - 1, kStringsPerSection - 1));
    benchmark::DoNotOptimize(strings.Lookup(ref));
  }
}
BENCHMARK(BM_StringLookupSearchCached);

// The first look-up of a text: search, then one open, seek and read of the file.
void BM_StringLookupCold(benchmark::State& state) {
  MakeFixture();
  StringManager strings;
  std::vector<TextRef> refs;
  for (int s = 0; s < kSections; ++s) {
    for (int i = 0; i < kStringsPerSection; ++i) refs.push_back(TextRef::FromId(IdOf(s, i)));
  }
  std::size_t next = refs.size();
  for (auto _ : state) {
    if (next == refs.size()) {
      state.PauseTiming();
      strings.Open("bench_data/Text.fli");  // forgets the cache
      for (TextRef& r : refs) r.cacheIndex = -1;
      next = 0;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(strings.Lookup(refs[next++]));
  }
}
BENCHMARK(BM_StringLookupCold);

// The same as the game runs it: every file open also writes its line to "Game.log".
void BM_StringLookupColdWithLog(benchmark::State& state) {
  MakeFixture();
  CreateLog(true, true);
  BM_StringLookupCold(state);
  ReleaseLog();
}
BENCHMARK(BM_StringLookupColdWithLog);

// A crafted string database of about 5 MB: 12-byte entries that all name one text of
// 1023 bytes, the most an entry may name.
std::vector<std::uint8_t> SharedTextDatabase() {
  constexpr std::uint32_t kEntries = 400000;
  constexpr std::uint32_t kText = 1023;
  std::vector<std::uint8_t> bytes;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  for (char c : std::string("QMFLI")) bytes.push_back(static_cast<std::uint8_t>(c));
  u32(1);
  u32(1);
  bytes.push_back('A');
  bytes.push_back('A');
  u32(kEntries);
  const std::uint32_t textAt = static_cast<std::uint32_t>(bytes.size()) + kEntries * 12;
  for (std::uint32_t i = 0; i < kEntries; ++i) {
    char id[5];
    std::snprintf(id, sizeof id, "%04u", i % 10000);
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(id[k]));
    u32(kText);
    u32(textAt);
  }
  bytes.insert(bytes.end(), kText, 'x');
  return bytes;
}

// What `qmtool dump` reads such a file with: every text handed over as a view.
void BM_StringsVisitSharedText(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = SharedTextDatabase();
  std::size_t total = 0;
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t base = heap_peak::Reset();
    StringManager::Visit(bytes, [&](std::string_view, std::string_view text) { total += text.size(); });
    peak = heap_peak::Peak(base);
  }
  benchmark::DoNotOptimize(total);
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
  state.counters["peak_x"] = static_cast<double>(peak) / static_cast<double>(bytes.size());
}
BENCHMARK(BM_StringsVisitSharedText)->Unit(benchmark::kMillisecond);

// The records of the same file, each holding a copy of its text.
void BM_StringsDecodeSharedText(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = SharedTextDatabase();
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t base = heap_peak::Reset();
    std::vector<StringRecord> records;
    StringManager::Decode(bytes, &records);
    peak = heap_peak::Peak(base);
  }
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
  state.counters["peak_x"] = static_cast<double>(peak) / static_cast<double>(bytes.size());
}
BENCHMARK(BM_StringsDecodeSharedText)->Unit(benchmark::kMillisecond);

void BM_ProjectLoad(benchmark::State& state) {
  MakeFixture();
  Game game;
  game.CreateGameModules();
  for (auto _ : state) benchmark::DoNotOptimize(game.LoadProject("bench_data/Bench.prj"));
}
BENCHMARK(BM_ProjectLoad);

}  // namespace
