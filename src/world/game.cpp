/*
 * Brings the game up, runs it frame by frame and takes it down again. InitGame starts the engine,
 * input and sound, then the databases and managers, loads the project into them and starts the
 * screens last; after that Frame is called until it returns 1. The module stack owns what was
 * started, while the raw pointers only borrow from it and are mostly tested for null, since
 * several modules are optional. Input arrives through the listener methods when Frame or PlayVideo
 * dispatches it, and goes on to the screens. The console, while open, takes the game's place as
 * listener.
 */
#include "world/game.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/log.h"
#include "core/module.h"
#include "core/text.h"
#include "core/vfs.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "databases/string_manager.h"
#include "drivers/drivers.h"
#include "input/event_input_driver.h"
#include "platform/window.h"
#include "render/engine.h"
#include "world/game_entity.h"
#include "world/game_scene_manager.h"

namespace {

constexpr const wchar_t* kTag = L"GAME";
constexpr std::size_t kPathCapacity = 1024;

}  // namespace

Game::Game() = default;
// After ReleaseGame the module stack is already empty, so this second StopGame returns at once.
Game::~Game() {
  StopGame();
}

// The order matters: input and sound need the engine's window, LoadProject fills databases that
// CreateGameModules has made, and the screens start on a loaded project. A failing step returns
// without undoing the earlier ones; their modules stay in the stack until StopGame releases them.
bool Game::InitGame(const StartupParams& params) {
  screenWidth_ = params.width;
  screenHeight_ = params.height;
  startWithMenu_ = params.startWithMenu;
  // A std::string must not be built from a null pointer, so a missing name becomes an empty one,
  // which StartDirectScene reports.
  runScene_ = params.runScene ? params.runScene : "";
  WriteLog(kTag, L"InitGame");

  if (!StartEngine(params)) {
    ShowError(L"Error initializing graphics engine.");
    return false;
  }
  engine_->SetTextureQuality(params.textureQuality);

  if (!StartInput(engine_->GetWindow() ? engine_->GetWindow() : params.window)) {
    ShowError(L"Failed to initialize the InputDriver.");
    return false;
  }

  // Without a sound device the game goes on silent.
  if (params.startAudio) {
    audio_ = &params.startAudio(modules_, engine_->GetWindow() ? engine_->GetWindow() : params.window);
    audio_->SetVolume(params.settings.volume);
    for (int c = 0; c < kAudioChannels; ++c) {
      const auto channel = static_cast<AudioChannel>(c);
      audio_->SetChannelGain(channel, params.settings.channelVolume(channel));
    }
  }

  if (params.startConsole) {
    const GameConsoleModules tools = params.startConsole(modules_, *this);
    console_ = tools.console;
    overlay_ = tools.overlay;
  }

  // Copied into members before the next steps, because CreateGameModules and LoadProject read the
  // starters and the language from there, not from params. The full-screen setting takes the mode
  // the engine was started in, so the first Alt+Enter toggles from that mode.
  language_ = params.language;
  getLanguageSuffix_ = params.getLanguageSuffix;
  settings_ = params.settings;
  settings_.fullscreen = params.fullscreen;
  startScripts_ = params.startScripts;
  startScreens_ = params.startScreens;
  startUserInterface_ = params.startUserInterface;
  if (params.setCurrentLanguage) params.setCurrentLanguage(params.language);

  CreateGameModules();

  const std::string projectPath = params.projectPath ? params.projectPath : "";
  if (!LoadProject(projectPath)) {
    ShowError(L"Error loading project: %ls", Widen(projectPath, kPathCapacity).c_str());
    return false;
  }

  // Built only now because the project's name is known once LoadProject has succeeded.
  scriptFolder_ = "./Scripts/" + project_.name + "/";
  if (gameScripts_) gameScripts_->SetScriptFolder(scriptFolder_);

  if (startScreens_) {
    screens_ = startScreens_(modules_, *this);
    if (!screens_) {
      ShowError(L"Failed to initialize the screens.");
      return false;
    }
  }

  // PlayVideo blocks, so the main menu opens only when the video has ended or been skipped.
  if (!project_.introVideo.empty()) PlayVideo(project_.introVideo);
  if (startWithMenu_) OpenScreen(kScreenMainMenu, false);
  return true;
}

bool Game::StartEngine(const StartupParams& params) {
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
  if (!CreateEngine(params.driver)) return false;
  // CreateEngine logged the start; the game owns the engine from here on.
  engine_ = modules_.Adopt<Engine>(TakeModule<Engine>(), {L"ENGINE", nullptr, L"ShutDown"},
                                   [](Engine& engine) { engine.StopEngine(); });
  // Adopted before it is initialized, so an engine whose InitEngine fails is still owned by the
  // stack.
  return engine_ && engine_->InitEngine(settings);
}

bool Game::StartInput(platform::Window* window) {
  InputDriver& input = modules_.Start<InputDriver, EventInputDriver>({});
  if (!input.Init(window, true)) return false;
  // Set only after Init has succeeded; a driver that failed stays in the stack, but the game never
  // polls it.
  input_ = &input;
  input_->SetMouseRect(0, 0, static_cast<int>(screenWidth_), static_cast<int>(screenHeight_));
  input_->AddListener(this);
  input_->SetAcquired(true);
  // Released and taken again: the mouse ends enabled.
  input_->ToggleMouse();
  input_->ToggleMouse();
  return true;
}

void Game::CreateGameModules() {
  strings_ = &CreateStringManager(modules_, 0);
  animations_ = &CreateAnimationDatabase(modules_);
  entities_ = &CreateEntityManager(modules_);
  EntityServices services;
  services.engine = engine_;
  services.strings = strings_;
  services.animations = animations_;
  // Reads the setting at each call, so a later SetTextSpeed takes effect without installing the
  // services again. Both lambdas capture this, so the game must outlive the entities; StopGame
  // releases the modules while the game still exists.
  services.textSpeed = [this] { return settings_.textSpeed; };
  // Null without sound or when the id gives no file name, so callers must cope with a line that
  // has no voice.
  services.startVoice = [this](const TextRef& id) -> std::shared_ptr<GameVoice> {
    const std::string file = VoiceFileFor(id);
    return audio_ && !file.empty() ? audio_->PlayVoice(file) : nullptr;
  };
  InstallGameEntities(*entities_, services);
  // The script manager keeps its records in the script database.
  scripts_ = &CreateScriptDatabase(modules_);
  if (startScripts_) gameScripts_ = &startScripts_(modules_, *scripts_);
  if (startUserInterface_) startUserInterface_(modules_, *this);
  scenes_ = &CreateGameSceneManager(modules_);
  // The runner must be set after the script starter has run; without a starter it is null.
  scenes_->SetScriptRunner(gameScripts_);
  scenes_->ClearScene();
}

std::string SceneFileFor(const std::string& name) {
  // "Farm" becomes "Scenes/Farm.scn", while a name with an extension or a folder, such as
  // "Farm.scn", is returned as it is.
  if (GetExtension(name).empty() && GetDirectory(name).empty()) return "Scenes/" + name + ".scn";
  return name;
}

std::string Game::VoiceFileFor(const TextRef& id) const {
  const std::string name = id.Id();
  if (name.size() != 6) return {};
  // Neither '.' nor a slash passes, so the id can only name one file inside the speech folder.
  // "AB_012" with the suffix "en" gives "Speech/en/AB_012.wav".
  for (char c : name) {
    const bool usable = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
    if (!usable) return {};
  }
  const char* suffix = getLanguageSuffix_ ? getLanguageSuffix_(language_) : nullptr;
  std::string folder = "Speech/";
  if (suffix && *suffix) folder += std::string(suffix) + "/";
  return folder + name + ".wav";
}

bool Game::StartDirectScene() {
  if (runScene_.empty()) {
    ShowError(L"No scene specified.");
    return false;
  }
  if (!scenes_->LoadScene(SceneFileFor(runScene_))) {
    ShowError(L"Failed to load scene. Scene \"%hs\", file \"%hs\".", runScene_.c_str(),
              SceneFileFor(runScene_).c_str());
    return false;
  }
  scenes_->SetCamera(0);
  // Taken after the load, so the next frame's delta is measured from here and does not include the
  // loading time.
  if (engine_) engine_->UpdateFrameTime();
  scenes_->FadeIn();
  return true;
}

void Game::StopGame() {
  if (modules_.empty()) return;
  WriteLog(kTag, L"StopGame");
  // Listeners go while the input driver is still alive. Either one may be registered, depending on
  // whether the console is open, so both are removed.
  if (input_) {
    input_->RemoveListener(this);
    if (console_) input_->RemoveListener(console_);
  }
  // The borrowed pointers are cleared before the modules are destroyed, so the getters hand out
  // null during the release. directSceneRunning_ has to go too, since Frame uses scenes_ and
  // entities_ under it without a null test.
  engine_ = nullptr;
  input_ = nullptr;
  audio_ = nullptr;
  strings_ = nullptr;
  animations_ = nullptr;
  entities_ = nullptr;
  scripts_ = nullptr;
  gameScripts_ = nullptr;
  scenes_ = nullptr;
  screens_ = nullptr;
  console_ = nullptr;
  overlay_ = nullptr;
  directSceneRunning_ = false;
  modules_.ReleaseAll();
}

bool Game::LoadProject(const std::string& path) {
  if (path.empty()) {
    ShowError(L"No project specified.");
    return false;
  }
  WriteLog(kTag, L"Loading project: %ls", Widen(path, kPathCapacity).c_str());
  if (!project_.Load(path)) return false;

  if (!project_.stringDatabase.empty()) {
    StringManager* strings = strings_;
    const std::string& base = project_.stringDatabase;
    const char* suffix = getLanguageSuffix_ ? getLanguageSuffix_(language_) : nullptr;
    // "Strings.fli" with the suffix "_en" is tried as "Strings_en.fli" first. If that does not
    // open, the name from the project is tried, and only a second failure brings up an error box.
    std::string localised = GetDirectory(base) + GetFileTitle(base) + (suffix ? suffix : "") + ".fli";
    if (!strings || !strings->Open(localised)) {
      WriteLog(kTag, L"Unable to load string data base for current language. Swith to default data base...");
      if (!strings || !strings->Open(base)) ShowError(L"Unable to load strings data base.");
    }
  }
  if (!project_.animationDatabase.empty()) {
    if (!animations_ || !animations_->Load(project_.animationDatabase)) {
      ShowError(L"Unable to load animation data base.");
    }
  }
  if (!project_.entityDatabase.empty()) {
    if (!entities_ || !entities_->Load(project_.entityDatabase))
      ShowError(L"Unable to load entity data base.");
  }
  if (!project_.scriptDatabase.empty()) {
    // With a script manager the database is opened through it; otherwise straight on the script
    // database, and a null one counts as not opened.
    bool opened = gameScripts_ ? gameScripts_->OpenDatabase(project_.scriptDatabase)
                               : scripts_ && scripts_->OpenDatabase(project_.scriptDatabase);
    if (!opened) ShowError(L"Unable to load script data base.");
  }
  return true;
}

bool Game::ReloadScripts() {
  if (!scripts_ || project_.scriptDatabase.empty()) return false;
  // Read into a separate database first, so a failed read leaves the current records alone. Only
  // the records are moved over: the ScriptDatabase object stays the same, and the script manager's
  // reference to it remains valid.
  ScriptDatabase fresh;
  if (!fresh.OpenDatabase(project_.scriptDatabase)) return false;
  scripts_->records() = std::move(fresh.records());
  return true;
}

bool Game::SetValue(const std::string& key, const GameValue& value) {
  if (key.empty() || key.size() > kMaxValueKey) return false;
  if (value.isNumber ? !std::isfinite(value.number) : value.text.size() > kMaxValueText) return false;
  // Looked up before operator[], which would insert the key. The limit applies to new keys only:
  // with 4096 values stored, an existing key can still be overwritten.
  auto it = values_.find(key);
  if (it == values_.end() && values_.size() >= kMaxValues) return false;
  GameValue& stored = values_[key];
  stored = value;
  // GameValue's comparison covers all members, so a leftover text would make two equal numbers
  // differ.
  if (stored.isNumber) stored.text.clear();
  return true;
}

// The pointer leads into the map and survives the insertion of other keys, but not ClearValues; a
// later SetValue on the same key changes what it shows.
const GameValue* Game::GetValue(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

void Game::PlayVideo(const std::string& file) {
  VideoPlayer* video = engine_ ? engine_->GetVideo() : nullptr;
  if (!video) return;
  // When Play fails the loop is skipped, and Stop is still called.
  videoPlaying_ = video->Play(file, engine_->GetWindow());
  while (videoPlaying_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kVideoPollMs));
    // Must come before the dispatch below: set afterwards, it would turn an Escape's false back
    // into true and the video would play on.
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
  // The music plays on through the load: its queues are refilled with every step shown.
  if (audio_) audio_->Update(0.0f);
  if (screens_) screens_->SetLoadingPercent(percent);
  if (!engine_) return;
  // A whole frame drawn outside Frame, without polling input or advancing the screens or scene.
  // Present follows even if BeginScene refuses.
  if (engine_->BeginScene(scenes_ ? scenes_->GetRenderCamera() : nullptr)) {
    if (screens_) screens_->Render();
    engine_->RenderScene();
  }
  engine_->Present();
}

void Game::OpenScreen(int id, bool updateNow) {
  if (!screens_) return;
  screens_->Open(id);
  // A step of zero seconds lets the new screen update itself at once without any game time
  // passing.
  if (updateNow) screens_->Update(0.0f);
}

bool Game::CloseScreen(int id) {
  return screens_ && screens_->Close(id);
}

// Works in a fixed order: clock, direct-scene start, input, updates, drawing, present. Input comes
// before the updates, so a key press already counts in the same frame.
int Game::Frame() {
  float dt = 0.0f;
  if (engine_) {
    engine_->UpdateFrameTime();
    dt = engine_->GetFrameDelta() * timeScale_;
  }
  lastDt_ = dt;

  // Direct-scene mode: the first frame opens the game screen, and the run ends when it
  // is left. Without screens the game plays the scene itself.
  if (!startWithMenu_ && screens_) {
    if (screens_->IsOpen(kScreenMainMenu)) return 1;
    if (!screens_->IsOpen(kScreenGame)) {
      if (directScreenOpened_) return 1;
      // Set before the attempt, so the screen is opened once only. On a later frame, finding it
      // closed means the player has left it, and the run ends.
      directScreenOpened_ = true;
      if (!screens_->Open(kScreenGame)) {
        directSceneFailed_ = true;
        return 1;
      }
    }
  } else if (!startWithMenu_ && !directScreenOpened_) {
    directScreenOpened_ = true;
    directSceneRunning_ = scenes_ && StartDirectScene();
    if (!directSceneRunning_) {
      directSceneFailed_ = true;
      return 1;
    }
  }

  if (input_) {
    input_->Poll();
    input_->DispatchAll();
  }

  // The console advances on the scaled dt too: a time factor of 0 stops its cursor.
  if (console_ && console_->IsOpen() && !console_->Update(dt)) CloseConsole();
  // Without screens, a direct-scene run advances what the game screen would: the scene,
  // the scripts, then the entities.
  if (screens_) screens_->Update(dt);
  // True only after StartDirectScene has succeeded, which is why scenes_ needs no test here.
  if (directSceneRunning_) {
    scenes_->Update(dt);
    if (gameScripts_) gameScripts_->Update(dt);
    entities_->Update(dt);
  }
  // Sounds that have finished are let go.
  if (audio_) audio_->Update(dt);

  if (engine_ && renderEnabled_) {
    if (engine_->BeginScene(scenes_ ? scenes_->GetRenderCamera() : nullptr)) {
      if (screens_) screens_->Render();
      if (directSceneRunning_) scenes_->Render();
      if (console_ && console_->IsOpen()) console_->Draw();
      engine_->RenderScene();
      // Updated only in frames that were really drawn, whereas the drawing below depends just on
      // the console being closed.
      if (overlay_) overlay_->Update();
    }
    if (overlay_ && !(console_ && console_->IsOpen())) overlay_->Draw();
  }

  // Presented every frame, drawn or not.
  if (engine_) engine_->Present();
  // A quit request does not cut the frame short: the frame in which it was made is still drawn and
  // presented.
  return quitRequested_ ? 1 : 0;
}

void Game::SetVolume(float volume) {
  // Out-of-range values are pulled in, so 1.5 is kept as 1.0. The setting is stored even without
  // sound.
  settings_.volume = std::clamp(volume, 0.0f, 1.0f);
  if (audio_) audio_->SetVolume(settings_.volume);
  settings_.Keep();
}

void Game::SetChannelVolume(AudioChannel channel, float volume) {
  // channelVolume is assigned through here, so the clamped value lands in settings_ and is the one
  // passed to the sound.
  settings_.channelVolume(channel) = std::clamp(volume, 0.0f, 1.0f);
  if (audio_) audio_->SetChannelGain(channel, settings_.channelVolume(channel));
  settings_.Keep();
}

void Game::SetSubtitles(bool on) {
  settings_.subtitles = on;
  settings_.Keep();
}

void Game::SetTextSpeed(float speed) {
  settings_.textSpeed = std::clamp(speed, PlayerSettings::kMinTextSpeed, PlayerSettings::kMaxTextSpeed);
  settings_.Keep();
}

bool Game::SetFullscreen(bool fullscreen) {
  platform::Window* window = engine_ ? engine_->GetWindow() : nullptr;
  // A refused switch returns before the setting is touched, so settings and window stay in step.
  // Without a window only the setting changes.
  if (window && !window->SetFullscreen(fullscreen)) return false;
  settings_.fullscreen = fullscreen;
  settings_.Keep();
  return true;
}

void Game::OnCloseRequest() {
  // An open screen decides what closing means; RequestQuit is called directly only when there is
  // none.
  if (screens_ && screens_->AnyOpen()) {
    screens_->OnCloseRequest();
    return;
  }
  RequestQuit();
}

void Game::OnKeyDown(int scanCode, const std::uint8_t* keyState) {
  // Alt+Enter is the window's, never a press of the focused button.
  if (scanCode == kKeyEnter && (keyState[kKeyLeftAlt] || keyState[kKeyRightAlt])) {
    SetFullscreen(!settings_.fullscreen);
    return;
  }
  // Escape and Tab reach the screens as well as having their effect here; Alt+Enter has already
  // returned and does not.
  if (screens_) screens_->OnKeyDown(scanCode, keyState);
  if (scanCode == kKeyEscape) videoPlaying_ = false;
  // Not under the video: its loop never closes the console, which would keep the
  // Escape that ends the video.
  if (scanCode == kKeyTab && !videoPlaying_) OpenConsole();
}

void Game::OpenConsole() {
  if (!console_ || console_->IsOpen()) return;
  console_->SetOpen(true);
  if (input_) {
    // With the game off the list, none of its handlers run until CloseConsole puts it back, so the
    // screens get no input meanwhile.
    input_->RemoveListener(this);
    input_->AddListener(console_);
  }
}

// Expects console_ to be set; Frame, its one caller here, tests that first.
void Game::CloseConsole() {
  console_->SetOpen(false);
  if (input_) {
    input_->RemoveListener(console_);
    input_->AddListener(this);
  }
}

// This and the mouse handlers below pass events on unfiltered, and drop them when there are no
// screens.
void Game::OnKeyUp(int scanCode, const std::uint8_t* keyState) {
  if (screens_) screens_->OnKeyUp(scanCode, keyState);
}
void Game::OnLeftButtonDown(const MouseState& m) {
  if (screens_) screens_->OnLeftButtonDown(m);
}
void Game::OnLeftButtonUp(const MouseState& m) {
  if (screens_) screens_->OnLeftButtonUp(m);
}
void Game::OnRightButtonDown(const MouseState& m) {
  if (screens_) screens_->OnRightButtonDown(m);
}
void Game::OnRightButtonUp(const MouseState& m) {
  if (screens_) screens_->OnRightButtonUp(m);
}
void Game::OnMiddleButtonDown(const MouseState& m) {
  if (screens_) screens_->OnMiddleButtonDown(m);
}
void Game::OnMiddleButtonUp(const MouseState& m) {
  if (screens_) screens_->OnMiddleButtonUp(m);
}
void Game::OnMouseMoveX(const MouseState& m) {
  if (screens_) screens_->OnMouseMoveX(m);
}
void Game::OnMouseMoveY(const MouseState& m) {
  if (screens_) screens_->OnMouseMoveY(m);
}

// May be null when no game exists, so callers test it as ReleaseGame does.
Game* GetGame() {
  return GetModule<Game>();
}
Game* CreateGame() {
  return CreateModule<Game>(kTag, L"Init");
}
void ReleaseGame() {
  // The modules go before the game's own "ShutDown".
  if (Game* game = GetGame()) game->StopGame();
  ReleaseModule<Game>(kTag, L"ShutDown");
}
