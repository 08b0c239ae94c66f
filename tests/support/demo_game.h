// Runs of the game on the demo that the tools built into the game folder: a log, the
// game folder as the VFS root (the current directory of a real run), and a window; the
// test is skipped where there is no video.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/log.h"
#include "core/module.h"
#include "core/vfs.h"
#include "platform/window.h"
#include "support/test_directory.h"
#include "world/startup_params.h"

namespace qmtest {

class DemoGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseLog();
    CreateLog(true, true);
    CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"));
    window = platform::Window::Create(platform::WindowConfig{});
    if (!window) GTEST_SKIP() << "no video";
  }
  void TearDown() override {
    ReleaseVfs();
    ReleaseLog();
  }

  // A direct-scene run of the demo project on OpenGL; scene names a scene of its
  // "Scenes" folder.
  StartupParams DirectSceneRun(const char* scene) const {
    StartupParams params;
    params.window = window.get();
    params.driver = DriverType::OpenGL;
    params.projectPath = "Projects/Demo.prj";
    params.startWithMenu = false;
    params.runScene = scene;
    return params;
  }

  TestDirectory dir;
  std::unique_ptr<platform::Window> window;
};

}  // namespace qmtest
