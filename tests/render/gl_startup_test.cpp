// Driver start-up on a real context: window re-creation for a multisample format and
// the frame capture switched on through the environment (QM_CAPTURE_FRAME=2 and
// QM_CAPTURE_PATH=captured_%d.png are set for this test program).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/log.h"
#include "drivers/drivers.h"
#include "platform/gl_context.h"
#include "platform/window.h"
#include "render/engine.h"
#include "render/image.h"
#include "support/gl_leak_check.h"

namespace {

// Brings up a window and an OpenGL engine for one test and takes them down at the end of the
// scope. The constructor returns early when a step fails and leaves ok false, so a test must check
// ok before using the engine.
struct EngineRun {
  explicit EngineRun(std::uint32_t samples, bool glWindow) {
    window = platform::Window::Create(platform::WindowConfig{});
    // With glWindow false the window is left unprepared for GL, and InitEngine has to re-create
    // it.
    if (!window || (glWindow && !platform::GlContext::PrepareWindow(*window, {}))) return;
    if (!CreateEngine(DriverType::OpenGL)) return;
    EngineSettings settings;
    settings.window = window.get();
    settings.multisample = samples;
    ok = GetEngine()->InitEngine(settings);
    if (ok) KeepGlDriversLoaded();
  }
  // The engine is stopped here while the window still exists, since members are destroyed only
  // after this body. A test may already have destroyed the engine itself; the null check then
  // makes this do nothing.
  ~EngineRun() {
    if (GetEngine()) {
      GetEngine()->StopEngine();
      DestroyEngine();
    }
  }
  std::unique_ptr<platform::Window> window;
  bool ok = false;
};

TEST(GlStartup, MultisampleFallsBackAndRecreatesTheWindow) {
  CreateLog(true, true);
  EngineRun run(16, false);
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.window->surface(), platform::WindowSurface::OpenGl) << "the window was re-created for GL";
  const int samples = run.window->surfaceSamples();
  EXPECT_TRUE(samples == 0 || samples == 2 || samples == 4 || samples == 8 || samples == 16);
  // A driver may grant fewer samples than the 16 asked for, or none, so the flag is compared with
  // what the window really got.
  EXPECT_EQ(GetEngine()->IsMultisampleActive(), samples > 0);
  std::cout << "multisample obtained: " << samples << "\n";
  // Stopped by hand rather than by the destructor, so that the shutdown lines are written before
  // the log is released and read.
  GetEngine()->StopEngine();
  DestroyEngine();
  ReleaseLog();
  std::FILE* f = std::fopen("Game.log", "rb");
  ASSERT_NE(f, nullptr);
  // Reads at most 64 KiB; the resize then trims the string to the bytes actually read.
  std::string log(1 << 16, '\0');
  log.resize(std::fread(log.data(), 1, log.size(), f));
  std::fclose(f);
  for (const char* line :
       {"[ENGINE]: Init [Driver = OPENGL]", "[ENGINE_OPENGL]: InitEngine(OpenGL)", "[ENGINE]: InitEngine",
        "[SYSTEM]: Operating System Info: ", "[SYSTEM]: CPU Info: ", "[SYSTEM]: OpenGL Info:",
        "[SYSTEM]:   Vendor: ", "[SYSTEM]:   Renderer: ", "[ENGINE_OPENGL]: StopEngine (OpenGL)",
        "[ENGINE]: ShutDown"}) {
    EXPECT_NE(log.find(line), std::string::npos) << "missing log line " << line;
  }
  // Which of the two messages appears depends on the driver; one of them must.
  bool multitexture =
      log.find("The GL_ARB_multitexture extension will be used.") != std::string::npos ||
      log.find("Your version of OpenGL does not support multitexturing.") != std::string::npos;
  EXPECT_TRUE(multitexture);
}

TEST(GlStartup, CapturesTheAskedFrame) {
  // Files left by an earlier run would upset the existence checks below.
  std::filesystem::remove("captured_1.png");
  std::filesystem::remove("captured_2.png");
  std::filesystem::remove("captured_3.png");
  // Read when the driver is created.
  setenv("QM_CAPTURE_FRAME", "2", 1);
  setenv("QM_CAPTURE_PATH", "captured_%d.png", 1);
  EngineRun run(0, true);
  unsetenv("QM_CAPTURE_FRAME");
  unsetenv("QM_CAPTURE_PATH");
  ASSERT_TRUE(run.ok);
  Engine* engine = GetEngine();
  std::unique_ptr<Camera> camera = CreateDriverCamera();
  // Each frame has its own clear colour, so the captured picture tells which frame it came from.
  const Colour colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  for (const Colour& c : colours) {
    engine->SetClearColor(c);
    ASSERT_TRUE(engine->BeginScene(camera.get()));
    engine->RenderScene();
    engine->Present();
  }
  EXPECT_FALSE(std::filesystem::exists("captured_1.png"));
  EXPECT_FALSE(std::filesystem::exists("captured_3.png"));
  ASSERT_TRUE(std::filesystem::exists("captured_2.png"));
  Image image;
  ASSERT_TRUE(LoadPng(L"captured_2.png", &image));
  EXPECT_EQ(image.GetWidth(), 640);
  EXPECT_EQ(image.GetHeight(), 480);
  // Pixel (100, 100), with rows one stride apart and 4 bytes per pixel.
  const std::uint8_t* p = image.GetPixels() + 100 * image.GetStride() + 100 * 4;
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 255) << "the second frame was green";
}

}  // namespace
