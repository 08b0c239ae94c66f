// The depth set-up of a camera switch at 640 x 480: reading the depth file's bytes,
// scaling a 320 x 240 file to the frame, and turning distances into projected depth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

#include "world/depth_file.h"

namespace {

DepthImage RandomDepth(int width, int height) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> distance(5.0f, 6000.0f);
  DepthImage image{width, height, {}};
  image.values.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (float& v : image.values) v = distance(rng);
  return image;
}

const DepthProjection kProjection = DepthProjection::FromSamples(10.0, 0.0, 5000.0, 1.0);

void BM_ConvertDepth640x480(benchmark::State& state) {
  const DepthImage source = RandomDepth(640, 480);
  std::vector<float> values;
  for (auto _ : state) {
    values = source.values;
    ConvertDepthValues(values, 5000.0f, kProjection);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(source.values.size()));
}
BENCHMARK(BM_ConvertDepth640x480)->Unit(benchmark::kMillisecond);

// What a switch does after the file is read: decode, convert, copy for the driver.
void BM_DecodeAndConvert640x480(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = EncodeDepthFile(RandomDepth(640, 480));
  for (auto _ : state) {
    DepthImage image;
    DecodeDepthFile(bytes, &image);
    ConvertDepthValues(image.values, 5000.0f, kProjection);
    auto handed = std::make_unique<float[]>(image.values.size());
    std::copy(image.values.begin(), image.values.end(), handed.get());
    benchmark::DoNotOptimize(handed.get());
  }
}
BENCHMARK(BM_DecodeAndConvert640x480)->Unit(benchmark::kMillisecond);

void BM_ScaleDepth320x240To640x480(benchmark::State& state) {
  const DepthImage source = RandomDepth(320, 240);
  for (auto _ : state) {
    DepthImage scaled = ScaleDepthImage(source, 640, 480);
    benchmark::DoNotOptimize(scaled.values.data());
  }
}
BENCHMARK(BM_ScaleDepth320x240To640x480)->Unit(benchmark::kMillisecond);

}  // namespace
