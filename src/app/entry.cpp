#include "app/entry.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <exception>
#include <filesystem>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/preferences.h"
#include "app/script_sound.h"
#include "app/watchdog.h"
#include "app/user_settings.h"
#include "audio/audio.h"
#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"
#include "models/model_dictionary.h"
#include "platform/frame_pacer.h"
#include "platform/system.h"
#include "platform/user_folders.h"
#include "platform/window.h"
#include "ui/screens.h"
#include "world/game.h"
#include "world/startup_params.h"

namespace {

constexpr const char* kInstanceName = "Quenmoor";
constexpr const char* kPreferencesFile = "Game.cfg";
constexpr const char* kLogFile = "Game.log";
// Names the game folder before any other.
constexpr const char* kGameFolderVariable = "QM_GAME_FOLDER";
#ifndef QM_GAME_FOLDER_FROM_PROGRAMS
#define QM_GAME_FOLDER_FROM_PROGRAMS "../share/games/quenmoor"
#endif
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

// The game folder: the one QM_GAME_FOLDER names; else the current folder when it holds
// the preferences; else, started from elsewhere (a terminal, a file manager, a menu),
// the program's own folder when that holds them, as a shortcut's start folder would
// give, or the one it was installed with.
void MoveToTheGameFolder() {
  if (const char* chosen = std::getenv(kGameFolderVariable); chosen && *chosen) {
    platform::ChangeDirectory(chosen);
    return;
  }
  if (Vfs().Exists(kPreferencesFile)) return;
  const std::string own = platform::ExecutableDirectory();
  if (own.empty()) return;
  for (const std::string& folder : {own, own + "/" + QM_GAME_FOLDER_FROM_PROGRAMS}) {
    if (Vfs(folder).Exists(kPreferencesFile)) {
      platform::ChangeDirectory(folder);
      return;
    }
  }
}

// Where the player's files go. A game folder the player may write (a build folder, a
// game unpacked in the home folder) keeps them beside the game, as game makers expect;
// an installed one, shared and read-only, leaves them to the XDG folders.
struct PlayerFiles {
  bool inUserFolders = false;
  std::vector<std::string> preferences;  // read in this order, the first that loads wins
  std::string logFolder;                 // ends with '/'
};

// The game folder installed with this program: shared by every user, whoever may write
// it (the superuser may).
bool IsInstalledGameFolder() {
  const std::string own = platform::ExecutableDirectory();
  if (own.empty()) return false;
  std::error_code ec;
  return std::filesystem::equivalent(own + "/" + QM_GAME_FOLDER_FROM_PROGRAMS, platform::CurrentDirectory(),
                                     ec);
}

PlayerFiles FindPlayerFiles(const std::string& project) {
  PlayerFiles files;
  const std::string game = platform::CurrentDirectory();
  files.inUserFolders = IsInstalledGameFolder() || !platform::IsWritableFolder(game);
  const std::string config = platform::UserFolder(platform::UserFolderKind::Config);
  if (files.inUserFolders && !config.empty()) files.preferences.push_back(config + kPreferencesFile);
  files.preferences.push_back(kPreferencesFile);
  files.logFolder =
      files.inUserFolders ? platform::UserFolder(platform::UserFolderKind::State, project) : game + "/";
  return files;
}

// The player's copy first: what Setup saved for this player.
bool LoadPreferences(Preferences& preferences, const PlayerFiles& files) {
  for (const std::string& path : files.preferences) {
    if (path != kPreferencesFile) {
      const std::size_t slash = path.rfind('/');
      Vfs folder(path.substr(0, slash + 1));
      std::vector<unsigned char> text;
      if (!folder.Exists(kPreferencesFile)) continue;
      if (folder.ReadAll(kPreferencesFile, &text) &&
          preferences.LoadFromText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())))
        return true;
      WriteLogA("PREFERENCES", "WARNING %s cannot be read; the game folder's own is used", path.c_str());
      continue;
    }
    if (preferences.Load(path)) return true;
  }
  return false;
}

// The log's file once the project is known; without a folder of its own the lines go
// to stderr only, as in a folder that cannot be written.
void PlaceLog(const PlayerFiles& files) {
  if (!files.inUserFolders) return;
  std::string error;
  if (files.logFolder.empty() || !platform::MakeUserFolder(files.logFolder, &error) ||
      !PlaceLogFile(files.logFolder + kLogFile)) {
    platform::DebugOutput("Quenmoor: no Game.log in \"" + files.logFolder + "\" " + error + "\n");
    PlaceLogFile({});
  }
}

std::string FoldersText() {
  PlayerFiles files = FindPlayerFiles({});
  if (files.inUserFolders) files.logFolder += "<project>/";
  std::string text =
      "\nFolders:\n  game folder    " + platform::CurrentDirectory() +
      (files.inUserFolders ? " (installed or not writable: the player's files go to the XDG folders)\n"
                           : " (writable: it keeps Game.cfg and Game.log)\n");
  text += "  Game.cfg       ";
  for (std::size_t i = 0; i < files.preferences.size(); ++i) {
    const std::string& path = files.preferences[i];
    text +=
        (i ? ", else " : "") + (path == kPreferencesFile ? platform::CurrentDirectory() + "/" + path : path);
  }
  text += "\n  Game.log       " + files.logFolder + kLogFile + "\n";
  if (files.inUserFolders)
    text += "                 (<project>: the project file's name, Demo for Projects/Demo.prj)\n";
  return text;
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
  watchdog::Disarm();
  ReleaseLog();
}

// Composed without allocating: memory may be what ran out.
[[noreturn]] void EndOnException(const wchar_t* format, const char* what) {
  wchar_t message[512];
  if (std::swprintf(message, std::size(message), format, what) < 0) {
    std::swprintf(message, std::size(message), format, "(no description)");
  }
  watchdog::EndNow(message);
}

int RunGame(int argc, char** argv) {
  if (AsksForVersion(argc, argv)) {
    std::fputs(VersionText(), stdout);
    return 0;
  }
  MoveToTheGameFolder();
  if (AsksForUsage(argc, argv)) {
    std::fputs(UsageText(), stdout);
    std::fputs(FoldersText().c_str(), stdout);
    return 0;
  }

  // One instance only; a second one leaves silently, before any log exists.
  if (!platform::AcquireInstanceLock(kInstanceName)) return 0;
  platform::InstallStopSignals();
  platform::ReturnLargeBlocksOnFree();

  // Known before the log: a log in the player's folders waits for the project's name.
  const PlayerFiles files = FindPlayerFiles({});
  if (files.inUserFolders)
    CreatePendingLog();
  else
    CreateLog(true, true);
  watchdog::Start();
  // The command line is data, never a format.
  const std::string commandLine = JoinCommandLine(argc, argv);
  WriteLogTextA("COMMAND LINE", commandLine);

  CreateVfs();
  Preferences* preferences = CreatePreferences();
  if (!LoadPreferences(*preferences, files)) {
    PlaceLog(files);
    ShowError(L"Failed to read the preferences file: game.cfg in the folder \"%ls\"",
              Widen(platform::CurrentDirectory(), kPathCapacity).c_str());
    return kStartupFailed;
  }

  // The player's own settings for the project go over "Game.cfg"; the command line
  // overrides three preferences for this run only.
  const CommandLineOptions options = ParseCommandLine(commandLine);
  if (!options.project.empty()) preferences->SetProjectPath(options.project);
  const PlayerSettings settings =
      ReadUserSettings(UserSettingsPath(preferences->GetProjectPath()), *preferences);
  preferences->SetFullscreen(settings.fullscreen);
  preferences->SetTextSpeed(settings.textSpeed);
  if (options.windowed) preferences->SetFullscreen(false);
  if (!options.scene.empty()) preferences->SetRunScene(options.scene);
  PlaceLog(FindPlayerFiles(GetFileTitle(preferences->GetProjectPath())));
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
  params.settings = settings;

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
  // A direct-scene run whose scene could not be loaded did not start.
  const bool failed = game->DirectSceneFailed();
  ExitSequence();
  return failed ? kStartupFailed : 0;
}

}  // namespace

int RunGuarded(int (*run)(int, char**), int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc& e) {
    EndOnException(L"ERROR Out of memory (%s): the game ends.", e.what());
  } catch (const std::system_error& e) {
    EndOnException(L"ERROR The system refused a request (%s): the game ends.", e.what());
  } catch (const std::exception& e) {
    EndOnException(L"ERROR Unexpected failure (%s): the game ends.", e.what());
  } catch (...) {
    EndOnException(L"ERROR Unexpected failure (%s): the game ends.", "an unknown exception");
  }
}

int RunRuntime(int argc, char** argv) {
  return RunGuarded(RunGame, argc, argv);
}
