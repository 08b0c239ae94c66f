// What the entry point hands to the game's start.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
class Window;
}

struct StartupParams {
  platform::Window* window = nullptr;  // the main window, hidden until the start succeeds
  std::wstring windowClass = L"WindowClassName";
  std::wstring windowTitle = L"Quenmoor";
  std::uint32_t width = 640;
  std::uint32_t height = 480;
  const char* projectPath = "";  // ".PROJECT" after the command line was applied
  bool startWithMenu = true;     // false when "*scene" was given
};
