// The game object: starts every game module in a fixed order (InitGame) and owns them
// (released in reverse when the game stops), loads the project and its databases,
// receives input while the console is closed, plays the introductory video and runs
// one frame per loop pass (Frame).
//
// Modules that arrive later (scene manager, script manager, screens, video) are
// started, driven and drawn from the steps marked "seam" in game.cpp; until then
// those steps do nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/module.h"
#include "input/input_driver.h"
#include "input/input_listener.h"
#include "world/game_audio.h"
#include "world/game_console.h"
#include "world/game_screens.h"
#include "world/player_settings.h"
#include "world/project.h"
#include "world/startup_params.h"

// A value a story keeps for itself: a number or a text.
struct GameValue {
  bool isNumber = false;
  double number = 0;
  std::string text;
  bool operator==(const GameValue&) const = default;
};

class AnimationDatabase;
class Engine;
class EntityManager;
class GameSceneManager;
class ScriptDatabase;
class StringManager;

class Game : public InputListener {
 public:
  Game();
  ~Game() override;

  // False after the failing step's error box; the program then ends.
  bool InitGame(const StartupParams& params);
  // The game's own modules, in start order, then an empty scene; a module that needs
  // an earlier one is handed it here. InitGame calls it after the engine, input and
  // language; tests of project loading call it alone.
  void CreateGameModules();
  // Releases the modules InitGame started, newest first (logs "StopGame" when there
  // are any). The destructor does the same.
  void StopGame();
  // 1 ends the program, 0 goes on.
  int Frame();
  // False only when no project is named or its file cannot be read; a missing
  // database is reported and the game goes on without it.
  bool LoadProject(const std::string& path);
  // Blocks until the video ends or Escape is pressed; returns at once without a player.
  void PlayVideo(const std::string& file);
  void ShowLoading(int percent);
  void OpenScreen(int id, bool updateNow);
  bool CloseScreen(int id);

  // The screens' starter InitGame takes from the start-up parameters.
  void SetScreensStarter(GameScreensStarter starter) { startScreens_ = starter; }
  // The script manager's starter InitGame takes from the start-up parameters, for
  // CreateGameModules alone.
  void SetScriptsStarter(GameScriptsStarter starter) { startScripts_ = starter; }
  // The language InitGame takes from the start-up parameters, for LoadProject alone.
  void SetLanguage(int id, const char* (*suffix)(int id)) {
    language_ = id;
    getLanguageSuffix_ = suffix;
  }

  int GetLanguage() const { return language_; }
  // The player's settings: each setter applies at once (the sound's master gain, the
  // window's full screen, the time lines stay) and keeps the settings for the next run.
  const PlayerSettings& GetSettings() const { return settings_; }
  void SetVolume(float volume);
  void SetChannelVolume(AudioChannel channel, float volume);
  void SetTextSpeed(float speed);
  void SetSubtitles(bool on);
  // False when the window could not switch; it then stays as it was.
  bool SetFullscreen(bool fullscreen);

  void RequestQuit() { quitRequested_ = true; }
  // The window was asked to close (its close button, the desktop's shortcut): on the
  // main menu it means "Exit", in the game it asks with the quit box (also over a box a
  // script put up, which is never answered by it), and a second request while the quit
  // box is open ends the program; with no screen open the game ends.
  void OnCloseRequest();
  bool quitRequested() const { return quitRequested_; }
  void SetRenderEnabled(bool enabled) { renderEnabled_ = enabled; }
  bool renderEnabled() const { return renderEnabled_; }
  float GetTimeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale; }
  std::uint32_t GetScreenWidth() const { return screenWidth_; }
  std::uint32_t GetScreenHeight() const { return screenHeight_; }
  Project& GetProject() { return project_; }
  // Null until InitGame started the screens (and in runs without them).
  GameScreens* GetScreenManager() const { return screens_; }
  Engine* GetEngine() const { return engine_; }
  GameSceneManager* GetSceneManager() const { return scenes_; }
  EntityManager* GetEntityManager() const { return entities_; }
  // The ".RUNSCENE" scene the game screen plays.
  const std::string& runScene() const { return runScene_; }
  void SetRunScene(const std::string& name) { runScene_ = name; }
  InputDriver* GetInputDriver() const { return input_; }
  // Null when no starter was handed in (tests of project loading).
  GameAudio* GetAudio() const { return audio_; }
  // "Speech/" + the language's suffix + "/" + the text id + ".wav": where a spoken line's
  // voice lies in the game folder ("Speech/" + id + ".wav" for a language without a
  // suffix). Empty for an id that is not six letters, digits, '_' or '-'.
  std::string VoiceFileFor(const TextRef& id) const;
  GameScripts* GetScripts() const { return gameScripts_; }
  ScriptDatabase* GetScriptDatabase() const { return scripts_; }
  // Reads the project's script database again (a game maker edited it): running scripts
  // go on with the text they began with, each script started from now on reads its
  // file anew. False, with the old records kept, when the file cannot be read.
  bool ReloadScripts();
  // Null when no starter was handed in.
  GameConsole* GetConsole() const { return console_; }
  GameStatsOverlay* GetStatsOverlay() const { return overlay_; }
  // "./Scripts/" + project name + "/", handed to the script manager.
  const std::string& GetScriptFolder() const { return scriptFolder_; }
  // The stories' own values (qmGameSetValue), kept in saved games; a new game empties
  // them. Keys compare exactly. False, storing nothing, for an empty or over-long key,
  // an over-long text, a number that is not finite, or a new key past kMaxValues.
  static constexpr std::size_t kMaxValues = 4096;
  static constexpr std::size_t kMaxValueKey = 256;
  static constexpr std::size_t kMaxValueText = 4096;
  bool SetValue(const std::string& key, const GameValue& value);
  // Null when the key holds nothing.
  const GameValue* GetValue(const std::string& key) const;
  const std::map<std::string, GameValue>& values() const { return values_; }
  void ClearValues() { values_.clear(); }
  bool videoPlaying() const { return videoPlaying_; }
  bool startWithMenu() const { return startWithMenu_; }
  // The scene a direct-scene run was started on could not be loaded: a failed start.
  bool DirectSceneFailed() const { return directSceneFailed_; }
  // The dt of the last frame (frame time x time scale), seconds.
  float lastFrameDelta() const { return lastDt_; }

  // Input while the console is closed: keys and the buttons and moves go on to the
  // screens; Escape also ends the video, Tab opens the console (not during the video),
  // Alt+Enter switches between full screen and a window.
  void OnKeyDown(int scanCode, const std::uint8_t* keyState) override;
  void OnKeyUp(int scanCode, const std::uint8_t* keyState) override;
  void OnLeftButtonDown(const MouseState& m) override;
  void OnLeftButtonUp(const MouseState& m) override;
  void OnRightButtonDown(const MouseState& m) override;
  void OnRightButtonUp(const MouseState& m) override;
  void OnMiddleButtonDown(const MouseState& m) override;
  void OnMiddleButtonUp(const MouseState& m) override;
  void OnMouseMoveX(const MouseState& m) override;
  void OnMouseMoveY(const MouseState& m) override;

  static constexpr int kVideoPollMs = 10;

 private:
  bool StartEngine(const StartupParams& params);
  bool StartInput(platform::Window* window);
  // Without screens (the world's own tests), a direct-scene run loads its scene here,
  // as the game screen does when it opens; false (after the error report) ends the run.
  bool StartDirectScene();
  // The console takes the input driver's registration from the game, and gives it back.
  void OpenConsole();
  void CloseConsole();

  // Every module the game starts, in start order; a module is handed the earlier ones
  // it needs by reference when it is created. The pointers below borrow from it.
  ModuleStack modules_;
  Engine* engine_ = nullptr;
  InputDriver* input_ = nullptr;
  GameAudio* audio_ = nullptr;
  StringManager* strings_ = nullptr;
  AnimationDatabase* animations_ = nullptr;
  EntityManager* entities_ = nullptr;
  ScriptDatabase* scripts_ = nullptr;
  GameScripts* gameScripts_ = nullptr;
  GameSceneManager* scenes_ = nullptr;
  GameScreens* screens_ = nullptr;
  GameConsole* console_ = nullptr;
  GameStatsOverlay* overlay_ = nullptr;

  Project project_;
  bool quitRequested_ = false;
  std::uint32_t screenWidth_ = 640;
  std::uint32_t screenHeight_ = 480;
  bool renderEnabled_ = true;
  float timeScale_ = 1.0f;
  bool videoPlaying_ = false;
  bool directScreenOpened_ = false;
  bool startWithMenu_ = true;
  std::string runScene_;
  bool directSceneRunning_ = false;
  bool directSceneFailed_ = false;

  int language_ = 0;
  const char* (*getLanguageSuffix_)(int id) = nullptr;
  PlayerSettings settings_;
  GameScriptsStarter startScripts_ = nullptr;
  GameScreensStarter startScreens_ = nullptr;
  GameUserInterfaceStarter startUserInterface_ = nullptr;
  std::string scriptFolder_;
  float lastDt_ = 0.0f;
  std::map<std::string, GameValue> values_;
};

// A bare name ("Farm") is the scene file of that name in the scenes folder.
std::string SceneFileFor(const std::string& name);

Game* GetGame();
Game* CreateGame();  // logs "Init" under "GAME"
void ReleaseGame();  // stops the game, then logs "ShutDown"
