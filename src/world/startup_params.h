// What the entry point hands to the game's start.
#pragma once

#include <cstdint>
#include <string>

#include "world/game_audio.h"
#include "world/game_console.h"
#include "world/game_screens.h"
#include "world/game_scripts.h"
#include "world/player_settings.h"

#include "render/driver_type.h"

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
  const char* runScene = "";     // ".RUNSCENE" likewise: the scene a direct-scene run plays
  bool startWithMenu = true;     // false when "*scene" was given

  // The preferences the start reads, copied by the entry point: the game does not
  // reach into the shell's modules.
  DriverType driver = DriverType::DirectX;  // ".DRIVER"
  bool fullscreen = false;
  std::uint32_t colorBits = 32;        // GetColorBits
  std::uint32_t multisampleCount = 0;  // GetMultisampleCount
  int modelQuality = 1;
  int textureQuality = 1;
  int language = 0;  // ".LANGUAGE"

  // The language table's services (from the preferences module). SetCurrentLanguage
  // logs "LANGUAGE: %s"; the suffix names the localised string database (null: none).
  void (*setCurrentLanguage)(int id) = nullptr;
  const char* (*getLanguageSuffix)(int id) = nullptr;
  // The player's settings the run starts with ("Game.cfg", the player's own file and
  // the command line), and how they are kept when the player changes them.
  PlayerSettings settings;
  // Starts the game script manager, which lives above the world (null: no scripts run).
  GameScriptsStarter startScripts = nullptr;
  // Starts the audio front end, which lives above the world (null: no sound).
  GameAudioStarter startAudio = nullptr;
  // Starts the in-game user interface, which lives above the world (null: the screens'
  // starter makes one when it needs it).
  GameUserInterfaceStarter startUserInterface = nullptr;
  // Creates the screens, which live above the world (null: none; a direct-scene run
  // then plays its scene without them).
  GameScreensStarter startScreens = nullptr;
  // Creates the developer console and the statistics overlay (null: neither; Tab then
  // opens nothing).
  GameConsoleStarter startConsole = nullptr;
};
