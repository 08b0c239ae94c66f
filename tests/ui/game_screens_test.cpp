// The screens in the game on the demo project and the real OpenGL engine: the main
// menu (golden), "New game" through the loading screen (golden bar) onto the farm
// yard, credits opened by a script over the game screen, their fade to white, pause,
// the quit box, back to the menu and "Exit"; and a direct-scene run that ends when the
// game screen is left.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "audio/audio.h"
#include "core/module.h"
#include "core/vfs.h"
#include "databases/entity_manager.h"
#include "models/model_dictionary.h"
#include "platform/window.h"
#include "render/engine.h"
#include "scripting/game_script_manager.h"
#include "support/gl_leak_check.h"
#include "support/log_support.h"
#include "support/png_file.h"
#include "support/test_directory.h"
#include "ui/screen_manager.h"
#include "ui/screens.h"
#include "ui/text_layout.h"
#include "ui/user_interface.h"
#include "world/game.h"
#include "world/game_scene_manager.h"

namespace {

struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* At(int x, int y) const {
    return rgba.data() +
           (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  }
};

// QM_UPDATE_GOLDEN=1 (or a missing golden) writes the shot as the new golden; a
// mismatch leaves <name>.actual.png in the test's folder.
void ExpectGolden(const Shot& shot, const std::string& name) {
  const std::string path = std::string(QM_SOURCE_DIR) + "/tests/ui/golden/" + name + ".png";
  const char* update = std::getenv("QM_UPDATE_GOLDEN");
  if ((update && *update == '1') || !std::filesystem::exists(path)) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SavePngRgba(path, shot.width, shot.height, shot.rgba.data());
    return;
  }
  Image golden;
  ASSERT_TRUE(qmtest::LoadPngFile(path, &golden)) << path;
  ASSERT_EQ(golden.GetWidth(), shot.width);
  ASSERT_EQ(golden.GetHeight(), shot.height);
  const std::vector<std::uint8_t> want = golden.ToRgba();
  int differing = 0;
  std::string first;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const std::uint8_t* a = shot.At(x, y);
      const std::uint8_t* b = want.data() + (static_cast<std::size_t>(y) * shot.width + x) * 4;
      bool same = true;
      for (int c = 0; c < 3; ++c) same = same && std::abs(int(a[c]) - int(b[c])) <= 8;
      if (same) continue;
      if (differing++ == 0) first = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  }
  if (differing) SavePngRgba(name + ".actual.png", shot.width, shot.height, shot.rgba.data());
  EXPECT_EQ(differing, 0) << name << ": first differing pixel " << first;
}

class GameScreensTest : public ::testing::Test {
 protected:
  void Start(bool withMenu) {
    ReleaseLog();
    CreateLog(true, true);
    // The test's own scripts lie in its folder, outside the game's.
    CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"), VfsNames::Any);
    platform::WindowConfig config;
    window = platform::Window::Create(config);
    if (!window) GTEST_SKIP() << "no video";
    RegisterModel3DDictionary();
    StartupParams params;
    params.window = window.get();
    params.driver = DriverType::OpenGL;
    params.projectPath = "Projects/Demo.prj";
    params.startWithMenu = withMenu;
    params.runScene = "Farm";
    params.startScripts = &StartGameScripts;
    params.startScreens = &StartGameScreens;
    params.startAudio = &StartAudio;
    ASSERT_TRUE(game.InitGame(params)) << qmtest::LogText();
    KeepGlDriversLoaded();
    screens = static_cast<ScreenManager*>(game.GetScreenManager());
    ASSERT_NE(screens, nullptr);
  }
  void TearDown() override {
    ReleaseGame();
    ReleaseVfs();
    ReleaseLog();
  }

  void Key(int scanCode) {
    game.OnKeyDown(scanCode, keys);
    game.OnKeyUp(scanCode, keys);
  }
  // The screens drawn as a frame draws them, read back before the present.
  Shot Draw() {
    Engine* engine = game.GetEngine();
    Shot shot;
    EXPECT_TRUE(engine->BeginScene(game.GetSceneManager()->GetRenderCamera()));
    screens->Render();
    engine->RenderScene();
    EXPECT_TRUE(engine->ReadFrame(&shot.rgba, &shot.width, &shot.height));
    engine->Present();
    return shot;
  }
  int TopId() const { return screens->Top() ? screens->Top()->id() : 0; }
  GameScreen& GameScreenOf() { return static_cast<GameScreen&>(*screens->Find(kScreenGame)); }
  UserInterface& Ui() { return static_cast<UserInterface&>(GameScreenOf().ui()); }
  // Runs a script from the test's folder in the game's script manager.
  void RunScript(const std::string& name, const std::string& text) {
    GameScriptManager* scripts = GetGameScriptManager();
    scripts->SetScriptFolder(std::filesystem::current_path().string() + "/");
    std::ofstream(name) << text;
    ASSERT_NE(scripts->RunScript(name), nullptr);
  }
  bool Running(const std::string& script) const {
    for (const auto& s : GetGameScriptManager()->GetScripts()) {
      if (s->GetName() == script) return true;
    }
    return false;
  }
  // From the main menu into the farm yard with "New game".
  void NewGame() {
    ASSERT_EQ(TopId(), kScreenMainMenu);
    Key(kKeyEnter);
    screens->Update(0);
    screens->Update(0);
    ASSERT_EQ(TopId(), kScreenGame) << qmtest::LogText();
  }

  qmtest::TestDirectory dir;
  std::unique_ptr<platform::Window> window;
  // Published: scripts and the scene loader reach the game through its accessor.
  Game& game = *CreateGame();
  ScreenManager* screens = nullptr;
  const std::uint8_t keys[256] = {};
};

TEST_F(GameScreensTest, MainMenuAndLoadingBarLookAsTheirGoldens) {
  Start(true);
  screens->Update(0);
  ASSERT_EQ(TopId(), kScreenMainMenu);
  // A zero step keeps the focus pulse where the focus set it.
  Key(kKeyDown);
  screens->Update(0);
  ExpectGolden(Draw(), "main_menu_options_focused");

  game.OpenScreen(kScreenLoading, true);
  ASSERT_EQ(TopId(), kScreenLoading);
  for (int percent : {0, 50, 100}) {
    screens->SetLoadingPercent(percent);
    ExpectGolden(Draw(), "loading_" + std::to_string(percent));
  }
}

TEST_F(GameScreensTest, NewGameLoadsTheYardThroughTheLoadingScreenAndTheQuitBoxLeadsBackToExit) {
  Start(true);
  screens->Update(0);
  NewGame();
  EXPECT_FALSE(screens->IsOpen(kScreenMainMenu));
  EXPECT_FALSE(screens->IsOpen(kScreenLoading));
  std::string log = qmtest::LogText();
  EXPECT_NE(log.find("Scenes/Farm.scn"), std::string::npos) << log;
  EXPECT_NE(log.find("Sound added to dictionary: " QM_GAME_DIR "/Sounds/MenuClick.wav"), std::string::npos)
      << "the click went to the game's audio\n"
      << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

  // Escape asks; Escape again goes to the box, which closes with its focused "stay".
  Key(kKeyEscape);
  EXPECT_TRUE(GameScreenOf().quitBoxOpen());
  EXPECT_TRUE(GameScreenOf().paused());
  ASSERT_NE(Ui().messageBox(), nullptr);
  Key(kKeyEscape);
  screens->Update(0.01f);
  EXPECT_FALSE(GameScreenOf().quitBoxOpen());
  EXPECT_FALSE(GameScreenOf().paused());
  EXPECT_TRUE(Ui().IsInputEnabled());
  EXPECT_EQ(Ui().messageBox(), nullptr) << "one box, not a second one";

  // Closing the window means Escape: the quit box, which Escape closes again.
  game.OnCloseRequest();
  EXPECT_TRUE(GameScreenOf().quitBoxOpen());
  EXPECT_FALSE(game.quitRequested());
  Key(kKeyEscape);
  screens->Update(0.01f);
  ASSERT_FALSE(GameScreenOf().quitBoxOpen());

  // Escape, Left to "leave", Enter: back to the main menu.
  Key(kKeyEscape);
  Key(kKeyLeft);
  Key(kKeyEnter);
  screens->Update(0.01f);
  screens->Update(0.01f);
  EXPECT_EQ(TopId(), kScreenMainMenu);
  EXPECT_FALSE(screens->IsOpen(kScreenGame));

  // Up from "New game" wraps to "Exit".
  Key(kKeyUp);
  Key(kKeyEnter);
  screens->Update(0.01f);
  EXPECT_TRUE(game.quitRequested());
  EXPECT_EQ(game.Frame(), 1);
  log = qmtest::LogText();
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

TEST_F(GameScreensTest, CreditsFromAScriptSitOverTheStillUpdatingGameAndFadeToWhiteOnEscape) {
  Start(true);
  screens->Update(0);
  NewGame();
  // The script goes on only while the game screen is updated under the credits.
  RunScript("Credits.sc", "qmOpenScreenCredits()\nqmDelayScript(0.3)\nqmCloseScreenCredits()\n");
  screens->Update(0.1f);
  screens->Update(0.5f);
  ASSERT_EQ(TopId(), kScreenCredits);
  EXPECT_EQ(screens->Find(kScreenCredits)->fadeLevel(), 0.0f) << "faded in";
  // Drawn: the credits picture, not the yard (its top-left sky is the picture's own).
  Image credits;
  ASSERT_TRUE(qmtest::LoadPngFile(QM_GAME_DIR "/Gfx/Credits.png", &credits));
  const std::vector<std::uint8_t> picture = credits.ToRgba();
  const Shot shot = Draw();
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(shot.At(5, 5)[c], picture[(5 * 640 + 5) * 4 + static_cast<std::size_t>(c)], 8) << c;

  screens->Update(0.2f);
  screens->Update(0.2f);
  EXPECT_EQ(screens->Find(kScreenCredits)->state(), kScreenClosing) << "closed by the script";
  screens->Update(0.5f);
  EXPECT_FALSE(screens->IsOpen(kScreenCredits));

  // Escape on the credits: half-way to white after a quarter of a second, gone at half.
  game.OpenScreen(kScreenCredits, true);
  screens->Update(0.5f);
  Key(kKeyEscape);
  screens->Update(0.25f);
  ASSERT_TRUE(screens->IsOpen(kScreenCredits));
  EXPECT_FLOAT_EQ(screens->Find(kScreenCredits)->fadeLevel(), 0.5f);
  ExpectGolden(Draw(), "credits_half_faded");
  screens->Update(0.25f);
  EXPECT_FALSE(screens->IsOpen(kScreenCredits));
  EXPECT_EQ(TopId(), kScreenGame);
}

TEST_F(GameScreensTest, PauseDisablesInputStopsDelaysAndKeepsTheInterfaceOnTheRealStep) {
  Start(true);
  screens->Update(0);
  NewGame();
  Key(kKeySpace);
  EXPECT_TRUE(GameScreenOf().paused());
  EXPECT_FALSE(Ui().IsInputEnabled());
  RunScript("Late.sc", "qmDelayScript(0.2)\nqmOpenScreenCredits()\n");
  for (int i = 0; i < 3; ++i) screens->Update(1.0f);
  EXPECT_FALSE(screens->IsOpen(kScreenCredits)) << "a delay does not run out while paused";

  // The quit box opens paused already and still grows with the real step.
  Key(kKeyEscape);
  ASSERT_NE(Ui().messageBox(), nullptr);
  screens->Update(0.5f);
  EXPECT_TRUE(Ui().messageBox()->shown());
  Key(kKeyEscape);
  screens->Update(0.01f);
  EXPECT_FALSE(GameScreenOf().paused()) << "staying resumes";
  EXPECT_TRUE(Ui().IsInputEnabled()) << "the input flag from before the pause";

  Key(kKeySpace);
  Key(kKeySpace);
  EXPECT_FALSE(GameScreenOf().paused());
  EXPECT_TRUE(Ui().IsInputEnabled());
  screens->Update(0.3f);
  screens->Update(0.01f);
  EXPECT_TRUE(screens->IsOpen(kScreenCredits)) << "the delay ran out once unpaused";
}

TEST_F(GameScreensTest, AClickOrThePeriodKeyEndsTheLineAndNothingElseButNotWhilePaused) {
  Start(true);
  screens->Update(0);
  NewGame();
  EntityManager& entities = *game.GetEntityManager();
  const int hero = entities.Find("Hero"), farmer = entities.Find("Farmer");
  // Short steps: the scene's own greeting waits a second before the farmer speaks.
  RunScript("Lines.sc",
            "qmEntitySay(\"Hero\", \"ST0002\")\n"
            "while not qmEntityIsReady(\"Hero\") do qmDelayScript(0.1) end\n"
            "qmEntitySay(\"Farmer\", \"ST0004\")\n");
  // The walk verb's default script, from the scripts' folder here.
  std::ofstream("Default_Walk.sc") << "qmDelayScript(5)\n";
  MouseState click;
  click.x = 320;
  click.y = 400;
  game.OnMouseMoveX(click);
  game.OnMouseMoveY(click);
  screens->Update(0.05f);
  ASSERT_EQ(entities.GetState(hero), kEntityTalking);
  Ui().OnRightButtonDown(click);  // walk to, whose default script would start on a click

  Key(kKeySpace);
  Key(kKeyPeriod);
  game.OnLeftButtonDown(click);
  game.OnLeftButtonUp(click);
  EXPECT_EQ(entities.GetState(hero), kEntityTalking) << "paused, the line stays";
  Key(kKeySpace);

  game.OnLeftButtonDown(click);
  game.OnLeftButtonUp(click);
  EXPECT_EQ(entities.GetState(hero), kEntityIdle) << "the click ends the line at once";
  EXPECT_FALSE(Running("Default_Walk")) << "the click started no verb script";
  screens->Update(0.15f);
  EXPECT_EQ(entities.GetState(farmer), kEntityTalking) << "the script went on as if the time had run out";
  EXPECT_EQ(entities.GetSpokenTextId(farmer).Id(), "ST0004");

  Key(kKeyPeriod);
  EXPECT_EQ(entities.GetState(farmer), kEntityIdle) << "the period key ends a line too";
  game.OnLeftButtonDown(click);
  game.OnLeftButtonUp(click);
  EXPECT_TRUE(Running("Default_Walk")) << "nobody talks: the click is the verb's again";
}

TEST_F(GameScreensTest, ClosingTheWindowAsksOverAScriptsBoxNeverAnswersItAndTwiceQuits) {
  Start(true);
  screens->Update(0);
  NewGame();
  RunScript("Box.sc", "qmMessageBox('FA0004', 'ST0013')\n"
                      "while not qmUserInterfaceIsReady() do qmDelayScript(0.1) end\n");
  screens->Update(0.01f);
  ASSERT_NE(Ui().messageBox(), nullptr);
  MessageBox* scriptBox = Ui().messageBox();

  // The close puts the quit box over the script's box; staying brings that box back,
  // still unanswered.
  game.OnCloseRequest();
  EXPECT_TRUE(GameScreenOf().quitBoxOpen());
  EXPECT_NE(Ui().messageBox(), scriptBox);
  Key(kKeyEscape);
  screens->Update(0.01f);
  EXPECT_FALSE(GameScreenOf().quitBoxOpen());
  EXPECT_EQ(Ui().messageBox(), scriptBox) << "the script's box again";
  EXPECT_EQ(Ui().mode(), kModeMessageBox);
  EXPECT_FALSE(game.quitRequested());

  // Twice: the player means it.
  game.OnCloseRequest();
  EXPECT_FALSE(game.quitRequested());
  game.OnCloseRequest();
  EXPECT_TRUE(game.quitRequested());
}

TEST_F(GameScreensTest, WithTheControlsOffAndNoScriptLeftTheGameGoesBackToTheMenu) {
  Start(true);
  screens->Update(0);
  NewGame();
  GameScriptManager* scripts = GetGameScriptManager();
  scripts->StopScripts();
  screens->Update(1.0f);
  screens->Update(1.0f);
  EXPECT_EQ(TopId(), kScreenGame) << "the controls on: the player may still act";

  // Paused, the game waits however long it takes.
  Key(kKeySpace);
  for (int i = 0; i < 3; ++i) screens->Update(1.0f);
  EXPECT_EQ(TopId(), kScreenGame);
  Key(kKeySpace);

  // A script that turns the controls off and ends, as the story's last one does.
  RunScript("End.sc", "qmUserEnableInput(false)\n");
  screens->Update(0.01f);
  screens->Update(GameScreen::kDeadEndSeconds / 2);
  EXPECT_EQ(TopId(), kScreenGame) << "not at once";
  screens->Update(GameScreen::kDeadEndSeconds);
  screens->Update(0);
  EXPECT_EQ(TopId(), kScreenMainMenu);
  EXPECT_FALSE(screens->IsOpen(kScreenGame));
}

TEST_F(GameScreensTest, AnEscapeMeantForTheFadeDoesNotSkipTheCreditsAScriptOpensThen) {
  Start(true);
  screens->Update(0);
  NewGame();
  // The credits opened in the frame a fade ended; the next frame's Escape comes before
  // they join the stack.
  game.OpenScreen(kScreenCredits, false);
  Key(kKeyEscape);
  EXPECT_FALSE(GameScreenOf().quitBoxOpen()) << "the key went to the credits";
  screens->Update(0.1f);
  Key(kKeyEscape);
  screens->Update(0.1f);
  EXPECT_EQ(screens->Find(kScreenCredits)->state(), kScreenOpening) << "still fading in: kept";
  screens->Update(0.5f);
  ASSERT_EQ(screens->Find(kScreenCredits)->state(), kScreenOpen);
  Key(kKeyEscape);
  EXPECT_EQ(screens->Find(kScreenCredits)->state(), kScreenClosing) << "shown: Escape closes them";

  // The window's close is never meant for what came before: it closes them fading in.
  screens->Update(0.6f);
  game.OpenScreen(kScreenCredits, true);
  ASSERT_EQ(screens->Find(kScreenCredits)->state(), kScreenOpening);
  game.OnCloseRequest();
  EXPECT_EQ(screens->Find(kScreenCredits)->state(), kScreenClosing);
}

TEST_F(GameScreensTest, APausedGameSaysSoInTheProjectsWords) {
  Start(true);
  screens->Update(0);
  NewGame();
  screens->Update(0.01f);
  Ui().Render();
  EXPECT_TRUE(Ui().pausedGlyphs().empty());
  Key(kKeySpace);
  Ui().Render();
  EXPECT_FALSE(Ui().pausedGlyphs().empty()) << "the word over the scene";
  EXPECT_EQ(Ui().pausedGlyphs().size(), LocalisedText(game.GetProject().pausedText.Id(), 64).size());
  Key(kKeyEscape);
  Ui().Render();
  EXPECT_TRUE(Ui().pausedGlyphs().empty()) << "the quit box says enough";
  Key(kKeyEscape);
  screens->Update(0.01f);
  Ui().Render();
  EXPECT_TRUE(Ui().pausedGlyphs().empty()) << "staying resumes";
  EXPECT_EQ(Ui().connector(), L" with ") << "the demo names its connector";
}

TEST_F(GameScreensTest, ADirectSceneRunEndsWhenTheGameScreenIsLeft) {
  Start(false);
  ASSERT_EQ(game.Frame(), 0) << qmtest::LogText();
  ASSERT_EQ(game.Frame(), 0);
  ASSERT_EQ(TopId(), kScreenGame);
  Key(kKeyEscape);
  Key(kKeyLeft);
  Key(kKeyEnter);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (status == 0 && std::chrono::steady_clock::now() < deadline) status = game.Frame();
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(game.quitRequested()) << "ended by leaving, not by Exit";
}

}  // namespace
