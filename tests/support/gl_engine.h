// The OpenGL engine on a window of its own, as the GL tests start and stop it. Start it
// through ASSERT_NO_FATAL_FAILURE: it stops at the first part that is missing.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "drivers/drivers.h"
#include "platform/window.h"
#include "render/engine.h"
#include "support/gl_leak_check.h"

namespace qmtest {

inline void StartGlEngine(std::unique_ptr<platform::Window>* window) {
  *window = platform::Window::Create(platform::WindowConfig{});
  ASSERT_TRUE(*window) << "no OpenGL window";
  ASSERT_TRUE(CreateEngine(DriverType::OpenGL));
  EngineSettings settings;
  settings.window = window->get();
  ASSERT_TRUE(GetEngine()->InitEngine(settings));
  KeepGlDriversLoaded();
}

// The same on either driver (the Direct3D one needs no GL).
inline void StartEngine(std::unique_ptr<platform::Window>* window, DriverType driver) {
  if (driver == DriverType::OpenGL) return StartGlEngine(window);
  *window = platform::Window::Create(platform::WindowConfig{});
  ASSERT_TRUE(*window) << "no window";
  ASSERT_TRUE(CreateEngine(driver));
  EngineSettings settings;
  settings.window = window->get();
  ASSERT_TRUE(GetEngine()->InitEngine(settings));
}

inline void StopGlEngine(std::unique_ptr<platform::Window>* window) {
  if (GetEngine()) {
    GetEngine()->StopEngine();
    DestroyEngine();
  }
  window->reset();
}

}  // namespace qmtest
