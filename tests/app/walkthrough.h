// The demo's walkthrough replay (demo/replays/walkthrough.replay) played through SDL's
// own queue and the input driver, on the real clock, one stretch at a time: each is
// sent once the game has reached the state its "# wait" line names, and the frame at a
// "# capture" line is held to its golden. Shared by the run from the main menu, which
// saves at every stretch that begins with the hero idle, and the runs that load one of
// those saves and play on from there.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/script_sound.h"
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

namespace qmtest {

using Clock = std::chrono::steady_clock;
// Every wait of the walkthrough is over in seconds; this bounds a stuck one on a busy
// machine.
inline constexpr std::chrono::seconds kWaitTimeout{120};
// The characters' idle poses follow each run's own frame times, so a frame is held to
// its golden by the share of pixels that agree.
inline constexpr int kPixelTolerance = 24;
inline constexpr double kAgreement = 0.95;

// The cameras the whole walkthrough passes through: the yard, the barn's outside, the
// barn's inside by its two cameras, out through the yard, the lane and the well, and
// back into the yard.
inline const std::vector<int> kWalkthroughCameras{0, 1, 2, 3, 2, 1, 0, 4, 5, 4, 0};

// One stretch of the replay: the state to wait for, a frame to capture there, and the
// events, their times counted from the stretch's first.
struct Stretch {
  std::string wait, capture;
  std::vector<std::pair<long, std::string>> events;
};

inline std::vector<Stretch> ReadWalkthrough() {
  std::vector<Stretch> stretches;
  std::ifstream in(QM_SOURCE_DIR "/demo/replays/walkthrough.replay");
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

// The stretches that begin with the hero idle and the controls given back: the safe
// points of the walkthrough, where it saves.
inline std::vector<int> SavedStretches() {
  std::vector<int> saved;
  const std::vector<Stretch> stretches = ReadWalkthrough();
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    if (stretches[i].wait == "idle") saved.push_back(static_cast<int>(i));
  }
  return saved;
}

// Where the run from the main menu leaves the save it took before stretch `stretch`
// ("<n>.sav") and how many cameras it had passed through by then ("<n>.cameras"), one
// folder per driver.
inline std::string WalkthroughSave(const std::string& driver, int stretch, const char* extension) {
  char name[16];
  std::snprintf(name, sizeof name, "%02d", stretch);
  return std::string(QM_BINARY_DIR "/tests/app/walkthrough_saves/") + driver + "/" + name + extension;
}

inline const char* LanguageSuffix(int id) {
  static const char* kSuffixes[] = {"", "_EK", "_SP", "_FR", "_GE", "_IT"};
  return id >= 0 && id < 6 ? kSuffixes[id] : nullptr;
}

class WalkthroughTest : public DemoGameTest {
 protected:
  void TearDown() override {
    ReleaseGame();
    DemoGameTest::TearDown();
  }

  // The game from its main menu, its saves in this test's own folder.
  void StartGame(DriverType driver, int language) {
    setenv("XDG_DATA_HOME", (std::filesystem::current_path() / "data").c_str(), 1);
    stretches = ReadWalkthrough();
    ASSERT_FALSE(stretches.empty()) << "the walkthrough's stretches";
    RegisterModel3DDictionary();
    game = CreateGame();
    StartupParams params = DirectSceneRun("Farm");
    params.driver = driver;
    params.startWithMenu = true;
    params.language = language;
    params.getLanguageSuffix = &LanguageSuffix;
    params.startScripts = &StartScriptsWithSound;
    params.startUserInterface = &StartUserInterface;
    params.startScreens = &StartGameScreens;
    params.startAudio = &StartAudio;
    params.startConsole = &StartConsole;
    ASSERT_TRUE(game->InitGame(params)) << LogText();
    KeepGlDriversLoaded();
    this->language = language;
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

  void KeepCamera() {
    const int camera = game->GetSceneManager()->GetCamera();
    if (camera >= 0 && (cameras.empty() || cameras.back() != camera)) cameras.push_back(camera);
  }

  // Frames until done() holds; the scene's cameras as they change are kept.
  ::testing::AssertionResult FramesUntil(const std::function<bool()>& done, const std::string& what) {
    const auto deadline = Clock::now() + kWaitTimeout;
    while (!done()) {
      if (Clock::now() > deadline) return ::testing::AssertionFailure() << "timed out waiting for " << what;
      if (game->Frame() != 0) return ::testing::AssertionFailure() << "the game ended waiting for " << what;
      KeepCamera();
    }
    return ::testing::AssertionSuccess();
  }

  // Sends the events, their times counted from the first, and runs frames until the
  // last is out; false when the game ended meanwhile.
  ::testing::AssertionResult Send(const std::vector<std::pair<long, std::string>>& events,
                                  const std::string& what) {
    std::ofstream replay("stretch.replay", std::ios::trunc);
    const long start = events.empty() ? 0 : events.front().first;
    for (const auto& [ms, event] : events) replay << ms - start << " " << event << "\n";
    replay.close();
    if (!platform::LoadInputReplay("stretch.replay")) return ::testing::AssertionFailure() << what;
    const auto deadline = Clock::now() + kWaitTimeout;
    while (platform::PendingReplayEvents() > 0 && quit == 0) {
      if (Clock::now() > deadline) return ::testing::AssertionFailure() << "timed out sending " << what;
      quit = game->Frame();
      KeepCamera();
    }
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult Key(const char* key) {
    return Send({{0, std::string("keydown ") + key}, {50, std::string("keyup ") + key}}, key);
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

  // The frame at the stretch's capture line held to its golden (the goldens are the
  // English game's).
  void Capture(const Stretch& stretch, DriverType driver) {
    if (stretch.capture.empty() || language != 1) return;
    const Frame32 frame = Draw();
    const std::string golden = "walkthrough_" + stretch.capture;
    if (std::getenv("QM_UPDATE_GOLDEN") && driver == DriverType::OpenGL) {
      EXPECT_TRUE(MatchesGolden(frame, golden, 0, "app"));
      return;
    }
    const double agreement = GoldenAgreement(frame, golden, kPixelTolerance, "app");
    if (agreement < kAgreement) SavePngRgba(golden + ".actual.png", frame.width, frame.height, frame.rgba.data());
    EXPECT_GE(agreement, kAgreement) << stretch.capture << ": the frame is written to " << golden
                                     << ".actual.png";
  }

  // Stretch i played: its wait, its capture, its events.
  void Play(std::size_t i, DriverType driver) {
    const Stretch& stretch = stretches[i];
    ASSERT_TRUE(FramesUntil([&] { return Reached(stretch.wait); }, stretch.wait)) << "stretch " << i << "\n"
                                                                                  << LogText();
    Capture(stretch, driver);
    ASSERT_TRUE(Send(stretch.events, "stretch " + std::to_string(i))) << LogText();
  }

  // "Exit" on the main menu ends the frames.
  void ExpectExit() {
    const auto deadline = Clock::now() + kWaitTimeout;
    while (quit == 0 && Clock::now() < deadline) quit = game->Frame();
    EXPECT_EQ(quit, 1) << "Exit ends the game";
  }

  void ExpectCleanLog(std::size_t sceneLoads) {
    const std::string log = LogText();
    EXPECT_EQ(CountOf(log, "Loading scene file: Scenes/Farm.scn"), sceneLoads)
        << "one scene holds the farm's three places\n"
        << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    EXPECT_EQ(log.find("String not found"), std::string::npos) << "every text resolves\n" << log;
  }

  Game* game = nullptr;
  std::vector<Stretch> stretches;
  std::vector<int> cameras;
  int language = 1;
  int quit = 0;
};

}  // namespace qmtest
