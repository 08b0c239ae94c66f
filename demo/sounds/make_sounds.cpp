// Synthesises the demo's sounds into a folder: a damped tone over a burst of noise, so
// the interface's clicks read as a press rather than a beep; the story's sounds are the
// same voice held longer, noisier or rasping.
//   qm_make_sounds <folder>   writes Over.wav, Click.wav, MenuClick.wav (the interface)
//                             and Pickup.wav, Creak.wav, Splash.wav, Winch.wav (the story)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "audio/wave_file.h"
#include "core/binary_reader.h"

namespace {

constexpr std::uint32_t kRate = 22050;

struct Click {
  const char* file;
  double seconds;
  double startHz;     // the tone glides from here...
  double endHz;       // ...to here
  double decay;       // per second
  double noise;       // share of the attack that is noise
  double noiseDecay;  // how fast that share fades, per second
  double level;       // peak, full scale 1
  double rasp = 0;    // Hz of a rough on-off beat over the whole sound; 0 for none
};

// Over is a faint tick, Click a firm press, MenuClick a lower, longer knock; Pickup a
// rising chime, Creak a slow rasping groan, Splash a wash of noise, Winch a ratchet.
constexpr Click kClicks[] = {
    {"Over.wav", 0.035, 3200, 2600, 140, 0.3, 560, 0.25},
    {"Click.wav", 0.060, 2100, 1500, 90, 0.5, 360, 0.6},
    {"MenuClick.wav", 0.090, 1100, 700, 55, 0.4, 220, 0.6},
    {"Pickup.wav", 0.200, 880, 1320, 12, 0.05, 60, 0.45},
    {"Creak.wav", 0.800, 140, 95, 2.5, 0.35, 1, 0.5, 31},
    {"Splash.wav", 0.700, 400, 120, 5, 0.95, 3, 0.6},
    {"Winch.wav", 1.200, 600, 560, 1, 0.7, 0.5, 0.4, 12},
};

std::vector<std::int16_t> Synthesise(const Click& c) {
  const auto count = static_cast<std::size_t>(c.seconds * kRate);
  std::vector<std::int16_t> samples(count);
  std::uint32_t seed = 0x2545f491u;  // fixed: the same bytes every build
  double phase = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double hz = c.startHz + (c.endHz - c.startHz) * t / c.seconds;
    phase += 2.0 * std::numbers::pi * hz / kRate;
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 8) / (1u << 24) * 2.0 - 1.0;
    const double envelope = std::exp(-c.decay * t);
    // A few samples of attack keep the start from popping.
    const double attack = std::min(1.0, static_cast<double>(i) / 16.0);
    const double noiseShare = c.noise * std::exp(-c.noiseDecay * t);
    double value = attack * envelope * c.level * ((1.0 - noiseShare) * std::sin(phase) + noiseShare * noise);
    if (c.rasp > 0) value *= 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * c.rasp * t);
    samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qm_make_sounds <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (const Click& click : kClicks) {
    const std::vector<std::int16_t> samples = Synthesise(click);
    BinaryWriter out;
    out.Raw(EncodeWave16({1, 16, kRate}, samples));
    const std::string path = (folder / click.file).string();
    if (!out.SaveTo(path)) {
      std::fprintf(stderr, "qm_make_sounds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
