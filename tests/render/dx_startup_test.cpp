// The Direct3D driver's start-up against adapters that answer otherwise than ours:
// a missing full-screen mode, a refused alpha back buffer, fewer samples, the
// performance-analysis adapter, no StretchRect from textures; and the device report.
#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "drivers/drivers.h"
#include "platform/window.h"
#include "render/d3d9/device/adapter.h"
#include "render/d3d9/engine_directx.h"
#include "render/engine.h"
#include "support/log_support.h"

namespace {

using d3d9::DisplayFormat;

// One engine start on the given adapters (empty: ours), stopped with the object.
struct DxRun {
  // The adapters go in before the engine is created, so that start-up finds them. If the window or
  // the engine can't be made, ok stays false and driver null, which is why each test asserts ok
  // before it touches driver.
  DxRun(std::vector<d3d9::AdapterInfo> adapters, EngineSettings settings) {
    qmtest::StartLogAndVfs();
    d3d9::Direct3D::SetTestAdapters(std::move(adapters));
    platform::WindowConfig config;
    config.fullscreen = settings.fullscreen;
    window = platform::Window::Create(config);
    if (!window || !CreateEngine(DriverType::DirectX)) return;
    settings.window = window.get();
    ok = GetEngine()->InitEngine(settings);
    // The cast gives null if the running driver is of another type.
    driver = dynamic_cast<EngineDirectX*>(&GetEngine()->GetDriver());
  }
  // The engine is stopped and destroyed in the body, before the window member goes, because it was
  // given a raw pointer to that window. The adapter list is global, so it is emptied again for the
  // next test.
  ~DxRun() {
    if (GetEngine()) {
      GetEngine()->StopEngine();
      DestroyEngine();
    }
    d3d9::Direct3D::SetTestAdapters({});
  }
  std::unique_ptr<platform::Window> window;
  EngineDirectX* driver = nullptr;
  bool ok = false;
};

// Our adapter without 1024 x 768.
d3d9::AdapterInfo Without1024() {
  d3d9::AdapterInfo a = d3d9::SoftwareAdapter();
  // Removes the size in each pixel format, so that no colour depth can still offer it.
  std::erase_if(a.modes, [](const d3d9::DisplayMode& m) { return m.width == 1024; });
  return a;
}

// Start-up with default settings, checked from three sides: the mode list, the chosen present
// parameters and the device report in the log.
TEST(DxStartup, OurAdapterAnswersLikeAPlainDesktopAdapter) {
  DxRun run({}, EngineSettings{});
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.driver->deviceKind(), d3d9::DeviceKind::Hardware);
  // The desktop first (not listed), then each size in the three formats.
  const auto& modes = run.driver->modes();
  ASSERT_FALSE(modes.empty());
  EXPECT_FALSE(modes[0].listed);
  int listed = 0;
  for (DisplayFormat f : {DisplayFormat::R5G6B5, DisplayFormat::X8R8G8B8, DisplayFormat::A2R10G10B10}) {
    for (auto [w, h] : {std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768}}) {
      const bool found = std::any_of(modes.begin(), modes.end(), [&](const EngineDirectX::ModeEntry& e) {
        return e.listed && e.mode.width == w && e.mode.height == h && e.mode.format == f;
      });
      EXPECT_TRUE(found) << w << "x" << h << " in format " << static_cast<int>(f);
      // found counts as 0 or 1, so three formats times three sizes must add up to 9.
      listed += found;
    }
  }
  EXPECT_EQ(listed, 9);
  EXPECT_EQ(run.driver->presentParameters().backBufferFormat, DisplayFormat::A8R8G8B8)
      << "an X8R8G8B8 desktop gets an alpha back buffer";
  EXPECT_EQ(run.driver->presentParameters().depthFormat, DisplayFormat::D24S8);
  EXPECT_TRUE(run.driver->hasStencil());
  EXPECT_TRUE(GetEngine()->IsMultitextureSupported());

  const std::string log = qmtest::LogText();
  for (const char* line :
       {"[ENGINE]: Init [Driver = DIRECTX]", "[ENGINE_DIRECTX]: InitEngine(DirectX)",
        "[SYSTEM]: CPU Info: ", "[SYSTEM]: D3D9 Device Info: Quenmoor software device",
        "[SYSTEM]:   VendorID: 0x00000000", "[SYSTEM]:   DeviceID: 0x00000000", "[SYSTEM]:   Windowed: 1",
        "[SYSTEM]:   Resolution: 640x480x32 60Hz", "[SYSTEM]:   Hardware T&L: 0", "[SYSTEM]:   DeviceType: 1",
        "[SYSTEM]:   MaxVertexW: "}) {
    EXPECT_NE(log.find(line), std::string::npos) << "missing log line " << line;
  }
  // Every capability member, in declaration order.
  std::size_t at = log.find("[SYSTEM]:   Pure Device: ");
  ASSERT_NE(at, std::string::npos);
  std::vector<std::string> members;
// The capability list is itself a macro that applies its argument to each member, so the expected
// names come from the declaration and follow it when it changes.
#define QM_CAPS_NAME(kind, name) members.push_back(#name);
  QM_D3D9_CAPS(QM_CAPS_NAME)
#undef QM_CAPS_NAME
  for (const std::string& name : members) {
    const std::size_t next = log.find("[SYSTEM]:   " + name + ": ", at);
    ASSERT_NE(next, std::string::npos) << name << " missing or out of order";
    at = next;
  }
  // The line ending is part of the search, so a longer value that merely begins with 11 does not
  // match.
  EXPECT_NE(log.find("[SYSTEM]:   DevCaps2: 11\r\n"), std::string::npos)
      << "StretchRect from textures, stream offset";
}

TEST(DxStartup, MissingFullScreenModeFallsBackTo640x480) {
  EngineSettings settings;
  settings.fullscreen = true;
  settings.width = 1024;
  settings.height = 768;
  settings.colorBits = 32;
  DxRun run({Without1024()}, settings);
  ASSERT_TRUE(run.ok);
  EXPECT_NE(qmtest::LogText().find("Video mode not supported. Switching to 640 x 480"), std::string::npos);
  EXPECT_EQ(run.driver->presentParameters().width, 640);
  EXPECT_EQ(run.driver->presentParameters().height, 480);
  // The engine has to report the size it really started with, not the 1024 that was asked for, and
  // it stays full-screen.
  EXPECT_EQ(GetEngine()->GetWidth(), 640u);
  EXPECT_FALSE(GetEngine()->IsWindowed());
}

// The counterpart of the fallback test: the empty list leaves our own adapter in place, which has
// the mode, so neither the message nor the smaller size may appear.
TEST(DxStartup, AdapterOffering1024x768StartsThere) {
  EngineSettings settings;
  settings.fullscreen = true;
  settings.width = 1024;
  settings.height = 768;
  DxRun run({}, settings);
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(qmtest::LogText().find("Video mode not supported"), std::string::npos);
  EXPECT_EQ(run.driver->presentParameters().width, 1024);
}

TEST(DxStartup, RefusedAlphaBackBufferKeepsX8R8G8B8) {
  d3d9::AdapterInfo a = d3d9::SoftwareAdapter();
  a.acceptsAlphaBackBuffer = false;
  DxRun run({a}, EngineSettings{});
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.driver->presentParameters().backBufferFormat, DisplayFormat::X8R8G8B8);
  // The device's real back buffer is checked too, not just the parameters it was asked for.
  EXPECT_EQ(run.driver->device()->backBuffer().format(), d3d9::Format::X8R8G8B8);
}

TEST(DxStartup, SamplesComeDownToWhatTheAdapterAccepts) {
  // The result is the largest accepted count not above the one asked. With 2 and 8 accepted and 4
  // asked, 8 is too many, so it comes down to 2; with nothing accepted or nothing asked it is 1,
  // meaning no multisampling.
  struct Case {
    const char* name;
    std::uint32_t types;  // bit n: n samples accepted
    std::uint32_t asked;
    int samples;
  } cases[] = {
      {"ours refuses multisampling", 0, 8, 1},
      {"8 asked, up to 4 accepted", (1u << 2) | (1u << 4), 8, 4},
      {"4 asked, 2 and 8 accepted", (1u << 2) | (1u << 8), 4, 2},
      {"none asked", (1u << 2) | (1u << 4), 0, 1},
  };
  for (const Case& c : cases) {
    d3d9::AdapterInfo a = d3d9::SoftwareAdapter();
    a.multisampleTypes = c.types;
    EngineSettings settings;
    settings.multisample = c.asked;
    // The run is destroyed at the end of each pass, so the global engine is gone before the next
    // case creates its own.
    DxRun run({a}, settings);
    ASSERT_TRUE(run.ok) << c.name;
    EXPECT_EQ(run.driver->samples(), c.samples) << c.name;
    EXPECT_EQ(GetEngine()->IsMultisampleActive(), c.samples > 1) << c.name;
  }
}

TEST(DxStartup, PerformanceAnalysisAdapterRunsTheReferenceDevice) {
  // A copy of our adapter with only the description changed, so nothing but the text can make the
  // driver pick it. It stands second in the list, and index 1 shows that the default adapter 0 was
  // passed over.
  d3d9::AdapterInfo hud = d3d9::SoftwareAdapter();
  hud.description = "NVIDIA NVPerfHUD";
  DxRun run({d3d9::SoftwareAdapter(), hud}, EngineSettings{});
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.driver->adapter(), 1);
  EXPECT_EQ(run.driver->deviceKind(), d3d9::DeviceKind::Reference);
  EXPECT_NE(qmtest::LogText().find("D3D9 Device Info: NVIDIA NVPerfHUD"), std::string::npos);
}

TEST(DxStartup, NoStretchRectFromTexturesRefusesTheDepthReferenceAndStillRenders) {
  d3d9::AdapterInfo a = d3d9::SoftwareAdapter();
  // Clears this one bit and keeps the other capabilities, so the refusal below can only come from
  // it.
  a.caps.DevCaps2 &= ~d3d9::caps::kDev2CanStretchRectFromTextures;
  DxRun run({a}, EngineSettings{});
  ASSERT_TRUE(run.ok);
  Engine* engine = GetEngine();
  std::unique_ptr<Camera> camera = CreateDriverCamera();
  // One float per pixel of the 640 x 480 target.
  std::vector<float> depth(640 * 480, 0.0f);
  EXPECT_FALSE(engine->SetRefZBuffer(depth.data(), camera.get()));
  EXPECT_NE(qmtest::LogText().find("[ENGINE_DIRECTX]: Device not support StretchRect from textures."),
            std::string::npos);
  // A quad in front of the camera: drawn against a cleared depth buffer.
  camera->GetFrame()->SetPosition({0, 0, -10});
  engine->SetClearColor({0, 0, 0, 1});
  ASSERT_TRUE(engine->BeginScene(camera.get()));
  // The quad spans -1 to 1 around the origin and the camera stands 10 units back on the z axis, so
  // it covers the middle of the picture in pure green.
  engine->AddQuad({-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {0, 1, 0, 1});
  engine->RenderScene();
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(engine->ReadFrame(&rgba, &w, &h));
  engine->Present();
  // Four bytes per pixel, row by row: (240 * 640 + 320) * 4 = 615680 is the middle pixel, and the
  // byte after it is green.
  const std::uint8_t* centre = rgba.data() + (240 * 640 + 320) * 4;
  EXPECT_EQ(centre[1], 255) << "the scene still renders";
}

TEST(DxStartup, StreamOffsetIsIgnoredOnTheAdapterThatMisreportsIt) {
  // The capabilities are still those of our adapter, which does report stream offsets, so the bit
  // can only be missing because the driver dropped it for this pair of ids.
  d3d9::AdapterInfo a = d3d9::SoftwareAdapter();
  a.vendorId = 0x1002;
  a.deviceId = 0x5157;
  DxRun run({a}, EngineSettings{});
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.driver->caps().DevCaps2 & d3d9::caps::kDev2StreamOffset, 0u);
}

}  // namespace
