// The game script manager in the game: a direct-scene run of the demo's farm yard
// starts the yard's scene script from the project's script folder, and the frames run
// it to its end: the farmer turns to the hero and says his line. Then a script walks
// the hero to the floor under the mouse. And the demo's story plays through its own
// scripts, started as the player's verbs start them, from the first talk to the end.
#include <gtest/gtest.h>

#include <algorithm>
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

// The player's side of the story: the reply picked in a dialogue and the entity an
// item is used with; every sound a script plays is kept.
class Player : public qmtest::RecordingUserInterface, public ScriptAudio {
 public:
  std::string GetSecondEntityName() const override { return second; }
  bool PlaySound(const std::string& name, bool) override {
    sounds.push_back(name);
    return true;
  }
  void PlayMusic(const std::string&, float, bool) override {}
  void StopMusic(float) override {}
  std::string second;
  std::vector<std::string> sounds;
};

// Starts the script the player's verb on name starts (the verb's default when it has
// none of its own) and runs frames until every script has ended.
void Act(Game& game, std::uint32_t verb, const std::string& name) {
  GameScriptManager* scripts = GetGameScriptManager();
  const std::string* file = scripts->FindScriptFile(verb, name);
  static const char* kDefaults[] = {"LOOK", "WALK", "USE", "TALK"};
  if (!file) file = scripts->FindScriptFile(kScriptVerbDefault, kDefaults[verb]);
  ASSERT_NE(file, nullptr) << name;
  ASSERT_NE(scripts->RunScript(*file), nullptr) << *file;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!scripts->GetScripts().empty() && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(game.Frame(), 0);
  }
  ASSERT_TRUE(scripts->GetScripts().empty()) << *file << " ends";
}

TEST_F(GameScripts, TheDemoStoryPlaysThroughItsScriptsFromTheFirstTalkToTheEnd) {
  RegisterModel3DDictionary();
  StartupParams params = DirectSceneRun("Farm");
  params.startScripts = &StartGameScripts;
  Game game;
  ASSERT_TRUE(game.InitGame(params)) << qmtest::LogText();
  KeepGlDriversLoaded();
  GameScriptManager* scripts = GetGameScriptManager();
  Player player;
  scripts->SetUserInterface(&player);
  scripts->SetAudio(&player);
  game.SetTimeScale(8);
  ASSERT_EQ(game.Frame(), 0) << qmtest::LogText();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!scripts->GetScripts().empty() && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(game.Frame(), 0);
  }
  EntityManager* entities = GetEntityManager();
  GameSceneManager* scenes = GetGameSceneManager();
  const int hero = entities->Find("Hero"), farmer = entities->Find("Farmer");
  auto owned = [&] {
    std::vector<std::string> names;
    for (int i = 0; i < entities->OwnedCount(hero); ++i) names.push_back(entities->OwnedName(hero, i));
    return names;
  };
  auto said = [&](int who) { return entities->GetSpokenTextId(who).Id(); };

  // The barn is locked.
  ASSERT_NO_FATAL_FAILURE(Act(game, kScriptUse, "use_barn"));
  EXPECT_EQ(said(hero), "FA0003");
  // The rude reply gets nothing; asking, then offering help, gets the barn key.
  player.selected = TextRef::FromId("ST0005");
  ASSERT_NO_FATAL_FAILURE(Act(game, kScriptTalk, "Farmer"));
  EXPECT_EQ(said(farmer), "ST0006");
  EXPECT_TRUE(owned().empty());
  player.selected = TextRef::FromId("ST0003");
  ASSERT_NO_FATAL_FAILURE(Act(game, kScriptTalk, "Farmer"));
  EXPECT_EQ(said(farmer), "ST0004");
  EXPECT_EQ(owned(), (std::vector<std::string>{"Key"}));
  ASSERT_NO_FATAL_FAILURE(Act(game, kScriptTalk, "Farmer"));
  EXPECT_EQ(said(farmer), "ST0007") << "once asked, a hint";

  // The key opens the barn with a message box; inside stand the rope, the bucket and
  // the lamp, each taken where it stands and gone from the scene once taken.
  ASSERT_NO_FATAL_FAILURE(Act(game, kScriptUse, "use_barn"));
  EXPECT_NE(std::find(player.calls.begin(), player.calls.end(), "box FA0004 ST0013"), player.calls.end());
  ASSERT_NO_FATAL_FAILURE(Act(game, kScriptLook, "Rope"));
  EXPECT_EQ(said(hero), "BA0006") << "on its peg";
  for (const char* take : {"Rope", "Bucket", "Lamp"}) {
    ASSERT_NO_FATAL_FAILURE(Act(game, kScriptUse, take));
    EXPECT_TRUE(entities->Get(entities->Find(take))->IsOwned()) << take;
  }
  EXPECT_EQ(owned(), (std::vector<std::string>{"Key", "Rope", "Bucket", "Lamp"}));
  ASSERT_NO_FATAL_FAILURE(Act(game, kScriptLook, "Rope"));
  EXPECT_EQ(said(hero), "ST0019") << "in the pocket";

  // The well needs the bucket on the rope; then the bucket goes down and comes up full.
  ASSERT_NO_FATAL_FAILURE(Act(game, kScriptUse, "use_well"));
  EXPECT_EQ(said(hero), "LA0008");
  player.second = "Bucket";
  ASSERT_NO_FATAL_FAILURE(Act(game, kScriptUse, "Rope"));
  EXPECT_EQ(said(hero), "ST0016");
  EXPECT_EQ(owned(), (std::vector<std::string>{"Key", "Bucket", "Lamp"})) << "the rope is on the bucket";
  EXPECT_EQ(entities->Get(entities->Find("Rope"))->GetOwner(), "Bucket");
  ASSERT_NO_FATAL_FAILURE(Act(game, kScriptUse, "use_well"));
  EXPECT_EQ(said(hero), "LA0009");
  EXPECT_EQ(scenes->GetObjectPosition("WellBucket"), Vector3{}) << "wound up and taken";

  // Handed to the farmer, the water ends the story: thanks, a fade to black, credits.
  player.second = "Farmer";
  ASSERT_NO_FATAL_FAILURE(Act(game, kScriptUse, "Bucket"));
  EXPECT_EQ(said(hero), "ST0011");
  EXPECT_EQ(scenes->fadeLevel(), 1.0f) << "faded out";
  EXPECT_EQ(player.calls.back(), "box ST0012 ST0013");
  ASSERT_NO_FATAL_FAILURE(Act(game, kScriptTalk, "Farmer"));
  EXPECT_EQ(said(farmer), "ST0010");

  EXPECT_EQ(player.sounds,
            (std::vector<std::string>{"Sounds/Pickup.wav", "Sounds/Creak.wav", "Sounds/Pickup.wav",
                                      "Sounds/Pickup.wav", "Sounds/Pickup.wav", "Sounds/Pickup.wav",
                                      "Sounds/Winch.wav", "Sounds/Splash.wav", "Sounds/Winch.wav",
                                      "Sounds/Splash.wav"}));
  for (const std::string& sound : player.sounds) {
    EXPECT_TRUE(std::filesystem::exists(std::string(QM_GAME_DIR "/") + sound)) << sound;
  }
  const std::string log = qmtest::LogText();
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  scripts->SetUserInterface(nullptr);
  scripts->SetAudio(nullptr);
  game.StopGame();
}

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
  GetVfs()->AllowPlayerName(scripts->GetScriptFolder() + "Cursor.sc");  // outside the demo's folder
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
