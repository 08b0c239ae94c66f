#include "app/entry.h"

#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/preferences.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/vfs.h"
#include "platform/system.h"
#include "platform/window.h"
#include "world/startup_params.h"

namespace {

constexpr const char* kInstanceName = "Quenmoor";
constexpr const char* kPreferencesFile = "Game.cfg";
constexpr int kStartupFailed = 1;

// Until the game object exists, a frame does only what needs no game: the time step
// and the present. The game's Frame() replaces Run() wholesale.
class ShellFrame {
 public:
  // 1 ends the program, 0 goes on.
  int Run() {
    long double now = clock_.ElapsedMs();
    dt_ = static_cast<float>((now - lastMs_) / 1000.0L);
    lastMs_ = now;
    // Present: nothing to present before a renderer exists.
    return 0;
  }

 private:
  Clock clock_;
  long double lastMs_ = clock_.ElapsedMs();
  float dt_ = 0.0f;
};

// Runs a frame whenever no event waits, until a frame asks to end or a stop signal
// arrived. Close requests never end it (PumpOneEvent ignores them).
template <class FrameFn>
void RunMessagePump(FrameFn&& frame) {
  while (!platform::StopRequested()) {
    if (platform::PumpOneEvent()) continue;
    if (frame() == 1) break;
  }
}

void ExitSequence() {
  ReleasePreferences();
  ReleaseVfs();
  ReleaseLog();
}

}  // namespace

int RunRuntime(int argc, char** argv) {
  // 1. One instance only; a second one leaves silently, before any log exists.
  if (!platform::AcquireInstanceLock(kInstanceName)) return 0;
  platform::InstallStopSignals();

  // 2. Log.
  CreateLog(true, true);

  // 3. The command line, as data.
  const std::string commandLine = JoinCommandLine(argc, argv);
  WriteLogTextA("COMMAND LINE", commandLine);

  // 4. Files.
  CreateVfs();

  // 5. Preferences.
  Preferences* preferences = CreatePreferences();
  if (!preferences->Load(kPreferencesFile)) {
    ShowError(L"Failed to read the preferences file: game.cfg");
    return kStartupFailed;
  }

  // 6. The command line overrides three preferences for this run only.
  const CommandLineOptions options = ParseCommandLine(commandLine);
  if (options.windowed) preferences->SetFullscreen(false);
  if (!options.project.empty()) preferences->SetProjectPath(options.project);
  if (!options.scene.empty()) preferences->SetRunScene(options.scene);

  // 7-9. The main window, hidden until the game has started.
  platform::WindowConfig config;
  config.width = preferences->GetWidth();
  config.height = preferences->GetHeight();
  config.fullscreen = preferences->IsFullscreen();
  config.openGl = preferences->GetDriver() == 1;
  config.glMultisample = preferences->GetMultisampleCount();
  config.glColorBits = preferences->GetColorBits();
  std::unique_ptr<platform::Window> window = platform::Window::Create(config);
  if (!window) {
    ExitSequence();
    return kStartupFailed;
  }

  StartupParams params;
  params.window = window.get();
  params.width = static_cast<std::uint32_t>(preferences->GetWidth());
  params.height = static_cast<std::uint32_t>(preferences->GetHeight());
  params.projectPath = preferences->GetProjectPath().c_str();
  params.startWithMenu = options.scene.empty();

  // 10-11. GAME SEAM: the game object is created here ("Init" under "GAME") and
  // InitGame(params) starts the engine, input, audio, databases, screens and the
  // project; on false the window is never shown and the program ends through the
  // exit sequence with a non-zero status. Until then the shell frame stands in for
  // the game's Frame().
  ShellFrame frame;

  // 12. Show the window and run until the game ends or a stop signal arrives.
  window->Show();
  RunMessagePump([&frame] { return frame.Run(); });

  // 13. Exit sequence; the window goes with the process.
  ExitSequence();
  return 0;
}
