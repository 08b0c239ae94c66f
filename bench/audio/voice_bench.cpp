// What starting a spoken line costs the frame that starts it, on OpenAL Soft's null
// device: the line looked up, its voice file found in the game folder, read, checked
// and uploaded whole, its source started. The demo's longest line, and a voice of
// half a minute to show how the cost grows with the recording.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_openal.h"
#include "audio/wave_file.h"
#include "core/binary_reader.h"
#include "core/log.h"
#include "core/module.h"
#include "core/vfs.h"
#include "databases/entity_manager.h"
#include "databases/string_manager.h"
#include "support/scratch_dir.h"
#include "world/game_entity.h"

namespace {

const std::string kGame = std::string(QM_GAME_DIR) + "/";

std::unique_ptr<AudioOpenAL> NullDeviceAudio(Vfs* vfs) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  auto audio = std::make_unique<AudioOpenAL>(vfs);
  audio->Initialize(nullptr);
  return audio;
}

// The demo's English line with the largest voice file.
std::string LongestLine() {
  std::string best;
  std::uintmax_t size = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(kGame + "Speech/_EK", ec)) {
    if (entry.path().extension() == ".wav" && entry.file_size() > size) {
      size = entry.file_size();
      best = entry.path().stem().string();
    }
  }
  return best;
}

void BM_StartVoicedLine(benchmark::State& state) {
  ModuleStack modules;
  Vfs& vfs = *CreateModule<Vfs>(nullptr, nullptr, kGame);
  StringManager& strings = CreateStringManager(modules, 0);
  const std::string line = LongestLine();
  if (line.empty() || !strings.Open("Data/Demo/Text_EK.fli")) {
    state.SkipWithError("the demo's voices or texts are not built");
    ReleaseVfs();
    return;
  }
  auto audio = NullDeviceAudio(&vfs);
  EntityServices services;
  services.strings = &strings;
  services.startVoice = [&](const TextRef& id) { return audio->PlayVoice("Speech/_EK/" + id.Id() + ".wav"); };
  EntityManager entities;
  InstallGameEntities(entities, services);
  const int hero = entities.Add("Hero");
  entities.Activate(hero);
  const TextRef id = TextRef::FromId(line);
  for (auto _ : state) {
    entities.Say(hero, id);
    state.PauseTiming();
    if (!entities.Get(hero)->IsSpeechVoiced()) {
      state.SkipWithError("the line has no voice");
      break;
    }
    entities.EndSpeech();
    audio->Update(0);
    state.ResumeTiming();
  }
  state.SetLabel(line + ".wav");
  entities.Clear();
  audio.reset();
  ReleaseVfs();
}
BENCHMARK(BM_StartVoicedLine)->Unit(benchmark::kMicrosecond);

void BM_StartVoiceOfHalfAMinute(benchmark::State& state) {
  bench_scratch::Folder folder;
  const std::string path = (folder.path() / "Long.wav").string();
  std::vector<std::int16_t> samples(30 * 22050, 1000);
  BinaryWriter out;
  out.Raw(EncodeWave16({1, 16, 22050}, samples));
  out.SaveTo(path);
  auto audio = NullDeviceAudio(nullptr);
  for (auto _ : state) {
    std::shared_ptr<GameVoice> voice = audio->PlayVoice(path);
    state.PauseTiming();
    if (!voice) {
      state.SkipWithError("the voice does not play");
      break;
    }
    voice.reset();
    audio->Update(0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartVoiceOfHalfAMinute)->Unit(benchmark::kMicrosecond);

}  // namespace
