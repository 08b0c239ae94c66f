// What streaming music costs, as a share of one core: the process's CPU time over the
// wall time of a run of 60 frames a second, with the music playing and without it.
// Alone: the audio front end on OpenAL Soft's null device, which mixes in its own
// thread as a sound card's would, updated as the game updates it once a frame. Beside
// the game: the demo's farm played on the OpenGL engine (SDL_VIDEODRIVER=offscreen
// without a display), its scene music on or silenced. The counter "core_percent" is
// the run's CPU share; the music's cost is the difference between the two arguments.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "audio/audio_openal.h"
#include "core/log.h"
#include "core/module.h"
#include "core/vfs.h"
#include "models/model_dictionary.h"
#include "platform/window.h"
#include "world/game.h"

namespace {

const std::string kPiece = std::string(QM_GAME_DIR) + "/Music/Yard.ogg";
constexpr auto kFrame = std::chrono::microseconds(16667);
constexpr auto kRun = std::chrono::seconds(6);

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs frame at 60 a second for kRun; the share of one core the process used meanwhile.
template <class Frame>
double CoreShare(Frame frame) {
  const double cpu = ProcessSeconds();
  const auto start = std::chrono::steady_clock::now();
  auto next = start;
  while (next - start < kRun) {
    frame();
    next += kFrame;
    std::this_thread::sleep_until(next);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return (ProcessSeconds() - cpu) / wall * 100.0;
}

void BM_MusicAlone(benchmark::State& state) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  auto audio = std::make_unique<AudioOpenAL>();
  if (!audio->Initialize(nullptr)) {
    state.SkipWithError("no OpenAL device");
    return;
  }
  if (state.range(0) != 0 && !audio->PlayMusic(kPiece, 0.0f, true)) {
    state.SkipWithError("Music/Yard.ogg does not play (is the demo built?)");
    return;
  }
  double share = 0;
  for (auto _ : state) share = CoreShare([&] { audio->Update(1.0f / 60); });
  state.counters["core_percent"] = share;
}
BENCHMARK(BM_MusicAlone)
    ->ArgName("music")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_MusicBesideTheGame(benchmark::State& state) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  ReleaseLog();
  CreateLog(false, false);
  CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"));
  auto window = platform::Window::Create(platform::WindowConfig{});
  if (!window) {
    state.SkipWithError("no video");
    return;
  }
  RegisterModel3DDictionary();
  Game* game = CreateGame();
  StartupParams params;
  params.window = window.get();
  params.driver = DriverType::OpenGL;
  params.projectPath = "Projects/Demo.prj";
  params.startWithMenu = false;
  params.runScene = "Farm";
  params.startAudio = &StartAudio;
  if (!game->InitGame(params) || game->Frame() != 0) {
    state.SkipWithError("the demo does not start (is it built?)");
    ReleaseGame();
    return;
  }
  if (state.range(0) == 0) game->GetAudio()->StopMusic(0.0f);
  double share = 0;
  for (auto _ : state) share = CoreShare([&] { game->Frame(); });
  state.counters["core_percent"] = share;
  ReleaseGame();
  ReleaseVfs();
}
BENCHMARK(BM_MusicBesideTheGame)
    ->ArgName("music")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
