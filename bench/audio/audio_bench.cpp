// The cost of a play request on OpenAL Soft's null device (ALSOFT_DRIVERS=null unless
// the caller chose a driver): a cached sound costs one source; the first play of a
// file also reads, checks and decodes it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "audio/audio_openal.h"
#include "core/vfs.h"

namespace {

const std::string kClick = std::string(QM_GAME_DIR) + "/Sounds/Click.wav";
// Well below OpenAL Soft's 256 sources per context.
constexpr std::size_t kSoundsBeforeCleanUp = 64;

// One front end at a time: each makes its context the current one.
std::unique_ptr<AudioOpenAL> NullDeviceAudio(Vfs* vfs = nullptr) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  auto audio = std::make_unique<AudioOpenAL>(vfs);
  audio->Initialize(nullptr);
  return audio;
}

void ForgetPlayingSounds(benchmark::State& state, AudioOpenAL& audio) {
  state.PauseTiming();
  audio.StopAll();
  audio.Update(0.0f);
  state.ResumeTiming();
}

void BM_PlaySoundCached(benchmark::State& state) {
  auto owned = NullDeviceAudio();
  AudioOpenAL& audio = *owned;
  if (!audio.PlaySound(kClick, false)) {
    state.SkipWithError("Sounds/Click.wav does not play");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(audio.PlaySound(kClick, false));
    if (audio.playing().size() >= kSoundsBeforeCleanUp) ForgetPlayingSounds(state, audio);
  }
  audio.StopAll();
  audio.Update(0.0f);
}
BENCHMARK(BM_PlaySoundCached);

// As the game asks: a name inside the game folder, resolved through the file system.
void BM_PlaySoundCachedByName(benchmark::State& state) {
  Vfs vfs(std::string(QM_GAME_DIR) + "/");
  auto owned = NullDeviceAudio(&vfs);
  AudioOpenAL& audio = *owned;
  if (!audio.PlaySound("Sounds/Click.wav", false)) {
    state.SkipWithError("Sounds/Click.wav does not play");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(audio.PlaySound("Sounds/Click.wav", false));
    if (audio.playing().size() >= kSoundsBeforeCleanUp) ForgetPlayingSounds(state, audio);
  }
  audio.StopAll();
  audio.Update(0.0f);
}
BENCHMARK(BM_PlaySoundCachedByName);

void BM_PlaySoundFirstTime(benchmark::State& state) {
  auto owned = NullDeviceAudio();
  AudioOpenAL& audio = *owned;
  for (auto _ : state) {
    if (!audio.PlaySound(kClick, false)) {
      state.SkipWithError("Sounds/Click.wav does not play");
      break;
    }
    state.PauseTiming();
    audio.StopAll();
    audio.Update(0.0f);
    audio.dictionary()->Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlaySoundFirstTime);

}  // namespace
