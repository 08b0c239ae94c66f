// FBS loading speed on a document shaped like a model file: a few blocks, each holding
// long lists of reals (positions, normals, texture coordinates) and of indices.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "core/fbs.h"

namespace {

constexpr std::size_t kDocumentBytes = 20u << 20;

std::string MakeModelDocument(std::size_t targetBytes) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> coord(-500.0, 500.0);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::string text = "[\n  .NAME Benchmark\n  .VERSION 3\n  .MESHES (\n";
  char number[64];
  int mesh = 0;
  while (text.size() < targetBytes) {
    text += "    [\n      .NAME Mesh" + std::to_string(mesh++) + "\n      .VERTEXCOUNT 2000\n      .POSITIONS (";
    for (int i = 0; i < 6000; ++i) {
      std::snprintf(number, sizeof number, " %.6f", coord(rng));
      text += number;
    }
    text += " )\n      .NORMALS (";
    for (int i = 0; i < 6000; ++i) {
      std::snprintf(number, sizeof number, " %.6f", unit(rng));
      text += number;
    }
    text += " )\n      .UVS (";
    for (int i = 0; i < 4000; ++i) {
      std::snprintf(number, sizeof number, " %.4f", unit(rng) * 0.5 + 0.5);
      text += number;
    }
    text += " )\n      .FACES (";
    for (int i = 0; i < 6000; ++i) text += " " + std::to_string(rng() % 2000);
    text += " )\n    ]\n";
  }
  text += "  )\n]\n";
  return text;
}

const std::string& DocumentPath() {
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "qm_fbs_bench.qmm").string();
    std::string text = MakeModelDocument(kDocumentBytes);
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return p;
  }();
  return path;
}

double SumNumbers(const FbsNode* node) {
  double sum = 0;
  for (std::size_t i = 0; i < node->GetChildCount(); ++i) {
    const FbsNode* child = node->GetChild(i);
    FbsType type = child->GetType();
    if (type == FbsType::Block || type == FbsType::List) {
      sum += SumNumbers(child);
    } else if (type == FbsType::Float || type == FbsType::Integer) {
      sum += child->AsFloat();
    }
  }
  return sum;
}

void BM_FbsLoad(benchmark::State& state) {
  const std::string& path = DocumentPath();
  auto bytes = std::filesystem::file_size(path);
  for (auto _ : state) {
    FbsFile file;
    if (!file.Load(path)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(file.GetRoot());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_FbsLoad)->Unit(benchmark::kMillisecond);

void BM_FbsLoadAndReadNumbers(benchmark::State& state) {
  const std::string& path = DocumentPath();
  auto bytes = std::filesystem::file_size(path);
  for (auto _ : state) {
    FbsFile file;
    if (!file.Load(path)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(SumNumbers(file.GetRoot()));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_FbsLoadAndReadNumbers)->Unit(benchmark::kMillisecond);

}  // namespace
