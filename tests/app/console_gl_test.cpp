// The console and the statistics overlay drawn by the OpenGL engine (named here, so a
// change of the default driver leaves these pictures alone), compared with their
// goldens: the console open with its help printed over a lit square, and the overlay's
// rate and counters of a known frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/console.h"
#include "app/stats_overlay.h"
#include "core/module.h"
#include "core/vfs.h"
#include "render/golden.h"
#include "support/gl_engine.h"
#include "support/log_support.h"
#include "support/test_directory.h"
#include "world/game.h"

namespace {

const std::uint8_t kNoKeys[256] = {};

class ConsoleGl : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(QM_GAME_DIR "/Fonts/arial12b.fnt")) GTEST_SKIP() << "demo fonts not built";
    ReleaseLog();
    CreateLog(true, true);
    // The console's font is the game folder's.
    CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"));
    ASSERT_NO_FATAL_FAILURE(qmtest::StartGlEngine(&window));
    engine = GetEngine();
    engine->SetClearColor({0.1f, 0.1f, 0.2f, 1});
    camera = engine->NewCamera();
  }
  void TearDown() override {
    console.reset();
    camera.reset();
    qmtest::StopGlEngine(&window);
    ReleaseVfs();
    ReleaseLog();
  }

  // A white square under the band's right part, so its see-through grey shows.
  void BeginFrame() {
    ASSERT_TRUE(engine->BeginScene(camera.get()));
    engine->AddFilledRect({420, 60}, {600, 300}, {1, 1, 1, 1});
  }
  Frame32 EndFrame(StatsOverlay* overlay = nullptr) {
    engine->RenderScene();
    if (overlay) {
      overlay->Update();
      overlay->SetShowFps(true);  // a rate of 0.00: the picture holds no measured time
      overlay->Draw();
    }
    Frame32 frame;
    EXPECT_TRUE(engine->ReadFrame(&frame.rgba, &frame.width, &frame.height));
    engine->Present();
    return frame;
  }

  qmtest::TestDirectory dir;
  std::unique_ptr<platform::Window> window;
  Engine* engine = nullptr;
  std::unique_ptr<Camera> camera;
  Game game;
  std::unique_ptr<Console> console;
};

TEST_F(ConsoleGl, OpenWithItsHelpPrinted) {
  console = std::make_unique<Console>(game, engine, nullptr);
  console->SetOpen(true);
  for (wchar_t c : std::wstring(L"help")) console->OnChar(c);
  console->OnKeyUp(kKeyEnter, kNoKeys);
  for (wchar_t c : std::wstring(L"scene_")) console->OnChar(c);
  BeginFrame();
  console->Draw();
  EXPECT_TRUE(MatchesGolden(EndFrame(), "console_help", 8, "app"));
}

TEST_F(ConsoleGl, StatsOverlayShowsTheRateAndTheCounters) {
  StatsOverlay overlay(engine);
  overlay.SetShowEngine(true);
  BeginFrame();
  engine->AddFilledRect({0, 0}, {260, 130}, {0.2f, 0.5f, 0.3f, 1});
  EXPECT_TRUE(MatchesGolden(EndFrame(&overlay), "stats_overlay", 8, "app"));
}

}  // namespace
