// The README's tutorial game (demo/tutorial/), as the build made it beside the demo,
// played by its replay (demo/tutorial/tutorial.replay) through SDL's queue and the input
// driver: the hero takes the key from the chest of drawers, uses the door, the player
// picks the reply that leaves, and the last box is closed. Each stretch of the replay is
// sent once the game has reached the state its "# wait" line names.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/console.h"
#include "audio/audio.h"
#include "databases/entity.h"
#include "databases/entity_manager.h"
#include "models/model_dictionary.h"
#include "platform/input_events.h"
#include "render/engine.h"
#include "scripting/game_script_manager.h"
#include "support/demo_game.h"
#include "support/gl_leak_check.h"
#include "support/log_support.h"
#include "ui/message_box.h"
#include "ui/screen_manager.h"
#include "ui/screens.h"
#include "ui/user_interface.h"
#include "world/game.h"
#include "world/game_scene_manager.h"

namespace {

using Clock = std::chrono::steady_clock;
// Bounds each wait and each sending of events separately, not the whole test.
constexpr std::chrono::seconds kWaitTimeout{120};

// A state to wait for and the input to send once it is reached. The times are still those of the
// replay file, and each event's text keeps the space that followed its time.
struct Stretch {
  std::string wait;
  std::vector<std::pair<long, std::string>> events;
};

// Splits the replay at its "# wait " lines. Other lines starting with "#", empty lines and
// anything before the first wait are dropped. A file that cannot be opened gives an empty list,
// which the test checks for before it starts the game.
std::vector<Stretch> ReadReplay(const std::string& path) {
  std::vector<Stretch> stretches;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("# wait ", 0) == 0) {
      stretches.push_back({line.substr(7), {}});
    } else if (!line.empty() && line[0] != '#' && !stretches.empty()) {
      std::istringstream fields(line);
      long ms = 0;
      fields >> ms;
      std::string rest;
      // Reading the number stops at the space after it, so the rest begins with that space: "120
      // keydown X" becomes 120 and " keydown X".
      std::getline(fields, rest);
      stretches.back().events.emplace_back(ms, rest);
    }
  }
  return stretches;
}

class TutorialGame : public qmtest::DemoGameTest {
 protected:
  // The game goes before the base fixture takes down what it set up.
  void TearDown() override {
    ReleaseGame();
    DemoGameTest::TearDown();
  }

  // Tells whether the game is in the named state right now, without running a frame. Every state
  // needs the game screen on top and fully open. A name not handled here is never reached, so a
  // misspelt "# wait" line ends in a timeout.
  bool Reached(const std::string& state) {
    ScreenManager* screens = static_cast<ScreenManager*>(game->GetScreenManager());
    Screen* top = screens->Top();
    if (!top || top->id() != kScreenGame || top->state() != kScreenOpen) return false;
    UserInterface* ui = GetUserInterface();
    GameSceneManager* scenes = game->GetSceneManager();
    if (state == "choices") return ui->mode() == kModeChoosing;
    if (state == "box") {
      const MessageBox* box = ui->messageBox();
      // The mode alone is not enough: the box must also be shown with a button in focus before
      // keys are sent to it.
      return ui->mode() == kModeMessageBox && box && box->shown() && box->focusedIndex() >= 0;
    }
    const int hero = game->GetEntityManager()->Find("Hero");
    // The hero may stand still in the middle of a script or a fade, so his own state counts only
    // together with no script running, normal mode, input enabled and the fade over.
    return state == "idle" && GetGameScriptManager()->GetScripts().empty() && ui->mode() == kModeNormal &&
           ui->IsInputEnabled() && scenes->IsFadeEnded() && game->GetEntityManager()->GetState(hero) == kEntityIdle;
  }

  ::testing::AssertionResult FramesUntil(const std::string& state) {
    const auto deadline = Clock::now() + kWaitTimeout;
    // The state is checked before the first frame, so one that already holds costs no frame.
    while (!Reached(state)) {
      if (Clock::now() > deadline) {
        return ::testing::AssertionFailure() << "timed out waiting for " << state << " (interface mode "
                                             << GetUserInterface()->mode() << ", "
                                             << GetGameScriptManager()->GetScripts().size() << " scripts running)";
      }
      if (game->Frame() != 0) return ::testing::AssertionFailure() << "the game ended waiting for " << state;
    }
    return ::testing::AssertionSuccess();
  }

  Game* game = nullptr;
};

TEST_F(TutorialGame, TheKeyFromTheChestOpensTheDoorAndTheReplyLeavesTheRoom) {
  const std::vector<Stretch> stretches = ReadReplay(QM_SOURCE_DIR "/demo/tutorial/tutorial.replay");
  ASSERT_FALSE(stretches.empty());
  RegisterModel3DDictionary();
  game = CreateGame();
  StartupParams params = DirectSceneRun("Room");
  params.projectPath = "Projects/Tutorial.prj";
  params.startScripts = &StartGameScripts;
  params.startUserInterface = &StartUserInterface;
  params.startScreens = &StartGameScreens;
  params.startAudio = &StartAudio;
  params.startConsole = &StartConsole;
  ASSERT_TRUE(game->InitGame(params)) << qmtest::LogText();
  KeepGlDriversLoaded();

  EntityManager* entities = game->GetEntityManager();
  // Noted while the replay runs and checked after it, since the states they are taken from have
  // passed by then.
  bool keyTaken = false, choseToLeave = false;
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    ASSERT_TRUE(FramesUntil(stretches[i].wait)) << "stretch " << i << "\n" << qmtest::LogText();
    // Read before this stretch's events are sent, so the key must have come from an earlier
    // stretch.
    if (stretches[i].wait == "choices") keyTaken = entities->Get(entities->Find("Key"))->GetOwner() == "Hero";
    if (stretches[i].wait == "box") choseToLeave = true;
    std::ofstream replay("stretch.replay");
    // Times are counted from the stretch's first event, because the wait before it takes a
    // different time on each run. Events at 5200 and 5250 are sent at 0 and 50.
    const long start = stretches[i].events.empty() ? 0 : stretches[i].events.front().first;
    // No separator is written here, as the event's text still begins with its own space.
    for (const auto& [ms, event] : stretches[i].events) replay << ms - start << event << "\n";
    // Closing flushes the text to disk before the driver opens the file by name.
    replay.close();
    ASSERT_TRUE(platform::LoadInputReplay("stretch.replay"));
    const auto deadline = Clock::now() + kWaitTimeout;
    // Frames run until the driver has no event left; what the events set off may still be going
    // on, and the next wait covers that.
    while (platform::PendingReplayEvents() > 0) {
      ASSERT_LT(Clock::now(), deadline) << "stretch " << i;
      ASSERT_EQ(game->Frame(), 0);
    }
  }
  // The last stretch has no following wait, so this one lets its events take effect and shows that
  // the controls come back.
  ASSERT_TRUE(FramesUntil("idle")) << qmtest::LogText();
  EXPECT_TRUE(keyTaken) << "the chest gave the key before the door asked";
  EXPECT_TRUE(choseToLeave) << "the first reply leads to the last box";
  const std::string log = qmtest::LogText();
  EXPECT_NE(log.find("Loading scene file: Scenes/Room.scn"), std::string::npos) << log;
  // The log is searched as a whole, so an error from any point of the run fails the test.
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  EXPECT_EQ(log.find("String not found"), std::string::npos) << "every text resolves\n" << log;
}

}  // namespace
