#include "world/game.h"

#include <chrono>
#include <thread>

#include "core/log.h"
#include "core/module.h"
#include "core/text.h"
#include "core/vfs.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "databases/string_manager.h"
#include "input/event_input_driver.h"
#include "render/engine.h"

namespace {

constexpr const wchar_t* kTag = L"GAME";
constexpr std::size_t kPathCapacity = 1024;

// Screen identifiers.
constexpr int kScreenMainMenu = 1;
constexpr int kScreenGame = 2;

}  // namespace

Game::Game() = default;
Game::~Game() = default;

bool Game::InitGame(const StartupParams& params) {
  // 1.
  screenWidth_ = params.width;
  screenHeight_ = params.height;
  startWithMenu_ = params.startWithMenu;
  WriteLog(kTag, L"InitGame");

  // 2. Engine settings.
  EngineSettings settings;
  settings.window = params.window;
  settings.fullscreen = params.fullscreen;
  settings.width = screenWidth_;
  settings.height = screenHeight_;
  settings.colorBits = params.colorBits;
  settings.multisample = params.multisampleCount;
  settings.windowClass = params.windowClass;
  settings.windowTitle = params.windowTitle;
  settings.modelQuality = static_cast<std::uint32_t>(params.modelQuality);

  // 3. The engine for the driver index, started.
  if (!CreateEngine(params.driver) || !GetEngine()->InitEngine(settings)) {
    ShowError(L"Error initializing graphics engine.");
    return false;
  }
  Engine* engine = GetEngine();

  // 4.
  engine->SetTextureQuality(params.textureQuality);

  // 5. Input: the game hears it; the mouse ends enabled, released and taken again.
  auto input = std::make_unique<EventInputDriver>();
  platform::Window* window = engine->GetWindow() ? engine->GetWindow() : params.window;
  if (!input->Init(window, true)) {
    ShowError(L"Failed to initialize the InputDriver.");
    return false;
  }
  input_ = std::move(input);
  input_->SetMouseRect(0, 0, static_cast<int>(screenWidth_), static_cast<int>(screenHeight_));
  input_->AddListener(this);
  input_->SetAcquired(true);
  input_->ToggleMouse();
  input_->ToggleMouse();

  // 6. Seam: the audio front end starts here with the engine's window.
  // 7. Seam: the console and the statistics overlay are created here.

  // 8. The language.
  language_ = params.language;
  getLanguageSuffix_ = params.getLanguageSuffix;
  if (params.setCurrentLanguage) params.setCurrentLanguage(params.language);

  // 9. The game modules, then an empty scene.
  CreateGameModules();

  // 10. The project and its databases.
  const std::string projectPath = params.projectPath ? params.projectPath : "";
  if (!LoadProject(projectPath)) {
    ShowError(L"Error loading project: %ls", Widen(projectPath, kPathCapacity).c_str());
    return false;
  }

  // 11. The script folder. Seam: handed to the game script manager.
  scriptFolder_ = "./Scripts/" + project_.name + "/";

  // 12. Seam: the screen manager and its five screens (1 main menu, 2 game, 3 options,
  // 4 credits, 5 loading); a screen failing to start shows "Failed to initialize the
  // screens." and ends the start.

  // 13.
  if (!project_.introVideo.empty()) PlayVideo(project_.introVideo);

  // 14.
  if (startWithMenu_) OpenScreen(kScreenMainMenu, false);
  return true;
}

void Game::CreateGameModules() {
  CreateStringManager(0);
  CreateAnimationDatabase();
  CreateEntityManager();
  // Seam: the game script manager takes the script database over when it arrives.
  CreateScriptDatabase();
  // Seam: the user interface and the game scene manager, then the scene manager's
  // reset to an empty scene.
}

bool Game::LoadProject(const std::string& path) {
  if (path.empty()) {
    ShowError(L"No project specified.");
    return false;
  }
  WriteLog(kTag, L"Loading project: %ls", Widen(path, kPathCapacity).c_str());
  if (!project_.Load(path)) return false;

  if (!project_.stringDatabase.empty()) {
    StringManager* strings = GetStringManager();
    const std::string& base = project_.stringDatabase;
    const char* suffix = getLanguageSuffix_ ? getLanguageSuffix_(language_) : nullptr;
    std::string localised = GetDirectory(base) + GetFileTitle(base) + (suffix ? suffix : "") + ".fli";
    if (!strings || !strings->Open(localised)) {
      WriteLog(kTag, L"Unable to load string data base for current language. Swith to default data base...");
      if (!strings || !strings->Open(base)) ShowError(L"Unable to load strings data base.");
    }
  }
  if (!project_.animationDatabase.empty()) {
    AnimationDatabase* animations = GetAnimationDatabase();
    if (!animations || !animations->Load(project_.animationDatabase)) {
      ShowError(L"Unable to load animation data base.");
    }
  }
  if (!project_.entityDatabase.empty()) {
    EntityManager* entities = GetEntityManager();
    if (!entities || !entities->Load(project_.entityDatabase)) ShowError(L"Unable to load entity data base.");
  }
  if (!project_.scriptDatabase.empty()) {
    ScriptDatabase* scripts = GetScriptDatabase();
    if (!scripts || !scripts->OpenDatabase(project_.scriptDatabase))
      ShowError(L"Unable to load script data base.");
  }
  return true;
}

void Game::PlayVideo(const std::string& file) {
  Engine* engine = GetEngine();
  VideoPlayer* video = engine ? engine->GetVideo() : nullptr;
  if (!video) return;
  videoPlaying_ = video->Play(file, engine->GetWindow());
  while (videoPlaying_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kVideoPollMs));
    videoPlaying_ = !video->IsFinished();
    // Escape clears videoPlaying_ through OnKeyDown.
    if (input_) {
      input_->Poll();
      input_->DispatchAll();
    }
  }
  video->Stop();
}

void Game::ShowLoading(int percent) {
  (void)percent;  // Seam: handed to the loading screen (screen 5).
  Engine* engine = GetEngine();
  if (!engine) return;
  // Seam: the scene manager's render camera.
  if (engine->BeginScene(nullptr)) {
    // Seam: the screen manager draws.
    engine->RenderScene();
  }
  engine->Present();
}

void Game::OpenScreen(int id, bool updateNow) {
  (void)id, (void)updateNow;  // Seam: the screen manager opens the screen.
}

bool Game::CloseScreen(int id) {
  (void)id;  // Seam: asks the screen to close.
  return false;
}

int Game::Frame() {
  Engine* engine = GetEngine();
  // 1. Time.
  float dt = 0.0f;
  if (engine) {
    engine->UpdateFrameTime();
    dt = engine->GetFrameDelta() * timeScale_;
  }
  lastDt_ = dt;

  // 2. Seam: direct-scene mode. Without a screen manager no screen is ever open, so
  // the game screen could never be left; the check waits for the screens.
  (void)directScreenOpened_;
  (void)kScreenGame;

  // 3. Input.
  if (input_) {
    input_->Poll();
    input_->DispatchAll();
  }

  // 4. Seam: the console advances and, when it asks to close, hands input back.
  // 5. Seam: the screen manager advances by dt.
  // 6. Seam: audio advances by dt.

  // 7. Rendering.
  if (engine && renderEnabled_) {
    // Seam: the scene manager's render camera.
    if (engine->BeginScene(nullptr)) {
      // Seam: the screens draw, then the console when open.
      engine->RenderScene();
      // Seam: the overlay takes the engine's counters.
    }
    // Seam: the overlay draws while the console is closed.
  }

  // 8.
  if (engine) engine->Present();

  // 9.
  return quitRequested_ ? 1 : 0;
}

void Game::OnKeyDown(int scanCode, const std::uint8_t* keyState) {
  (void)keyState;  // Seam: handed to the screen manager first.
  if (scanCode == kKeyEscape) videoPlaying_ = false;
  // Seam: Tab opens the console: it is made open, the game leaves the input driver's
  // listeners and the console joins them.
}

// Seam: each of these goes on to the screen manager's matching operation.
void Game::OnKeyUp(int, const std::uint8_t*) {}
void Game::OnLeftButtonDown(const MouseState&) {}
void Game::OnLeftButtonUp(const MouseState&) {}
void Game::OnRightButtonDown(const MouseState&) {}
void Game::OnRightButtonUp(const MouseState&) {}
void Game::OnMouseMoveX(const MouseState&) {}
void Game::OnMouseMoveY(const MouseState&) {}

Game* GetGame() {
  return GetModule<Game>();
}
Game* CreateGame() {
  return CreateModule<Game>(kTag, L"Init");
}
void ReleaseGame() {
  ReleaseModule<Game>(kTag, L"ShutDown");
}
