/*
 * Starts scripts through the base manager, then installs the script API in each new Lua state
 * before handing the script back. Scene requests by kind and name are turned into a file name and
 * take the same path.
 */
#include "scripting/game_script_manager.h"

#include <lua.hpp>

#include "core/log.h"
#include "core/module.h"
#include "core/text.h"
#include "scripting/script_api.h"

GameScriptManager::GameScriptManager(ScriptDatabase* records)
    : ScriptManager(records), random_(std::random_device{}()) {}

// The scripts close while the API they may still call from finalizers is whole.
GameScriptManager::~GameScriptManager() {
  StopScripts();
}

Script* GameScriptManager::RunScript(const std::string& fileName, const std::string& entityName) {
  Script* script = ScriptManager::RunScript(fileName, entityName);
  if (!script) return nullptr;
  // The protected call turns a Lua error during registration, such as running out of memory, into
  // a nonzero status instead of a panic.
  if (lua_cpcall(script->GetState(), script_api::Register, this) != 0) {
    WriteLog(L"SCRIPT_MANAGER", L"ERROR Loading script. (%ls)", Widen(fileName, 1024).c_str());
    // A script without its full API must not run, so its state is closed and the caller sees null,
    // as for a failed load.
    script->Close();
    return nullptr;
  }
  return script;
}

std::vector<GameScripts::Running> GameScriptManager::GetRunning() const {
  std::vector<Running> running;
  for (const auto& script : GetScripts()) {
    // Stricter than AnyRunning, which counts every script still on the list.
    if (script->IsRunning() && !script->HasFailed() && !script->IsClosePending())
      running.push_back({script->GetFileName(), script->GetEntityName()});
  }
  return running;
}

bool GameScriptManager::RunScript(std::uint32_t kind, const std::string& name) {
  const std::string* file = FindScriptFile(kind, name);
  return file && RunScript(*file);
}

GameScriptManager* GetGameScriptManager() {
  return GetModule<GameScriptManager>();
}

GameScriptManager& CreateGameScriptManager(ModuleStack& owner, ScriptDatabase& records) {
  return owner.Start<GameScriptManager>({script_api::kTag, L"Init.", L"ShutDown."}, &records);
}

GameScripts& StartGameScripts(ModuleStack& owner, ScriptDatabase& records) {
  return CreateGameScriptManager(owner, records);
}
