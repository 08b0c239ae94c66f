// The game script manager in the game: a direct-scene run of the demo's farm yard
// starts the yard's scene script from the project's script folder, and the frames run
// it to its end: the farmer turns to the hero and says his line. Then a script walks
// the hero to the floor under the mouse.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/module.h"
#include "databases/entity_manager.h"
#include "models/model_dictionary.h"
#include "render/engine.h"
#include "script_fixture.h"
#include "scripting/game_script_manager.h"
#include "support/demo_game.h"
#include "support/gl_leak_check.h"
#include "world/game.h"
#include "world/game_entity.h"
#include "world/game_scene_manager.h"

namespace {

class GameScripts : public qmtest::DemoGameTest {};

TEST_F(GameScripts, TheDemoYardsSceneScriptRunsToItsEnd) {
  RegisterModel3DDictionary();
  StartupParams params = DirectSceneRun("Farm");
  params.startScripts = &StartGameScripts;
  Game game;
  ASSERT_TRUE(game.InitGame(params)) << qmtest::LogText();
  KeepGlDriversLoaded();
  GameScriptManager* scripts = GetGameScriptManager();
  ASSERT_NE(scripts, nullptr);
  EXPECT_EQ(game.GetScripts(), scripts);
  EXPECT_EQ(scripts->GetScriptFolder(), "./Scripts/Demo/");
  ASSERT_EQ(game.Frame(), 0) << qmtest::LogText();
  ASSERT_EQ(scripts->GetScripts().size(), 1u) << qmtest::LogText();
  EXPECT_EQ(scripts->GetScripts()[0]->GetName(), "Farm");

  EntityManager* entities = GetEntityManager();
  const int farmer = entities->Find("Farmer");
  bool talked = false;
  game.SetTimeScale(4);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!scripts->GetScripts().empty() && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(game.Frame(), 0);
    talked = talked || entities->GetState(farmer) == kEntityTalking;
  }
  EXPECT_TRUE(scripts->GetScripts().empty()) << "the scene script ended";
  EXPECT_TRUE(talked);
  EXPECT_EQ(entities->GetSpokenTextId(farmer).Id(), "ENFA02");
  const std::string log = qmtest::LogText();
  EXPECT_NE(log.find("[GAME_SCRIPT_MANAGER]: Init."), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

  // A walk to the yard floor under the mouse, picked through the scene's geometry.
  qmtest::RecordingUserInterface ui;
  GameSceneManager* scenes = GetGameSceneManager();
  const Vector3 well{400, 0, 400};
  Vector3 screen;
  GetEngine()->ProjectToScreen(&screen, well, scenes->GetRenderCamera());
  ui.mouseX = static_cast<int>(std::lround(screen.x));
  ui.mouseY = static_cast<int>(std::lround(screen.y));
  scripts->SetUserInterface(&ui);
  scripts->SetScriptFolder(std::filesystem::current_path().string() + "/");
  std::ofstream("Cursor.sc") << "qmEntityWalkToCursor('Hero')\n"
                                "while not qmEntityIsReady('Hero') do qmDelayScript(0.1) end\n";
  ASSERT_NE(scripts->RunScript("Cursor.sc"), nullptr);
  Entity* hero = entities->Get(entities->Find("Hero"));
  const auto walkDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!scripts->GetScripts().empty() && std::chrono::steady_clock::now() < walkDeadline) {
    ASSERT_EQ(game.Frame(), 0);
  }
  EXPECT_TRUE(scripts->GetScripts().empty()) << "the walk ended";
  EXPECT_LT(Distance(GetEntityPosition(*hero), well), 5.0f) << qmtest::LogText();
  EXPECT_EQ(qmtest::LogText().find("ERROR"), std::string::npos) << qmtest::LogText();
  scripts->SetUserInterface(nullptr);

  game.StopGame();
  EXPECT_NE(qmtest::LogText().find("[GAME_SCRIPT_MANAGER]: ShutDown."), std::string::npos);
  EXPECT_EQ(GetGameScriptManager(), nullptr);
}

}  // namespace
