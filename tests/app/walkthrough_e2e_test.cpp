// The demo played to its end by its walkthrough replay: from the main menu into the
// farm, through the yard, the barn's inside and the lane to the well, to the credits,
// back to the main menu and out through "Exit". At every stretch that begins with the
// hero idle it saves with F5, and keeps each save for the runs that load them
// (walkthrough_load_e2e_test.cpp). Both drivers, in English and in Spanish.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "support/test_directory.h"
#include "walkthrough.h"
#include "world/save_game.h"

namespace {

struct Playthrough {
  DriverType driver;
  int language;
  const char* name;
};

void PrintTo(const Playthrough& run, std::ostream* out) {
  *out << run.name;
}

class Walkthrough : public qmtest::WalkthroughTest, public ::testing::WithParamInterface<Playthrough> {
 protected:
  // F5 with the hero idle saves at once: the quick slot's file and its log line.
  void SaveBefore(int stretch) {
    const std::string quick = SaveFilePath("Demo", GameScreen::kQuickSlot);
    const std::string line = "[SAVEGAME]: Game saved: " + quick;
    const std::size_t before = qmtest::CountOf(qmtest::LogText(), line);
    ASSERT_TRUE(Key("F5")) << qmtest::LogText();
    ASSERT_TRUE(FramesUntil(
        [&] { return qmtest::CountOf(qmtest::LogText(), line) > before && std::filesystem::exists(quick); },
        "the save before stretch " + std::to_string(stretch)))
        << qmtest::LogText();
    const std::string kept = qmtest::WalkthroughSave(GetParam().name, stretch, ".sav");
    std::filesystem::copy_file(quick, kept, std::filesystem::copy_options::overwrite_existing);
    std::ofstream(qmtest::WalkthroughSave(GetParam().name, stretch, ".cameras")) << cameras.size() << "\n";
  }
};

TEST_P(Walkthrough, PlaysFromTheMainMenuToTheCreditsAndOutThroughExitSavingOnTheWay) {
  const Playthrough& run = GetParam();
  // Saves of an earlier build must not stand in for this run's.
  const std::filesystem::path saves = std::filesystem::path(qmtest::WalkthroughSave(run.name, 0, "")).parent_path();
  std::filesystem::remove_all(saves);
  std::filesystem::create_directories(saves);
  StartGame(run.driver, run.language);
  if (HasFatalFailure()) return;

  const std::vector<int> saved = qmtest::SavedStretches();
  for (std::size_t i = 0; i < stretches.size() && quit == 0; ++i) {
    const bool save = std::find(saved.begin(), saved.end(), static_cast<int>(i)) != saved.end();
    if (save) {
      ASSERT_TRUE(FramesUntil([&] { return Reached(stretches[i].wait); }, stretches[i].wait))
          << "stretch " << i << "\n"
          << qmtest::LogText();
      // The frame before the save's note covers it.
      Capture(stretches[i], run.driver);
      stretches[i].capture.clear();
      SaveBefore(static_cast<int>(i));
      if (HasFatalFailure()) return;
    }
    Play(i, run.driver);
    if (HasFatalFailure()) return;
  }
  ExpectExit();
  EXPECT_EQ(cameras, qmtest::kWalkthroughCameras);
  ExpectCleanLog(1);
}

INSTANTIATE_TEST_SUITE_P(, Walkthrough,
                         ::testing::Values(Playthrough{DriverType::OpenGL, 1, "OpenGL"},
                                           Playthrough{DriverType::DirectX, 1, "Direct3D"},
                                           Playthrough{DriverType::OpenGL, 2, "OpenGLSpanish"}),
                         [](const ::testing::TestParamInfo<Playthrough>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
