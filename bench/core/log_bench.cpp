// One log line into "Game.log", against the plain way of writing it (the file opened,
// appended and closed for every line, and the line echoed to stderr), and against the
// floor of a line the file holds at once: a finished line handed to the system, one
// write a line, on a file kept open.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/log.h"
#include "support/scratch_dir.h"

namespace {

void BM_LogLine(benchmark::State& state) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(bench_scratch::Path());
  CreateLog(true, true);
  int n = 0;
  for (auto _ : state) WriteLog(L"VFS", L"Opening file: %ls (%d)", L"Data/Text.fli", ++n);
  ReleaseLog();
  std::filesystem::current_path(before);
}
BENCHMARK(BM_LogLine);

void BM_LogLineReopenedAndEchoedPlainly(benchmark::State& state) {
  const std::string path = bench_scratch::File("Plain.log");
  std::fclose(std::fopen(path.c_str(), "w"));
  int n = 0;
  for (auto _ : state) {
    char line[256];
    const int length = std::snprintf(line, sizeof line, "[VFS]: Opening file: %s (%d)", "Data/Text.fli", ++n);
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
    std::FILE* f = std::fopen(path.c_str(), "ab");
    std::fwrite(line, 1, static_cast<std::size_t>(length), f);
    std::fwrite("\r\n", 1, 2, f);
    std::fclose(f);
  }
}
BENCHMARK(BM_LogLineReopenedAndEchoedPlainly);

void BM_LogLineFloorOneWriteALine(benchmark::State& state) {
  const std::string path = bench_scratch::File("Floor.log");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const char line[] = "[VFS]: Opening file: Data/Text.fli (1)\r\n";
  for (auto _ : state) {
    std::fwrite(line, 1, sizeof line - 1, f);
    std::fflush(f);
  }
  std::fclose(f);
}
BENCHMARK(BM_LogLineFloorOneWriteALine);

}  // namespace
