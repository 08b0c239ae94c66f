// Setup and the real runtime on the demo: what Setup writes, the game plays.
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "fm_main.h"
#include "fm_settings.h"
#include "setup_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGameTimeoutMs = 120000;

// Enter on "New game", then, once the yard has long been shown, Escape and Left and
// Enter leave to the menu, Up wraps to "Exit" and Enter ends the game.
constexpr const char* kIntoTheYardAndOut =
    "1500 keydown Return\n1550 keyup Return\n"
    "9000 keydown Escape\n9050 keyup Escape\n"
    "9500 keydown Left\n9550 keyup Left\n"
    "10000 keydown Return\n10050 keyup Return\n"
    "16000 keydown Up\n16050 keyup Up\n"
    "16500 keydown Return\n16550 keyup Return\n";

class SetupPlaysTheDemo : public GameFolderTest {
 protected:
  // The built demo's game folder: its content linked, its own files copied, the
  // runtime beside where Setup is taken to be.
  void MakeDemoFolder() {
    const fs::path game = QM_GAME_DIR;
    const fs::path here = fs::current_path();
    for (const auto& entry : fs::directory_iterator(game)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_directory()) fs::create_directory_symlink(entry.path(), here / name);
    }
    for (const char* file : {"Projects.cfg", "Game.cfg"}) fs::copy_file(game / file, here / file);
    fs::copy_file(QM_RUNTIME_PATH, here / "Quenmoor");
    fs::create_directory(here / "run");
    fs::permissions(here / "run", fs::perms::owner_all);
    // Started by Setup, the game inherits this environment.
    qputenv("XDG_RUNTIME_DIR", QByteArray((here / "run").c_str()));
    qputenv("SDL_VIDEODRIVER", "offscreen");
    qputenv("QM_NO_MESSAGE_BOXES", "1");
    std::ofstream(here / "menu.replay") << kIntoTheYardAndOut;
    qputenv("QM_INPUT_REPLAY", QByteArray((here / "menu.replay").c_str()));
  }
  void TearDown() override {
    qunsetenv("QM_INPUT_REPLAY");
    GameFolderTest::TearDown();
  }

  // Game.log once the game has left through its exit sequence, or what it held when
  // the time ran out.
  static std::string WaitForTheGameToEnd() {
    QElapsedTimer clock;
    clock.start();
    std::string log;
    while (clock.elapsed() < kGameTimeoutMs) {
      log = ReadFile("Game.log");
      if (log.find("[VFS]: ShutDown") != std::string::npos) break;
      QTest::qWait(50);
    }
    return log;
  }
};

TEST_F(SetupPlaysTheDemo, NewGameAfterAChangedSettingReachesTheYard) {
  MakeDemoFolder();
  TfmMain main;
  main.SetProgramFolder(QDir::currentPath());
  main.show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(boxes_.empty()) << boxes_.front().text.toStdString();

  TfmSettings& settings = *main.settingsForm();
  settings.show();
  QCoreApplication::processEvents();
  settings.findChild<QComboBox*>(QStringLiteral("cmbDriver"))->setCurrentIndex(1);
  settings.findChild<QComboBox*>(QStringLiteral("cmbLanguage"))->setCurrentText(QStringLiteral("Spanish"));
  settings.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
  ASSERT_TRUE(boxes_.empty()) << boxes_.front().text.toStdString();
  EXPECT_NE(ReadFile("Game.cfg").find("  .RUNSCENE \"Farm\"\r\n"), std::string::npos) << ReadFile("Game.cfg");

  main.findChild<QPushButton*>(QStringLiteral("btnPlay"))->click();
  ASSERT_TRUE(boxes_.empty()) << boxes_.front().text.toStdString();
  const std::string log = WaitForTheGameToEnd();
  for (const char* step : {"[ENGINE]: Init [Driver = OPENGL]", "LANGUAGE: Spanish", "Gfx/MainMenu.png",
                           "Scenes/Farm.scn", "Scenes/Farm_Yard.png", "[GAME]: StopGame", "[VFS]: ShutDown"})
    EXPECT_NE(log.find(step), std::string::npos) << step << "\n" << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

}  // namespace
