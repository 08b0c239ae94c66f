// The console in a direct-scene run of the demo's farm yard on OpenGL, driven by
// replayed input through SDL's own queue: Tab hands the input to the console, typed
// lines run "scene_info", "stats_showFps 1" and "set_timeFactor 0", Tab gives the
// input back, and the overlay's rate then shows in the frame's top left corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "app/console.h"
#include "app/stats_overlay.h"
#include "audio/audio.h"
#include "core/text.h"
#include "models/model_dictionary.h"
#include "platform/input_events.h"
#include "render/engine.h"
#include "scripting/game_script_manager.h"
#include "support/demo_game.h"
#include "support/gl_leak_check.h"
#include "support/log_support.h"
#include "ui/screens.h"
#include "world/game.h"
#include "world/game_scene_manager.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kTimeout{60};

class ConsoleDemo : public qmtest::DemoGameTest {
 protected:
  void TearDown() override {
    ReleaseGame();
    DemoGameTest::TearDown();
  }

  // The frames of the game until done() holds after the replay's last event.
  ::testing::AssertionResult Replay(const std::string& events, const std::function<bool()>& done) {
    std::ofstream("console.replay") << events;
    if (!platform::LoadInputReplay("console.replay")) return ::testing::AssertionFailure() << "bad replay";
    const auto deadline = Clock::now() + kTimeout;
    while (platform::PendingReplayEvents() > 0 || !done()) {
      if (Clock::now() > deadline) return ::testing::AssertionFailure() << "timed out replaying:\n" << events;
      if (game->Frame() != 0) return ::testing::AssertionFailure() << "the game ended";
    }
    return ::testing::AssertionSuccess();
  }
  // Types a line and runs it; done when it entered the history.
  ::testing::AssertionResult RunLine(const std::string& line) {
    const std::size_t before = console->history().size();
    return Replay("0 text " + line + "\n0 keydown Return\n0 keyup Return\n",
                  [&] { return console->history().size() > before; });
  }
  bool Printed(const std::wstring& text) const {
    const auto& lines = console->lines();
    return std::any_of(lines.begin(), lines.end(), [&](const Console::Line& l) { return l.text == text; });
  }
  bool Listening(InputListener* listener) const {
    const auto& listeners = game->GetInputDriver()->listeners();
    return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
  }

  Game* game = nullptr;
  Console* console = nullptr;
};

TEST_F(ConsoleDemo, TabOpensItTheCommandsRunAndTabGivesTheInputBack) {
  RegisterModel3DDictionary();
  game = CreateGame();
  StartupParams params = DirectSceneRun("Farm");
  params.startScripts = &StartGameScripts;
  params.startScreens = &StartGameScreens;
  params.startAudio = &StartAudio;
  params.startConsole = &StartConsole;
  ASSERT_TRUE(game->InitGame(params)) << qmtest::LogText();
  KeepGlDriversLoaded();
  console = static_cast<Console*>(game->GetConsole());
  ASSERT_NE(console, nullptr);
  StatsOverlay* overlay = static_cast<StatsOverlay*>(game->GetStatsOverlay());
  GameSceneManager* scenes = game->GetSceneManager();
  ASSERT_TRUE(Replay("", [&] { return scenes->GetCamera() == 0; })) << qmtest::LogText();

  ASSERT_TRUE(Replay("0 keydown Tab\n0 keyup Tab\n", [&] { return console->IsOpen(); }));
  EXPECT_TRUE(Listening(console));
  EXPECT_FALSE(Listening(game)) << "the game left the listeners";

  ASSERT_TRUE(RunLine("scene_info"));
  for (const wchar_t* line : {L"< Scene Info >", L"File name: Scenes/Farm.scn", L"Scene cameras: 6"}) {
    EXPECT_TRUE(Printed(line)) << ToUtf8(line);
  }
  ASSERT_TRUE(RunLine("stats_showFps 1"));
  EXPECT_TRUE(overlay->showFps());
  EXPECT_FALSE(console->glyphs().empty()) << "the frame drew the open console";

  // A time factor of 0: every dt is 0 and the cursor stops blinking, however long the
  // frames take.
  ASSERT_TRUE(RunLine("set_timeFactor 0"));
  const bool phase = console->cursorVisible();
  const auto frozenUntil = Clock::now() + std::chrono::milliseconds(600);
  while (Clock::now() < frozenUntil) {
    ASSERT_EQ(game->Frame(), 0);
    ASSERT_EQ(game->lastFrameDelta(), 0.0f);
    ASSERT_EQ(console->cursorVisible(), phase) << "blinked on a frozen dt";
  }
  ASSERT_TRUE(RunLine("set_timeFactor 1"));
  ASSERT_TRUE(Replay("", [&] { return console->cursorVisible() != phase; })) << "blinks again";

  ASSERT_TRUE(Replay("0 keydown Tab\n0 keyup Tab\n", [&] { return !console->IsOpen(); }));
  EXPECT_TRUE(Listening(game));
  EXPECT_FALSE(Listening(console));
  EXPECT_EQ(console->history(), (std::vector<std::wstring>{L"scene_info", L"stats_showFps 1",
                                                           L"set_timeFactor 0", L"set_timeFactor 1"}));
  // The engine measures its rate over whole seconds.
  ASSERT_TRUE(Replay("", [&] { return overlay->fps() > 0; }));

  // The frame as the game draws it with the console closed: the rate in yellow at the
  // top left.
  Engine* engine = game->GetEngine();
  ASSERT_TRUE(engine->BeginScene(scenes->GetRenderCamera()));
  game->GetScreenManager()->Render();
  engine->RenderScene();
  overlay->Draw();
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  ASSERT_TRUE(engine->ReadFrame(&rgba, &width, &height));
  engine->Present();
  int yellow = 0;
  for (int y = 1; y < 11; ++y) {
    for (int x = 1; x < 80; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      if (p[0] > 200 && p[1] > 200 && p[2] < 60) ++yellow;
    }
  }
  EXPECT_GT(yellow, 20) << "no yellow rate in the corner";
  EXPECT_EQ(qmtest::LogText().find("ERROR"), std::string::npos) << qmtest::LogText();
}

// A player that ends only when Escape reaches the game (or after half a minute of
// polls): on its first poll the player presses Tab, two polls later Escape.
struct TabDuringVideo : VideoPlayer {
  static constexpr int kGiveUp = 3000;
  static inline int polls = 0;
  bool Init() override { return true; }
  bool Play(const std::string&, platform::Window*) override { return true; }
  void Stop() override {}
  bool IsFinished() override {
    ++polls;
    if (polls == 1 || polls == 3) {
      for (platform::InputKind kind : {platform::InputKind::KeyDown, platform::InputKind::KeyUp}) {
        platform::InputRecord key;
        key.kind = kind;
        key.scancode = polls == 1 ? 43 : 41;  // USB usages of Tab and Escape
        platform::PushInputRecord(key);
      }
    }
    return polls >= kGiveUp;
  }
};

TEST_F(ConsoleDemo, TabDuringTheVideoLeavesEscapeToTheVideo) {
  RegisterModel3DDictionary();
  game = CreateGame();
  StartupParams params = DirectSceneRun("Farm");
  params.startConsole = &StartConsole;
  ASSERT_TRUE(game->InitGame(params)) << qmtest::LogText();
  KeepGlDriversLoaded();
  SetVideoPlayerFactory([](int) -> std::unique_ptr<VideoPlayer> { return std::make_unique<TabDuringVideo>(); });
  game->PlayVideo("Videos/Intro.ogv");
  SetVideoPlayerFactory(nullptr);
  EXPECT_LT(TabDuringVideo::polls, TabDuringVideo::kGiveUp) << "Escape did not end the video";
  EXPECT_FALSE(game->GetConsole()->IsOpen()) << "the console opened under the video";
  EXPECT_TRUE(Listening(game));
}

}  // namespace
