// The console and the statistics overlay drawn by each driver (named here, so a change
// of the default driver leaves these pictures alone): the OpenGL frames are the
// goldens, the console open with its help printed over a lit square and the overlay's
// rate and counters of a known frame; the Direct3D 9 frames are held to them.
#include <gtest/gtest.h>

#include <cstdio>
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

class ConsoleFrames : public ::testing::TestWithParam<DriverType> {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(QM_GAME_DIR "/Fonts/arial12b.fnt")) GTEST_SKIP() << "demo fonts not built";
    ReleaseLog();
    CreateLog(true, true);
    // The console's font is the game folder's.
    CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"));
    ASSERT_NO_FATAL_FAILURE(qmtest::StartEngine(&window, GetParam()));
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
  // OpenGL draws the goldens; Direct3D 9 rasterises and filters a little differently.
  void ExpectGolden(const Frame32& frame, const std::string& name) {
    if (GetParam() == DriverType::OpenGL) {
      EXPECT_TRUE(MatchesGolden(frame, name, 8, "app"));
      return;
    }
    const double agreement = GoldenAgreement(frame, name, 24, "app");
    std::printf("%s: %.2f %% of the pixels agree with the OpenGL frame\n", name.c_str(), agreement * 100);
    EXPECT_GE(agreement, 0.99) << name;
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

TEST_P(ConsoleFrames, OpenWithItsHelpPrinted) {
  console = std::make_unique<Console>(game, engine, nullptr);
  console->SetOpen(true);
  for (wchar_t c : std::wstring(L"help")) console->OnChar(c);
  console->OnKeyUp(kKeyEnter, kNoKeys);
  for (wchar_t c : std::wstring(L"scene_")) console->OnChar(c);
  BeginFrame();
  console->Draw();
  ExpectGolden(EndFrame(), "console_help");
}

TEST_P(ConsoleFrames, StatsOverlayShowsTheRateAndTheCounters) {
  StatsOverlay overlay(engine);
  overlay.SetShowEngine(true);
  BeginFrame();
  engine->AddFilledRect({0, 0}, {260, 130}, {0.2f, 0.5f, 0.3f, 1});
  ExpectGolden(EndFrame(&overlay), "stats_overlay");
}

INSTANTIATE_TEST_SUITE_P(Drivers, ConsoleFrames, ::testing::Values(DriverType::OpenGL, DriverType::DirectX),
                         [](const auto& info) {
                           return info.param == DriverType::OpenGL ? "OpenGL" : "DirectX";
                         });

}  // namespace
