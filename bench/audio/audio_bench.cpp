// The cost of a play request on OpenAL Soft's null device (ALSOFT_DRIVERS=null unless
// the caller chose a driver): a cached sound costs one source; the first play of a
// file also reads, checks and decodes it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "audio/audio_openal.h"

namespace {

const std::string kClick = std::string(QM_GAME_DIR) + "/Sounds/Click.wav";
// Well below OpenAL Soft's 256 sources per context.
constexpr std::size_t kSoundsBeforeCleanUp = 64;

AudioOpenAL& NullDeviceAudio() {
  setenv("ALSOFT_DRIVERS", "null", 0);
  static AudioOpenAL audio;
  static bool started = audio.Initialize(nullptr);
  (void)started;
  return audio;
}

void ForgetPlayingSounds(benchmark::State& state, AudioOpenAL& audio) {
  state.PauseTiming();
  audio.StopAll();
  audio.Update(0.0f);
  state.ResumeTiming();
}

void BM_PlaySoundCached(benchmark::State& state) {
  AudioOpenAL& audio = NullDeviceAudio();
  if (!audio.PlaySound(kClick, false)) {
    state.SkipWithError("Sounds/Click.wav does not play");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(audio.PlaySound(kClick, false));
    if (audio.playing().size() >= kSoundsBeforeCleanUp) ForgetPlayingSounds(state, audio);
  }
  ForgetPlayingSounds(state, audio);
}
BENCHMARK(BM_PlaySoundCached);

void BM_PlaySoundFirstTime(benchmark::State& state) {
  AudioOpenAL& audio = NullDeviceAudio();
  for (auto _ : state) {
    benchmark::DoNotOptimize(audio.PlaySound(kClick, false));
    state.PauseTiming();
    audio.StopAll();
    audio.Update(0.0f);
    audio.dictionary()->Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlaySoundFirstTime);

}  // namespace
