// The demo's intro ("Videos/Vennacre0001.mpg", made by qmtool video at build time)
// through the game's own loop on the Direct3D driver: the title card on screen, the
// loop's length, which replayed input skips it, and the start-up that plays it only
// on that driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "core/clock.h"
#include "platform/input_events.h"
#include "platform/software_surface.h"
#include "render/engine.h"
#include "render/golden.h"
#include "support/demo_game.h"
#include "support/gl_leak_check.h"
#include "video/ffmpeg_video_player.h"
#include "video/video_fixture.h"
#include "world/game.h"
#include "world/project.h"

namespace {

constexpr const char* kIntro = "Videos/Vennacre0001.mpg";
constexpr double kIntroSeconds = 4.0;
// The title card is fully lit between its fade-in and its fade-out.
constexpr double kTitleTimes[] = {1.0, 2.0, 3.0};
constexpr double kFadeOutStarts = 3.2;
constexpr int kGoldenTolerance = 48;  // the coding noise at the letters differs from frame to frame

class IntroTest : public qmtest::DemoGameTest {
 protected:
  void SetUp() override {
    DemoGameTest::SetUp();
    if (!window) return;
    qmtest::PinSurfaceDrivers(*window);
    StartupParams params;
    params.window = window.get();
    params.driver = DriverType::DirectX;
    params.projectPath = "Projects/Demo.prj";
    ASSERT_TRUE(game.InitGame(params)) << qmtest::LogText();
    player = dynamic_cast<FfmpegVideoPlayer*>(game.GetEngine()->GetVideo());
    ASSERT_NE(player, nullptr) << "no intro player on the Direct3D driver";
    player->SetPresentObserver([this](const FfmpegVideoPlayer::Shown& shown) {
      lastShown = shown.seconds;
      for (int i = 0; i < 3; ++i) {
        if (titles[i].rgba.empty() && shown.seconds >= kTitleTimes[i]) {
          shown.surface.ReadBack(&titles[i].rgba, &titles[i].width, &titles[i].height);
        }
      }
    });
  }
  void TearDown() override {
    game.StopGame();
    DemoGameTest::TearDown();
  }

  // Plays the intro through the game's loop; answers how long it took on the game's clock.
  double PlayIntro() {
    Clock clock;
    const long double start = clock.ElapsedMs();
    game.PlayVideo(kIntro);
    return static_cast<double>(clock.ElapsedMs() - start) / 1000.0;
  }

  Game game;
  FfmpegVideoPlayer* player = nullptr;
  std::optional<double> lastShown;
  Frame32 titles[3];
};

TEST_F(IntroTest, ShowsTheTitleCardAndEndsAfterFourSeconds) {
  const double seconds = PlayIntro();
  EXPECT_FALSE(game.videoPlaying());
  EXPECT_GE(seconds, kIntroSeconds - 0.3) << "the loop ended before the intro did";
  EXPECT_LT(seconds, FfmpegVideoPlayer::PlaybackCap(kIntroSeconds)) << "the intro was cut off, not finished";
  ASSERT_TRUE(lastShown);
  EXPECT_GE(*lastShown, kIntroSeconds - 0.1) << "the last frame was not shown";
  for (int i = 0; i < 3; ++i) {
    ASSERT_FALSE(titles[i].rgba.empty()) << "nothing shown at " << kTitleTimes[i] << " s";
    EXPECT_TRUE(MatchesGolden(titles[i], "intro_title", kGoldenTolerance, "video"))
        << "at " << kTitleTimes[i] << " s";
  }
}

struct ReplayCase {
  const char* name;
  const char* events;  // ms from the loop's first poll
  bool skips;
};

class IntroReplayTest : public IntroTest, public testing::WithParamInterface<ReplayCase> {};

TEST_P(IntroReplayTest, OnlyEscapeSkipsTheRest) {
  const ReplayCase& c = GetParam();
  std::ofstream("replay.txt") << c.events;
  ASSERT_TRUE(platform::LoadInputReplay("replay.txt"));
  PlayIntro();
  EXPECT_EQ(platform::PendingReplayEvents(), 0u) << "the loop did not take the replayed input";
  ASSERT_TRUE(lastShown);
  if (c.skips) {
    EXPECT_LT(*lastShown, kFadeOutStarts) << "Escape half-way did not end the intro";
  } else {
    EXPECT_GE(*lastShown, kIntroSeconds - 0.1) << "the intro ended before its last frame";
  }
}

INSTANTIATE_TEST_SUITE_P(Input, IntroReplayTest,
                         testing::Values(ReplayCase{"Escape", "2000 keydown Escape\n", true},
                                         ReplayCase{
                                             "MouseAndOtherKeys",
                                             "1000 down left\n1040 up left\n1500 down right\n1540 up right\n"
                                             "2000 keydown Space\n2040 keyup Space\n"
                                             "2100 keydown Return\n2140 keyup Return\n",
                                             false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StartCase {
  const char* name;
  DriverType driver;
  bool plays;
};

class IntroStartTest : public qmtest::DemoGameTest, public testing::WithParamInterface<StartCase> {};

TEST_P(IntroStartTest, StartUpPlaysTheIntroOnlyOnTheDirectXDriver) {
  if (!window) return;
  qmtest::PinSurfaceDrivers(*window);
  // The demo's project as it is, naming the intro.
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(GetVfs()->ReadAll("Projects/Demo.prj", &bytes));
  Project project;
  ASSERT_TRUE(project.LoadFromMemory(bytes));
  project.introVideo = kIntro;
  const std::string path = (std::filesystem::current_path() / "Intro.prj").string();
  ASSERT_TRUE(project.Save(path));

  StartupParams params;
  params.window = window.get();
  params.driver = GetParam().driver;
  params.projectPath = path.c_str();
  Game game;
  Clock clock;
  const long double start = clock.ElapsedMs();
  ASSERT_TRUE(game.InitGame(params)) << qmtest::LogText();
  const double seconds = static_cast<double>(clock.ElapsedMs() - start) / 1000.0;
  if (GetParam().driver == DriverType::OpenGL) KeepGlDriversLoaded();
  const std::string log = qmtest::LogText();
  EXPECT_EQ(log.find("Vennacre0001.mpg") != std::string::npos, GetParam().plays) << log;
  if (GetParam().plays) {
    EXPECT_GE(seconds, kIntroSeconds - 0.3) << "start-up did not wait for the intro";
  } else {
    EXPECT_EQ(game.GetEngine()->GetVideo(), nullptr);
  }
  EXPECT_FALSE(game.videoPlaying());
  game.StopGame();
}

INSTANTIATE_TEST_SUITE_P(Drivers, IntroStartTest,
                         testing::Values(StartCase{"DirectX", DriverType::DirectX, true},
                                         StartCase{"OpenGL", DriverType::OpenGL, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
