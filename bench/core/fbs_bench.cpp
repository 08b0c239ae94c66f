// FBS loading speed on a document shaped like a model file: a few blocks, each holding
// long lists of reals (positions, normals, texture coordinates) and of indices; and the
// memory a load takes for that and for documents of the smallest possible tokens.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "core/fbs.h"
#include "support/heap_peak.h"
#include "support/scratch_dir.h"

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
    text +=
        "    [\n      .NAME Mesh" + std::to_string(mesh++) + "\n      .VERTEXCOUNT 2000\n      .POSITIONS (";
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
    std::string p = bench_scratch::File("qm_fbs_bench.qmm");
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

// The demo game's FBS files as the game reads them at start (each character's model,
// then the animations), in a new thread each time: with arg 0 one thread reads them all
// one after the other, with arg 1 each file gets a thread of its own. held_KB is what
// stays allocated in the reading thread after the sequence.
void BM_FbsDemoLoadSequence(benchmark::State& state) {
  const std::string models = std::string(QM_GAME_DIR) + "/Models/";
  std::vector<std::string> files;
  for (const char* character : {"Hero", "Farmer"}) {
    files.push_back(models + character + ".qmm");
  }
  for (const char* anim :
       {"Hero_Idle", "Hero_Walk", "Hero_Talk", "Farmer_Idle", "Farmer_Walk", "Farmer_Talk", "Farmer_Wave"}) {
    files.push_back(models + "Anims/" + anim + ".anm");
  }
  std::int64_t bytes = 0;
  for (const std::string& f : files) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(f, ec);
    if (ec) {
      state.SkipWithError("the demo's models are missing (build demo_models)");
      return;
    }
    bytes += static_cast<std::int64_t>(size);
  }
  const bool threadEach = state.range(0) == 1;
  double held = 0;
  for (auto _ : state) {
    bool ok = true;
    if (threadEach) {
      for (const std::string& f : files) {
        std::thread([&] {
          FbsFile file;
          ok = file.Load(f) && ok;
        }).join();
      }
    } else {
      std::thread([&] {
        const std::size_t base = heap_peak::Reset();
        for (const std::string& f : files) {
          FbsFile file;
          ok = file.Load(f) && ok;
        }
        held = static_cast<double>(heap_peak::gCurrent - base) / 1024;
      }).join();
    }
    if (!ok) state.SkipWithError("load failed");
  }
  state.counters["files"] = static_cast<double>(files.size());
  if (!threadEach) state.counters["held_KB"] = held;
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_FbsDemoLoadSequence)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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

constexpr std::size_t kShapeBytes = 16u << 20;

std::string Repeat(const std::string& head, const std::string& unit, const std::string& tail) {
  std::string text = head;
  while (text.size() + unit.size() + tail.size() <= kShapeBytes) text += unit;
  return text + tail;
}

// 0 model, 1 numbers "1 ", 2 commas (a node per byte), 3 empty lists "()", 4 names ".a ".
std::string Shape(int shape) {
  switch (shape) {
    case 0:
      return MakeModelDocument(kShapeBytes);
    case 1:
      return Repeat("[ .L ( ", "1 ", ") ]");
    case 2:
      return Repeat("[ .L ( ", ",", " ) ]");
    case 3:
      return Repeat("[ .L ( ", "()", " ) ]");
    default:
      return Repeat("[ ", ".a ", "]");
  }
}

// Heap bytes at the peak of one load, as a multiple of the document's size. The load
// runs in a thread of its own, which has no storage kept from earlier documents.
double PeakRatio(const std::string& text) {
  double ratio = 0;
  std::thread([&] {
    const std::size_t base = heap_peak::Reset();
    bool ok;
    {
      FbsFile file;
      ok = file.LoadFromMemory(text);
    }
    ratio = ok ? static_cast<double>(heap_peak::Peak(base)) / static_cast<double>(text.size()) : -1;
  }).join();
  return ratio;
}

void BM_FbsLoadShapes(benchmark::State& state) {
  const std::string text = Shape(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    FbsFile file;
    if (!file.LoadFromMemory(text)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(file.GetRoot());
  }
  state.counters["peak_x"] = PeakRatio(text);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_FbsLoadShapes)->DenseRange(0, 4)->ArgName("shape")->Unit(benchmark::kMillisecond);

// The engine's tokenizer on the model-shaped document in memory, and its anchor: a plain
// byte loop that cuts the same text at blanks and brackets into views.
const std::string& DocumentText() {
  static const std::string text = MakeModelDocument(kDocumentBytes);
  return text;
}

void BM_Tokenize(benchmark::State& state) {
  const std::string& text = DocumentText();
  for (auto _ : state) {
    Tokenizer tokenizer;
    if (!tokenizer.Tokenize(text.data(), text.size())) state.SkipWithError("tokenize failed");
    benchmark::DoNotOptimize(tokenizer.count());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

void BM_TokenizePlainByteLoop(benchmark::State& state) {
  const std::string& text = DocumentText();
  for (auto _ : state) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    bool inToken = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
      const bool bracket = c == '[' || c == ']' || c == '(' || c == ')';
      if (inToken && (blank || bracket)) {
        tokens.emplace_back(text.data() + start, i - start);
        inToken = false;
      }
      if (bracket) {
        tokens.emplace_back(text.data() + i, 1);
      } else if (!blank && !inToken) {
        start = i;
        inToken = true;
      }
    }
    if (inToken) tokens.emplace_back(text.data() + start, text.size() - start);
    benchmark::DoNotOptimize(tokens.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_TokenizePlainByteLoop)->Unit(benchmark::kMillisecond);

// The first load of a process: every page of the storage fresh from the system (each
// iteration runs in a new thread). The allocator keeps freed blocks for reuse after
// the first large ones, which would make later "first" loads look like repeated ones,
// so from here on it hands every large block back at once. Registered last, since the
// setting stays for the process.
void BM_FbsFirstLoad(benchmark::State& state) {
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  mallopt(M_TRIM_THRESHOLD, 0);
  const std::string& path = DocumentPath();
  auto bytes = std::filesystem::file_size(path);
  for (auto _ : state) {
    bool ok = false;
    std::thread([&] {
      FbsFile file;
      ok = file.Load(path);
    }).join();
    if (!ok) state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_FbsFirstLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
