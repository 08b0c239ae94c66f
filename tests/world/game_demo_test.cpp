/*
 * Starts the whole game on the demo project with a window and an OpenGL engine, then follows it
 * through three stages: what the start logged and loaded, how the hero entity changes state, and
 * how replayed input reaches a listener through the game's frames. The log, the file system and
 * the managers are global, so each stage builds on the one before, and the listener must be added
 * before the first frame takes events from the replay. Without a window the test is skipped.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "core/module.h"
#include "core/vfs.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "databases/string_manager.h"
#include "models/model_dictionary.h"
#include "platform/input_events.h"
#include "platform/window.h"
#include "render/engine.h"
#include "support/gl_leak_check.h"
#include "support/test_directory.h"
#include "world/game.h"

namespace {

// Language ids run from 0 to 5; an id outside that range gives nullptr. Id 2 gives "_SP".
const char* Suffix(int id) {
  static const char* kSuffixes[] = {"", "_EK", "_SP", "_FR", "_GE", "_IT"};
  return id >= 0 && id < 6 ? kSuffixes[id] : nullptr;
}

struct Keys : InputListener {
  std::vector<int> downs;
  int leftPresses = 0;
  MouseState last;
  void OnKeyDown(int code, const std::uint8_t*) override { downs.push_back(code); }
  void OnLeftButtonDown(const MouseState& m) override {
    ++leftPresses;
    last = m;
  }
};

TEST(GameDemo, StartsOnTheBuiltProjectAndHearsReplayedInput) {
  qmtest::TestDirectory dir;
  ReleaseLog();
  CreateLog(true, true);
  // The game folder is the current directory of a real run.
  CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"));
  // The game gets only a raw pointer to the window. Declared before the game, the window is
  // destroyed after it.
  auto window = platform::Window::Create(platform::WindowConfig{});
  if (!window) GTEST_SKIP() << "no video";

  StartupParams params;
  params.window = window.get();
  params.driver = DriverType::OpenGL;
  params.projectPath = "Projects/Demo.prj";
  params.language = 2;
  params.getLanguageSuffix = &Suffix;
  RegisterModel3DDictionary();  // as the entry point does
  Game game;
  ASSERT_TRUE(game.InitGame(params)) << qmtest::LogText();
  KeepGlDriversLoaded();
  std::string log = qmtest::LogText();
  EXPECT_NE(log.find("Set strings file: Data/Demo/Text_SP.fli"), std::string::npos) << log;
  EXPECT_EQ(log.find("Swith to default"), std::string::npos) << "the demo has its Spanish texts";
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  EXPECT_EQ(game.GetScriptFolder(), "./Scripts/Demo/");
  EXPECT_EQ(GetEntityManager()->Find("farmer"), 1);
  TextRef credits = game.GetProject().menuTexts[2];
  // The literal is in two pieces because a hex escape swallows every hex digit after it, and the d
  // of "ditos" is one.
  EXPECT_STREQ(GetStringManager()->Lookup(credits),
               "Cr\xE9"
               "ditos");
  ASSERT_NE(GetScriptDatabase()->FindScriptFile(kScriptVerbDefault, "Look"), nullptr);

  // The project's entities are the world's: the Hero gets its character, stands idle,
  // walks and speaks its lines.
  EntityManager* entities = GetEntityManager();
  const int hero = entities->Find("hero");
  entities->Activate(hero);
  ASSERT_NE(entities->GetClump(hero), nullptr) << qmtest::LogText();
  EXPECT_EQ(entities->GetState(hero), kEntityIdle);
  entities->WalkAlong(hero, {{0, 0, 0}, {0, 0, 100}});
  entities->Update(0.1f);
  EXPECT_EQ(entities->GetState(hero), kEntityWalking);
  entities->Say(hero, entities->GetTextId(hero));
  EXPECT_EQ(entities->GetState(hero), kEntityTalking) << "the Hero's name is a text of the project";

  {
    std::ofstream replay("demo_replay.txt");
    // The double click comes in one frame: presses frames apart could fall outside the
    // double-click time on a busy machine.
    replay << "0 move 200 150\n0 down left\n0 up left\n0 down left\n20 keydown Escape\n20 keyup Escape\n";
  }
  ASSERT_TRUE(platform::LoadInputReplay("demo_replay.txt"));
  Keys keys;
  game.GetInputDriver()->AddListener(&keys);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // An empty replay is not enough to stop: the key must also have reached the listener. The
  // deadline turns a lost key into failed checks below instead of an endless loop.
  while ((platform::PendingReplayEvents() > 0 || keys.downs.empty()) &&
         std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(game.Frame(), 0);
  }
  EXPECT_EQ(keys.downs, std::vector<int>{kKeyEscape});
  EXPECT_EQ(keys.leftPresses, 2);
  EXPECT_EQ(keys.last.x, 200);
  EXPECT_EQ(keys.last.y, 150);
  EXPECT_EQ(keys.last.doubleClick, 1) << "two presses at the same place";
  // The driver was given a pointer to this local, which is destroyed before the game, so it is
  // taken off first.
  game.GetInputDriver()->RemoveListener(&keys);

  game.StopGame();
  ReleaseVfs();
  ReleaseLog();
}

}  // namespace
