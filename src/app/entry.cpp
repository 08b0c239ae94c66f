#include "app/entry.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/console.h"
#include "app/preferences.h"
#include "app/script_sound.h"
#include "audio/audio.h"
#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"
#include "models/model_dictionary.h"
#include "platform/frame_pacer.h"
#include "platform/system.h"
#include "platform/window.h"
#include "ui/screens.h"
#include "world/game.h"
#include "world/startup_params.h"

namespace {

constexpr const char* kInstanceName = "Quenmoor";
constexpr const char* kPreferencesFile = "Game.cfg";
constexpr int kStartupFailed = 1;
constexpr std::size_t kPathCapacity = 1024;

// Runs a frame whenever no event waits, paced to the display, until a frame asks to
// end or a stop signal arrived. A close request goes to the game before the next frame.
void RunMessagePump(Game& game, const platform::Window& window) {
  platform::FramePacer pacer(window);
  while (!platform::StopRequested()) {
    if (platform::PumpOneEvent()) continue;
    if (platform::TakeCloseRequest()) game.OnCloseRequest();
    if (game.Frame() == 1) break;
    pacer.WaitForNextFrame();
  }
}

// Started from elsewhere (a terminal, a file manager), the game's folder is the
// program's own when only that one holds the preferences, as a shortcut's start folder
// would give. A start from the game folder stays where it is.
void MoveToTheGameFolder() {
  if (Vfs().Exists(kPreferencesFile)) return;
  const std::string own = platform::ExecutableDirectory();
  if (!own.empty() && Vfs(own).Exists(kPreferencesFile)) platform::ChangeDirectory(own);
}

// The window stays until the process ends: closing it unloads the system's GL driver,
// and what the driver keeps until exit would then look leaked.
platform::Window* gMainWindow = nullptr;

// The game goes first: its modules borrow the window, the preferences' values and the
// files.
void ExitSequence() {
  ReleaseGame();
  ReleasePreferences();
  ReleaseVfs();
  ReleaseLog();
}

}  // namespace

int RunRuntime(int argc, char** argv) {
  if (AsksForUsage(argc, argv)) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  MoveToTheGameFolder();

  // One instance only; a second one leaves silently, before any log exists.
  if (!platform::AcquireInstanceLock(kInstanceName)) return 0;
  platform::InstallStopSignals();
  platform::ReturnLargeBlocksOnFree();

  CreateLog(true, true);
  // The command line is data, never a format.
  const std::string commandLine = JoinCommandLine(argc, argv);
  WriteLogTextA("COMMAND LINE", commandLine);

  CreateVfs();
  Preferences* preferences = CreatePreferences();
  if (!preferences->Load(kPreferencesFile)) {
    ShowError(L"Failed to read the preferences file: game.cfg in the folder \"%ls\"",
              Widen(platform::CurrentDirectory(), kPathCapacity).c_str());
    return kStartupFailed;
  }

  // The command line overrides three preferences for this run only.
  const CommandLineOptions options = ParseCommandLine(commandLine);
  if (options.windowed) preferences->SetFullscreen(false);
  if (!options.project.empty()) preferences->SetProjectPath(options.project);
  if (!options.scene.empty()) preferences->SetRunScene(options.scene);
  // The project and the scene to start are the player's choice, not the game's data.
  GetVfs()->AllowPlayerName(preferences->GetProjectPath());
  GetVfs()->AllowPlayerName(SceneFileFor(preferences->GetRunScene()));

  // The main window, hidden until the game has started.
  platform::WindowConfig config;
  config.width = preferences->GetWidth();
  config.height = preferences->GetHeight();
  config.fullscreen = preferences->IsFullscreen();
  gMainWindow = platform::Window::Create(config).release();
  if (!gMainWindow) {
    ExitSequence();
    return kStartupFailed;
  }

  StartupParams params;
  params.window = gMainWindow;
  params.width = static_cast<std::uint32_t>(preferences->GetWidth());
  params.height = static_cast<std::uint32_t>(preferences->GetHeight());
  params.projectPath = preferences->GetProjectPath().c_str();
  params.runScene = preferences->GetRunScene().c_str();
  params.startWithMenu = options.scene.empty();

  params.driver = preferences->GetDriverType();
  params.fullscreen = preferences->IsFullscreen();
  params.colorBits = static_cast<std::uint32_t>(preferences->GetColorBits());
  params.multisampleCount = static_cast<std::uint32_t>(preferences->GetMultisampleCount());
  params.modelQuality = preferences->GetModelQuality();
  params.textureQuality = preferences->GetTextureQuality();
  params.language = preferences->GetLanguage();
  params.setCurrentLanguage = &SetCurrentLanguage;
  params.getLanguageSuffix = &GetLanguageSuffix;
  params.startScripts = &StartScriptsWithSound;
  params.startAudio = &StartAudio;
  params.startUserInterface = &StartUserInterface;
  params.startScreens = &StartGameScreens;
  params.startConsole = &StartConsole;
  params.getTextSpeed = [] { return GetPreferences() ? GetPreferences()->GetTextSpeed() : 1.0f; };

  // The engine the game starts below creates its model dictionary from this.
  RegisterModel3DDictionary();

  // The game starts its modules and the project; on failure its own error box has
  // been shown and the window is never shown.
  Game* game = CreateGame();
  if (!game->InitGame(params)) {
    ExitSequence();
    return kStartupFailed;
  }

  gMainWindow->Show();
  RunMessagePump(*game, *gMainWindow);
  ExitSequence();
  return 0;
}
