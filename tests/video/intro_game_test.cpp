// The demo's intro ("Videos/Vennacre0001.mpg", made by qmtool video at build time and
// named by the demo's project) played by the game's start-up on the Direct3D driver:
// the title card on screen, the loop's length, which replayed input skips it; and the
// start-up on OpenGL that goes straight on.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "core/clock.h"
#include "drivers/drivers.h"
#include "platform/input_events.h"
#include "platform/software_surface.h"
#include "render/engine.h"
#include "render/golden.h"
#include "support/demo_game.h"
#include "support/gl_leak_check.h"
#include "video/ffmpeg_video_player.h"
#include "video/video_fixture.h"
#include "world/game.h"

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
    // The engine the start-up will adopt, asked for its player before it starts so
    // that the frames the start-up shows are watched.
    ASSERT_TRUE(CreateEngine(DriverType::DirectX));
    player = dynamic_cast<FfmpegVideoPlayer*>(GetEngine()->GetVideo());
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
    DestroyEngine();  // when the start-up never took it
    DemoGameTest::TearDown();
  }

  // The game's start on the demo project, the intro included; answers how long it took
  // on the game's clock.
  double StartGame() {
    StartupParams params;
    params.window = window.get();
    params.driver = DriverType::DirectX;
    params.projectPath = "Projects/Demo.prj";
    Clock clock;
    const long double start = clock.ElapsedMs();
    EXPECT_TRUE(game.InitGame(params)) << qmtest::LogText();
    return static_cast<double>(clock.ElapsedMs() - start) / 1000.0;
  }

  Game game;
  FfmpegVideoPlayer* player = nullptr;
  std::optional<double> lastShown;
  Frame32 titles[3];
};

TEST_F(IntroTest, ShowsTheTitleCardAndEndsAfterFourSeconds) {
  const double seconds = StartGame();
  EXPECT_NE(qmtest::LogText().find(kIntro), std::string::npos) << "the demo's project names no intro";
  EXPECT_FALSE(game.videoPlaying());
  EXPECT_GE(seconds, kIntroSeconds - 0.3) << "the start-up did not wait for the intro";
  EXPECT_FALSE(player->stats().cutOff) << "the intro was cut off, not finished";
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
  const char* events;  // ms from the first poll, the intro loop's
  bool skips;
};

class IntroReplayTest : public IntroTest, public testing::WithParamInterface<ReplayCase> {};

TEST_P(IntroReplayTest, OnlyEscapeSkipsTheRest) {
  const ReplayCase& c = GetParam();
  std::ofstream("replay.txt") << c.events;
  ASSERT_TRUE(platform::LoadInputReplay("replay.txt"));
  StartGame();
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

using IntroOnOpenGL = qmtest::DemoGameTest;

TEST_F(IntroOnOpenGL, StartUpGoesStraightOn) {
  StartupParams params = DirectSceneRun("Farm");
  params.startWithMenu = true;
  Game game;
  ASSERT_TRUE(game.InitGame(params)) << qmtest::LogText();
  KeepGlDriversLoaded();
  EXPECT_EQ(game.GetEngine()->GetVideo(), nullptr);
  EXPECT_FALSE(game.videoPlaying());
  EXPECT_EQ(qmtest::LogText().find("Vennacre0001"), std::string::npos) << "the intro was opened";
  game.StopGame();
}

}  // namespace
