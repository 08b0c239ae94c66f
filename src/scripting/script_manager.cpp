/*
 * Keeps the list of running scripts and steps through it once per update. While updating_ is set,
 * nothing is erased from the list: RunScript reopens an object in place or appends one,
 * StopScripts only closes, and the pass at the end of Update removes what no longer runs.
 * RunScript, StopScripts and ReplaceEntityScript do nothing while Script::IsAnyClosing() is true.
 */
#include "scripting/script_manager.h"

#include <algorithm>

#include "core/log.h"
#include "core/text.h"

namespace {

constexpr const wchar_t* kTag = L"SCRIPT_MANAGER";
constexpr std::size_t kMessageCapacity = 2048;

}  // namespace

ScriptManager::ScriptManager(ScriptDatabase* records) : database_(records ? records : &ownRecords_) {}

ScriptManager::~ScriptManager() {
  scripts_.clear();
  database_->Clear();
  scriptFolder_.clear();
}

bool ScriptManager::OpenDatabase(const std::string& path) {
  StopScripts();
  scriptFolder_.clear();
  return database_->OpenDatabase(path);
}

Script* ScriptManager::RunScript(const std::string& fileName, const std::string& entityName) {
  if (Script::IsAnyClosing()) return nullptr;
  const std::string path = scriptFolder_ + fileName;
  const std::string key = ScriptKey(path);

  // A script with a close pending is passed over, so running its name again builds a new object
  // instead of reopening one that is still on its way out.
  auto listed = std::find_if(scripts_.begin(), scripts_.end(), [&](const std::unique_ptr<Script>& s) {
    return !s->IsClosePending() && EqualsNoCase(s->GetName(), key);
  });
  Script* found = listed != scripts_.end() ? listed->get() : nullptr;
  // A script cannot be restarted inside its own resume: it stops when the resume
  // returns and a new object takes over from the end of the list.
  if (found && found->IsResuming()) {
    found->Close();
    found = nullptr;
  }

  std::unique_ptr<Script> created;
  Script* script = found;
  if (found) {
    // Reopening the same object keeps its place in the list, and with it the order of resumption.
    found->Close();
  } else {
    created = std::make_unique<Script>();
    script = created.get();
  }
  script->SetLimits(memoryLimit_, instructionBudget_);
  script->SetFileName(fileName);

  bool loaded = script->Open();
  if (loaded) loaded = script->Load(path);
  if (!loaded) {
    WriteLog(kTag, L"ERROR Loading script. (%ls)", Widen(path, kMessageCapacity).c_str());
    if (errorListener_) errorListener_(path + ": " + script->GetLastMessage());
    WriteLog(kTag, L"ERROR Script %ls: %ls", Widen(key, kMessageCapacity).c_str(),
             Widen(script->GetLastMessage(), kMessageCapacity).c_str());
    script->Close();
    // During an update the list must keep its indices; the removal pass deletes it.
    if (found && !updating_) {
      scripts_.erase(std::find_if(scripts_.begin(), scripts_.end(),
                                  [&](const std::unique_ptr<Script>& s) { return s.get() == found; }));
    }
    return nullptr;
  }
  if (!entityName.empty()) script->SetEntityName(entityName);
  script->Start();
  // A new script is listed only once it has loaded, so a failed one is freed on return. Growing
  // the vector moves the pointers, not the scripts, so the one being resumed stays where it is.
  if (created) scripts_.push_back(std::move(created));
  return script;
}

void ScriptManager::Update(float dt) {
  if (updating_) return;
  updating_ = true;
  // The count is fixed here: with three scripts listed, one started by the second lands at index 3
  // and waits for the next update.
  const std::size_t count = scripts_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Script* script = scripts_[i].get();
    current_ = script;
    if (!script->IsRunning()) continue;
    // The earlier state is kept so that the listener hears of a failure once, when it happens.
    const bool failed = script->HasFailed();
    script->Resume(dt);
    if (!failed && script->HasFailed() && errorListener_)
      errorListener_(script->GetName() + ": " + script->GetLastMessage());
  }
  current_ = nullptr;
  updating_ = false;
  // Going backwards, an erase shifts only entries already checked. Scripts appended during the
  // loop sit at count or above and are left alone.
  for (std::size_t i = count; i-- > 0;) {
    if (scripts_[i]->IsRunning()) continue;
    scripts_[i]->Close();
    scripts_.erase(scripts_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void ScriptManager::StopScripts() {
  if (Script::IsAnyClosing()) return;
  if (updating_) {
    // Deleting now would pull the list from under the update; closed, the scripts go
    // in its removal pass.
    for (auto& script : scripts_) script->Close();
    return;
  }
  scripts_.clear();
}

void ScriptManager::ReplaceEntityScript(const std::string& entityName, const std::string& fileName) {
  if (Script::IsAnyClosing()) return;
  if (!entityName.empty()) {
    for (auto& script : scripts_) {
      if (!script->IsClosePending() && EqualsNoCase(script->GetEntityName(), entityName)) {
        script->Close();
        break;
      }
    }
  }
  // Runs even when no script of that entity was found.
  RunScript(fileName, entityName);
}

