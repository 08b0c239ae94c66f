// Saving and loading from the game screen on the demo yard: F5 at a moment that is no
// safe point waits for one with a note, then saves the quick slot; F9 loads it (and
// refuses a damaged one, the game going on); leaving through the quit box autosaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/module.h"
#include "core/vfs.h"
#include "models/model_dictionary.h"
#include "platform/window.h"
#include "scripting/game_script_manager.h"
#include "support/gl_leak_check.h"
#include "support/log_support.h"
#include "support/test_directory.h"
#include "ui/screen_manager.h"
#include "ui/screens.h"
#include "ui/user_interface.h"
#include "world/game.h"
#include "world/save_game.h"

namespace {

constexpr float kStep = 0.05f;

class QuickSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseLog();
    CreateLog(true, true);
    CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"));
    setenv("XDG_DATA_HOME", (std::filesystem::current_path() / "data").c_str(), 1);
    window = platform::Window::Create(platform::WindowConfig{});
    if (!window) GTEST_SKIP() << "no video";
    RegisterModel3DDictionary();
    StartupParams params;
    params.window = window.get();
    params.driver = DriverType::OpenGL;
    params.projectPath = "Projects/Demo.prj";
    params.startWithMenu = false;
    params.runScene = "Farm";
    params.startScripts = &StartGameScripts;
    params.startUserInterface = &StartUserInterface;
    params.startScreens = &StartGameScreens;
    ASSERT_TRUE(game.InitGame(params)) << qmtest::LogText();
    KeepGlDriversLoaded();
    screens = static_cast<ScreenManager*>(game.GetScreenManager());
    ui = GetUserInterface();
    ASSERT_TRUE(screens->Open(kScreenGame)) << qmtest::LogText();
    screens->Update(0);
  }
  void TearDown() override {
    ReleaseGame();
    ReleaseVfs();
    ReleaseLog();
    unsetenv("XDG_DATA_HOME");
  }
  void Key(int scanCode) {
    game.OnKeyDown(scanCode, keys);
    game.OnKeyUp(scanCode, keys);
  }
  GameScreen& Screen() { return *static_cast<GameScreen*>(screens->Find(kScreenGame)); }

  qmtest::TestDirectory dir;
  std::unique_ptr<platform::Window> window;
  Game& game = *CreateGame();
  ScreenManager* screens = nullptr;
  UserInterface* ui = nullptr;
  std::uint8_t keys[256] = {};
};

TEST_F(QuickSave, F5WaitsForASafePointF9LoadsAndLeavingAutosaves) {
  const std::string quick = SaveFilePath("Demo", GameScreen::kQuickSlot);
  // The story holds the controls: no safe point.
  ui->SetInputEnabled(false);
  Key(kKeyF5);
  EXPECT_TRUE(Screen().saveWanted());
  EXPECT_EQ(ui->note(), L"Saving at the next moment the game allows...");
  screens->Update(kStep);
  EXPECT_FALSE(std::filesystem::exists(quick));
  ui->SetInputEnabled(true);
  for (float t = 0; t < 120 && Screen().saveWanted(); t += kStep) screens->Update(kStep);
  ASSERT_FALSE(Screen().saveWanted()) << Screen().SaveProblem();
  EXPECT_EQ(ui->note(), L"Game saved");
  ASSERT_TRUE(std::filesystem::exists(quick)) << qmtest::LogText();
  const int savedVerb = ui->GetVerb();

  // The verb moves on; F9 brings back the moment of the save.
  MouseState m;
  game.OnRightButtonDown(m);
  game.OnRightButtonUp(m);
  ASSERT_NE(ui->GetVerb(), savedVerb);
  Key(kKeyF9);
  screens->Update(kStep);
  EXPECT_EQ(ui->GetVerb(), savedVerb);
  EXPECT_EQ(ui->note(), L"Game loaded");
  EXPECT_TRUE(screens->IsOpen(kScreenGame));
  EXPECT_NE(qmtest::LogText().find("[SAVEGAME]: Loading saved game: Scenes/Farm.scn"), std::string::npos);

  // A damaged quick save is refused with a note; the game goes on as it was.
  game.OnRightButtonDown(m);
  const int verb = ui->GetVerb();
  std::ofstream(quick, std::ios::binary | std::ios::trunc) << "[ .FORMAT \"QMSAVE\" .VERSION";
  Key(kKeyF9);
  EXPECT_EQ(ui->note(), L"The saved game cannot be loaded");
  EXPECT_EQ(ui->GetVerb(), verb);
  EXPECT_TRUE(screens->IsOpen(kScreenGame));

  // Leaving through the quit box saves the autosave slot first.
  for (float t = 0; t < 120 && !Screen().SaveProblem().empty(); t += kStep) screens->Update(kStep);
  ASSERT_EQ(Screen().SaveProblem(), "");
  Key(kKeyEscape);
  Key(kKeyLeft);
  Key(kKeyEnter);
  screens->Update(0.01f);
  screens->Update(0.01f);
  EXPECT_FALSE(screens->IsOpen(kScreenGame));
  SaveRecord autosave;
  std::string error;
  EXPECT_TRUE(ReadSaveFile(SaveFilePath("Demo", GameScreen::kAutoSlot), "Demo", &autosave, &error)) << error;
  EXPECT_EQ(autosave.scene, "Scenes/Farm.scn");
}

}  // namespace
