// Building a string database from a PO file of N entries: the time per entry must not
// grow with N (the duplicate check once made it quadratic).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "build_source.h"
#include "command.h"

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
}
BENCHMARK(BM_BuildPo)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
