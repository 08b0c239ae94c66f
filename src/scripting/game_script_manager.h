// The game's script manager: every script it starts gets the game script API (the 48
// qm* functions) as globals, after its file compiled and before its first instruction.
// It also answers the scene manager's requests for the scene script.
//
// The API reaches the world through the usual modules (game, entity manager, scene
// manager) and the subsystems above it through the interfaces of script_services.h.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "scripting/script_manager.h"
#include "scripting/script_services.h"
#include "world/game_scripts.h"

class GameScriptManager : public ScriptManager, public GameScripts {
 public:
  explicit GameScriptManager(ScriptDatabase* records = nullptr);
  ~GameScriptManager() override;

  Script* RunScript(const std::string& fileName, const std::string& entityName = {}) override;
  void Update(float dt) override { ScriptManager::Update(dt); }

  // The game's side.
  bool OpenDatabase(const std::string& path) override { return ScriptManager::OpenDatabase(path); }
  void SetScriptFolder(const std::string& folder) override { ScriptManager::SetScriptFolder(folder); }
  void StopScripts() override { ScriptManager::StopScripts(); }
  bool AnyRunning() const override { return !GetScripts().empty(); }
  std::vector<Running> GetRunning() const override;
  bool RunFor(const std::string& file, const std::string& entity) override {
    return RunScript(file, entity) != nullptr;
  }
  void SetErrorListener(std::function<void(const std::string& message)> listener) override {
    ScriptManager::SetErrorListener(std::move(listener));
  }

  // The scene side: the script the database names for (kind, name).
  bool RunScript(std::uint32_t kind, const std::string& name) override;
  void ResetRunningState() override { StopScripts(); }

  // Borrowed; null leaves those functions without effect.
  void SetUserInterface(ScriptUserInterface* ui) { ui_ = ui; }
  void SetScreens(ScriptScreens* screens) { screens_ = screens; }
  void SetAudio(ScriptAudio* audio) { audio_ = audio; }
  ScriptUserInterface* GetUserInterface() const { return ui_; }
  ScriptScreens* GetScreens() const { return screens_; }
  ScriptAudio* GetAudio() const { return audio_; }

  // qmRandomNumber's generator, seeded from the system at creation; a fixed seed
  // replays the same numbers.
  void SeedRandom(std::uint32_t seed) { random_.seed(seed); }
  std::uint32_t NextRandom() { return static_cast<std::uint32_t>(random_()); }

 private:
  ScriptUserInterface* ui_ = nullptr;
  ScriptScreens* screens_ = nullptr;
  ScriptAudio* audio_ = nullptr;
  std::mt19937 random_;
};

GameScriptManager* GetGameScriptManager();
// Logs "Init." under "GAME_SCRIPT_MANAGER" (and "ShutDown." when owner releases it).
GameScriptManager& CreateGameScriptManager(ModuleStack& owner, ScriptDatabase& records);
// The same as the game's starter.
GameScripts& StartGameScripts(ModuleStack& owner, ScriptDatabase& records);
