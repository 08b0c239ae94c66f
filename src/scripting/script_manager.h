// The story scripts of the game: the script database's records, the folder scripts are
// read from, and the running scripts in order of creation, each resumed once per frame.
//
// Scripts may start, restart and close scripts while they run (through the game
// script API). A script started during an update first runs at the next one; a script
// closed during an update is removed at its end; a script that closes itself (its own
// name run again, or its own entity's script replaced) stops once its resume returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "databases/script_database.h"
#include "scripting/script.h"

class ScriptManager {
 public:
  // Null keeps records of its own; otherwise the records are borrowed (the game's
  // script database).
  explicit ScriptManager(ScriptDatabase* records = nullptr);
  virtual ~ScriptManager();  // closes every script, clears the records and the folder
  ScriptManager(const ScriptManager&) = delete;
  ScriptManager& operator=(const ScriptManager&) = delete;

  // Resumes every script listed at the start of the call, then removes the ones that
  // are no longer running.
  virtual void Update(float dt);
  // Starts scriptFolder + fileName; a listed script of the same base name (ignoring
  // case) is restarted in place. The new script's first instruction runs at the next
  // Update. Null, after "ERROR Loading script.", when the file does not compile.
  virtual Script* RunScript(const std::string& fileName, const std::string& entityName = {});

  void SetScriptFolder(const std::string& folder) { scriptFolder_ = folder; }
  const std::string& GetScriptFolder() const { return scriptFolder_; }

  // Also stops every script and empties the folder.
  bool OpenDatabase(const std::string& path);
  bool SaveDatabase(const std::string& path) const { return database_->SaveDatabase(path); }
  const std::string* FindScriptFile(std::uint32_t kind, const std::string& name) const {
    return database_->FindScriptFile(kind, name);
  }
  ScriptDatabase& GetDatabase() { return *database_; }

  void StopScripts();
  // Closes the first script of that entity (ignoring case; an empty name belongs to no
  // entity), then runs fileName for it.
  void ReplaceEntityScript(const std::string& entityName, const std::string& fileName);
  void DelayCurrentScript(float seconds) {
    if (current_) current_->SetDelay(seconds);
  }

  // The script being resumed; null outside an update.
  Script* GetCurrentScript() const { return current_; }
  const std::vector<std::unique_ptr<Script>>& GetScripts() const { return scripts_; }

  // Told each script error as it is logged ("file: message"); empty for none.
  void SetErrorListener(std::function<void(const std::string& message)> listener) {
    errorListener_ = std::move(listener);
  }

  // Applied to scripts started from now on.
  void SetLimits(std::size_t memoryLimit, int instructionBudget) {
    memoryLimit_ = memoryLimit;
    instructionBudget_ = instructionBudget;
  }

 private:
  std::string scriptFolder_;
  ScriptDatabase ownRecords_;
  ScriptDatabase* database_;
  std::vector<std::unique_ptr<Script>> scripts_;
  Script* current_ = nullptr;
  bool updating_ = false;
  std::size_t memoryLimit_ = Script::kDefaultMemoryLimit;
  int instructionBudget_ = Script::kDefaultInstructionBudget;
  std::function<void(const std::string&)> errorListener_;
};
