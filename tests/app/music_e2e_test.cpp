// The demo's music in the game: the yard's piece heard once the farm has loaded (in what
// OpenAL's wave backend recorded, wave_backend.conf), and the music following the Hero
// from the yard into the barn, back through the yard and down the lane, each place
// cross-fading into the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_fixtures.h"
#include "databases/entity_manager.h"
#include "models/model_dictionary.h"
#include "support/demo_game.h"
#include "support/gl_leak_check.h"
#include "support/log_support.h"
#include "world/game.h"
#include "world/game_entity.h"
#include "world/game_scene_manager.h"

namespace {

constexpr int kMixRate = 44100;  // wave_backend.conf

class MusicE2E : public qmtest::DemoGameTest {
 protected:
  void TearDown() override {
    ReleaseGame();
    DemoGameTest::TearDown();
  }
  void Start() {
    RegisterModel3DDictionary();
    game = CreateGame();
    StartupParams params = DirectSceneRun("Farm");
    params.startAudio = &StartAudio;
    ASSERT_TRUE(game->InitGame(params)) << qmtest::LogText();
    KeepGlDriversLoaded();
    ASSERT_EQ(game->Frame(), 0) << qmtest::LogText();
    music = GetAudio()->music();
    ASSERT_NE(music, nullptr);
  }
  Game* game = nullptr;
  MusicPlayer* music = nullptr;
};

TEST_F(MusicE2E, TheYardsMusicIsHeardOnceTheFarmHasLoaded) {
  Start();
  EXPECT_EQ(music->current(), "Music/Yard.ogg");
  // A second of the mixer's own time, the game's frames running meanwhile: a silent
  // sound that ends by itself.
  const std::string timer =
      qmtest::WriteLevelWave(std::filesystem::current_path().string() + "/Timer.wav", 1.0, 0);
  GetVfs()->AllowPlayerName(timer);
  Sound* clock = GetAudio()->PlaySound(timer, false, AudioChannel::Sounds);
  ASSERT_NE(clock, nullptr);
  // The frame lets the sound go once it has ended: it is done when it has left the list.
  ASSERT_TRUE(qmtest::WaitFor([&] {
    EXPECT_EQ(game->Frame(), 0);
    const auto& playing = GetAudio()->playing();
    return std::none_of(playing.begin(), playing.end(),
                        [&](const auto& sound) { return sound.get() == clock; });
  }));
  const std::string log = qmtest::LogText();
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  ReleaseGame();
  game = nullptr;
  const std::vector<int> mix = qmtest::RecordedMix();
  const auto heard = std::count_if(mix.begin(), mix.end(), [](int v) { return v > 200; });
  EXPECT_GT(static_cast<double>(heard) / kMixRate, 0.8) << "the yard's piece, from the load on";
  EXPECT_GT(*std::max_element(mix.begin(), mix.end()), 4000);
}

TEST_F(MusicE2E, TheMusicFollowsTheHeroFromTheYardIntoTheBarnAndOutDownTheLane) {
  Start();
  GameSceneManager* scenes = GetGameSceneManager();
  EntityManager* entities = GetEntityManager();
  const int heroIndex = entities->Find("Hero");
  Entity* hero = entities->Get(heroIndex);
  ASSERT_NE(hero, nullptr);
  PathNetwork* network = scenes->GetSceneLoader().FindNetwork(hero->GetNetworkId());
  ASSERT_NE(network, nullptr);
  scenes->SetCameraEntity(heroIndex);
  game->SetTimeScale(4);

  std::vector<std::string> pieces{music->current()};
  std::size_t mostAtOnce = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  auto frame = [&] {
    ASSERT_EQ(game->Frame(), 0);
    if (music->current() != pieces.back()) pieces.push_back(music->current());
    mostAtOnce = std::max(mostAtOnce, music->pieceCount());
  };
  for (const char* point : {"BarnInside", "WellFront"}) {
    PathPoint* target = network->FindPointByName(point);
    ASSERT_NE(target, nullptr) << point;
    std::vector<Vector3> path;
    ASSERT_TRUE(network->FindPath(GetEntityPosition(*hero), target->GetPosition(), &path)) << point;
    // A camera switch waits two seconds after the last one.
    while (scenes->cameraTimer() < 2 && std::chrono::steady_clock::now() < deadline) frame();
    hero->WalkAlong(path);
    while (hero->GetState() != kEntityIdle && std::chrono::steady_clock::now() < deadline) frame();
    ASSERT_EQ(hero->GetState(), kEntityIdle) << point;
  }
  // The last fade ends on the wall clock, whatever the time scale.
  while (music->pieceCount() > 1 && std::chrono::steady_clock::now() < deadline) frame();

  // From the barn the way to the well goes back through the yard.
  EXPECT_EQ(pieces, (std::vector<std::string>{"Music/Yard.ogg", "Music/Barn.ogg", "Music/Yard.ogg",
                                              "Music/Lane.ogg"}));
  EXPECT_GE(mostAtOnce, 2u) << "each place's piece crossing the next's";
  EXPECT_EQ(music->pieceCount(), 1u);
  const std::string log = qmtest::LogText();
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
}

}  // namespace
