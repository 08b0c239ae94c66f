// The demo played to its end by its walkthrough replay (demo/replays/walkthrough.replay)
// through SDL's own queue and the input driver, on the real clock: from the main menu
// into the farm, through the yard, the barn's inside and the lane to the well, to the
// credits, back to the main menu and out through "Exit". Each stretch of the replay is
// sent once the game has reached the state its "# wait" line names; the frames at its
// "# capture" lines are held to goldens. Both drivers, in English and in Spanish.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/console.h"
#include "audio/audio.h"
#include "databases/entity_manager.h"
#include "models/model_dictionary.h"
#include "platform/input_events.h"
#include "render/engine.h"
#include "render/golden.h"
#include "scripting/game_script_manager.h"
#include "support/demo_game.h"
#include "support/gl_leak_check.h"
#include "support/log_support.h"
#include "ui/screen_manager.h"
#include "ui/screens.h"
#include "ui/user_interface.h"
#include "world/game.h"
#include "world/game_scene_manager.h"

namespace {

using Clock = std::chrono::steady_clock;
// Every wait of the walkthrough is over in seconds; this bounds a stuck one on a busy
// machine.
constexpr std::chrono::seconds kWaitTimeout{120};
// The characters' idle poses follow each run's own frame times, so a frame is held to
// its golden by the share of pixels that agree.
constexpr int kPixelTolerance = 24;
constexpr double kAgreement = 0.95;

const char* Suffix(int id) {
  static const char* kSuffixes[] = {"", "_EK", "_SP", "_FR", "_GE", "_IT"};
  return id >= 0 && id < 6 ? kSuffixes[id] : nullptr;
}

// One stretch of the replay: the state to wait for, a frame to capture there, and the
// events, their times counted from the stretch's first.
struct Stretch {
  std::string wait, capture;
  std::vector<std::pair<long, std::string>> events;
};

std::vector<Stretch> ReadWalkthrough(const std::string& path) {
  std::vector<Stretch> stretches;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("# wait ", 0) == 0) {
      stretches.push_back({line.substr(7), {}, {}});
    } else if (line.rfind("# capture ", 0) == 0 && !stretches.empty()) {
      stretches.back().capture = line.substr(10);
    } else if (!line.empty() && line[0] != '#' && !stretches.empty()) {
      std::istringstream fields(line);
      long ms = 0;
      fields >> ms;
      std::string rest;
      std::getline(fields, rest);
      stretches.back().events.emplace_back(ms, rest);
    }
  }
  return stretches;
}

struct Playthrough {
  DriverType driver;
  int language;
  const char* name;
};

class Walkthrough : public qmtest::DemoGameTest, public ::testing::WithParamInterface<Playthrough> {
 protected:
  void TearDown() override {
    ReleaseGame();
    DemoGameTest::TearDown();
  }

  bool Reached(const std::string& state) {
    ScreenManager* screens = static_cast<ScreenManager*>(game->GetScreenManager());
    Screen* top = screens->Top();
    const int topId = top ? top->id() : -1;
    GameSceneManager* scenes = game->GetSceneManager();
    GameScriptManager* scripts = GetGameScriptManager();
    UserInterface* ui = GetUserInterface();
    if (state == "menu") return topId == kScreenMainMenu && top->state() == kScreenOpen;
    if (state == "credits") return topId == kScreenCredits && top->state() == kScreenOpen;
    if (topId != kScreenGame || top->state() != kScreenOpen) return false;
    if (state == "choices") return ui->mode() == kModeChoosing;
    // A box takes the keys once it has grown open with a button in focus.
    if (state == "box") {
      const MessageBox* box = ui->messageBox();
      return ui->mode() == kModeMessageBox && box && box->shown() && box->focusedIndex() >= 0 &&
             scenes->cameraTimer() >= 2;
    }
    const bool scriptsDone = scripts->GetScripts().empty();
    // The hero stands with the controls given back, and the camera may switch at once
    // when the next walk takes him into another camera's cells.
    const int hero = game->GetEntityManager()->Find("Hero");
    return state == "idle" && scriptsDone && ui->mode() == kModeNormal && ui->IsInputEnabled() &&
           scenes->IsFadeEnded() && game->GetEntityManager()->GetState(hero) == kEntityIdle &&
           scenes->cameraTimer() >= 2;
  }

  // Frames until done() holds; the scene's cameras as they change are kept.
  ::testing::AssertionResult FramesUntil(const std::function<bool()>& done, const std::string& what) {
    const auto deadline = Clock::now() + kWaitTimeout;
    while (!done()) {
      if (Clock::now() > deadline) return ::testing::AssertionFailure() << "timed out waiting for " << what;
      if (game->Frame() != 0) return ::testing::AssertionFailure() << "the game ended waiting for " << what;
      const int camera = game->GetSceneManager()->GetCamera();
      if (camera >= 0 && (cameras.empty() || cameras.back() != camera)) cameras.push_back(camera);
    }
    return ::testing::AssertionSuccess();
  }

  Frame32 Draw() {
    Engine* engine = game->GetEngine();
    Frame32 frame;
    EXPECT_TRUE(engine->BeginScene(game->GetSceneManager()->GetRenderCamera()));
    game->GetScreenManager()->Render();
    engine->RenderScene();
    EXPECT_TRUE(engine->ReadFrame(&frame.rgba, &frame.width, &frame.height));
    engine->Present();
    return frame;
  }

  Game* game = nullptr;
  std::vector<int> cameras;
};

TEST_P(Walkthrough, PlaysFromTheMainMenuToTheCreditsAndOutThroughExit) {
  const Playthrough& run = GetParam();
  const std::vector<Stretch> stretches = ReadWalkthrough(QM_SOURCE_DIR "/demo/replays/walkthrough.replay");
  ASSERT_FALSE(stretches.empty()) << "the walkthrough's stretches";

  RegisterModel3DDictionary();
  game = CreateGame();
  StartupParams params = DirectSceneRun("Farm");
  params.driver = run.driver;
  params.startWithMenu = true;
  params.language = run.language;
  params.getLanguageSuffix = &Suffix;
  params.startScripts = &StartGameScripts;
  params.startUserInterface = &StartUserInterface;
  params.startScreens = &StartGameScreens;
  params.startAudio = &StartAudio;
  params.startConsole = &StartConsole;
  ASSERT_TRUE(game->InitGame(params)) << qmtest::LogText();
  KeepGlDriversLoaded();

  int quit = 0;
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    const Stretch& stretch = stretches[i];
    ASSERT_TRUE(FramesUntil([&] { return Reached(stretch.wait); }, stretch.wait)) << "stretch " << i << "\n"
                                                                                  << qmtest::LogText();
    if (!stretch.capture.empty() && run.language == 1) {
      const Frame32 frame = Draw();
      const std::string golden = "walkthrough_" + stretch.capture;
      if (std::getenv("QM_UPDATE_GOLDEN") && run.driver == DriverType::OpenGL) {
        EXPECT_TRUE(MatchesGolden(frame, golden, 0, "app"));
      } else {
        const double agreement = GoldenAgreement(frame, golden, kPixelTolerance, "app");
        if (agreement < kAgreement)
          SavePngRgba(golden + ".actual.png", frame.width, frame.height, frame.rgba.data());
        EXPECT_GE(agreement, kAgreement)
            << stretch.capture << ": the frame is written to " << golden << ".actual.png";
      }
    }
    std::ofstream replay("stretch.replay");
    const long start = stretch.events.empty() ? 0 : stretch.events.front().first;
    for (const auto& [ms, event] : stretch.events) replay << ms - start << event << "\n";
    replay.close();
    ASSERT_TRUE(platform::LoadInputReplay("stretch.replay"));
    const auto deadline = Clock::now() + kWaitTimeout;
    while (platform::PendingReplayEvents() > 0 && quit == 0) {
      ASSERT_LT(Clock::now(), deadline) << "stretch " << i << " of the replay";
      quit = game->Frame();
      const int camera = game->GetSceneManager()->GetCamera();
      if (camera >= 0 && (cameras.empty() || cameras.back() != camera)) cameras.push_back(camera);
    }
  }
  // "Exit" on the main menu ends the frames.
  const auto deadline = Clock::now() + kWaitTimeout;
  while (quit == 0 && Clock::now() < deadline) quit = game->Frame();
  EXPECT_EQ(quit, 1) << "Exit ends the game";

  // The yard, the barn's outside, the barn's inside by its two cameras, out through the
  // yard, the lane and the well, and back into the yard.
  EXPECT_EQ(cameras, (std::vector<int>{0, 1, 2, 3, 2, 1, 0, 4, 5, 4, 0}));
  const std::string log = qmtest::LogText();
  std::size_t loads = 0;
  for (std::size_t at = log.find("Loading scene file: Scenes/Farm.scn"); at != std::string::npos;
       at = log.find("Loading scene file: Scenes/Farm.scn", at + 1)) {
    ++loads;
  }
  EXPECT_EQ(loads, 1u) << "one scene holds the farm's three places\n" << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  EXPECT_EQ(log.find("String not found"), std::string::npos) << "every text resolves\n" << log;
}

INSTANTIATE_TEST_SUITE_P(, Walkthrough,
                         ::testing::Values(Playthrough{DriverType::OpenGL, 1, "OpenGL"},
                                           Playthrough{DriverType::DirectX, 1, "Direct3D"},
                                           Playthrough{DriverType::OpenGL, 2, "OpenGLSpanish"}),
                         [](const ::testing::TestParamInfo<Playthrough>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
