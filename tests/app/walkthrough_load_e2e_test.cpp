// Each save the walkthrough took on its way (walkthrough_e2e_test.cpp) loaded with F9
// into a game begun from the main menu, and the rest of the walkthrough played from
// there to the credits, the main menu and "Exit": whatever of the story a save misses
// fails the stretch that needs it. One test per save, so they run side by side.
#include <filesystem>
#include <fstream>
#include <ostream>

#include "support/test_directory.h"
#include "walkthrough.h"
#include "world/save_game.h"

namespace {

struct Load {
  DriverType driver;
  const char* name;  // the saving run's
  int stretch;
};

std::vector<Load> Loads() {
  std::vector<Load> loads;
  for (const Load run : {Load{DriverType::OpenGL, "OpenGL", 0}, Load{DriverType::DirectX, "Direct3D", 0}}) {
    for (const int stretch : qmtest::SavedStretches()) loads.push_back({run.driver, run.name, stretch});
  }
  return loads;
}

void PrintTo(const Load& load, std::ostream* out) {
  *out << load.name << " save before stretch " << load.stretch;
}

class WalkthroughLoad : public qmtest::WalkthroughTest, public ::testing::WithParamInterface<Load> {};

TEST_P(WalkthroughLoad, PlaysOnFromTheSaveToTheCreditsAndOutThroughExit) {
  const Load& load = GetParam();
  const std::string saved = qmtest::WalkthroughSave(load.name, load.stretch, ".sav");
  ASSERT_TRUE(std::filesystem::exists(saved)) << saved << ": the walkthrough took no save there";
  std::size_t camerasBefore = 0;
  std::ifstream(qmtest::WalkthroughSave(load.name, load.stretch, ".cameras")) >> camerasBefore;
  ASSERT_GE(camerasBefore, 1u);
  ASSERT_LE(camerasBefore, qmtest::kWalkthroughCameras.size());

  StartGame(load.driver, 1);
  if (HasFatalFailure()) return;
  // A new game from the menu, then the save over it.
  stretches[0].capture.clear();
  Play(0, load.driver);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(FramesUntil([&] { return Reached("idle"); }, "the new game")) << qmtest::LogText();
  const std::string quick = SaveFilePath("Demo", GameScreen::kQuickSlot);
  std::filesystem::create_directories(std::filesystem::path(quick).parent_path());
  std::filesystem::copy_file(saved, quick, std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(Key("F9"));
  const std::string& wait = stretches[load.stretch].wait;
  ASSERT_TRUE(FramesUntil(
      [&] {
        return qmtest::LogText().find("[SAVEGAME]: Loading saved game: Scenes/Farm.scn") != std::string::npos &&
               Reached(wait) && GetUserInterface()->note().empty();
      },
      "the loaded game"))
      << qmtest::LogText();
  cameras.clear();
  KeepCamera();

  for (std::size_t i = static_cast<std::size_t>(load.stretch); i < stretches.size() && quit == 0; ++i) {
    Play(i, load.driver);
    if (HasFatalFailure()) return;
  }
  ExpectExit();
  EXPECT_EQ(cameras, std::vector<int>(qmtest::kWalkthroughCameras.begin() + static_cast<long>(camerasBefore - 1),
                                      qmtest::kWalkthroughCameras.end()));
  // The new game's and the save's.
  ExpectCleanLog(2);
}

INSTANTIATE_TEST_SUITE_P(, WalkthroughLoad, ::testing::ValuesIn(Loads()),
                         [](const ::testing::TestParamInfo<Load>& info) {
                           char name[64];
                           std::snprintf(name, sizeof name, "%sFromStretch%02d", info.param.name, info.param.stretch);
                           return std::string(name);
                         });

}  // namespace
