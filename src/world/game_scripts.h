// What the game asks of its script manager, which lives above the world: the game
// starts it among its modules through a starter the program hands in, opens the
// project's script database through it, gives it the script folder and, with the
// scene manager, lets it run the scene scripts.
#pragma once

#include <functional>

#include <string>
#include <vector>

#include "world/scene_scripts.h"

class ModuleStack;
class ScriptDatabase;

class GameScripts : public SceneScriptRunner {
 public:
  // Replaces the records with the file's; also stops every script and empties the
  // folder.
  virtual bool OpenDatabase(const std::string& path) = 0;
  virtual void SetScriptFolder(const std::string& folder) = 0;
  // Resumes the running scripts once (the game screen's frame step).
  virtual void Update(float dt) = 0;
  virtual void StopScripts() = 0;
  // True while any script runs (or waits in a delay).
  virtual bool AnyRunning() const = 0;
  // The scripts running, in order of creation: the file each was run from (inside the
  // script folder) and the entity it belongs to (empty for none). Failed ones are left out.
  struct Running {
    std::string file;
    std::string entity;
    bool operator==(const Running&) const = default;
  };
  virtual std::vector<Running> GetRunning() const { return {}; }
  // Runs file for entity (empty: no entity) as the entity's script would be set.
  virtual bool RunFor(const std::string& file, const std::string& entity) {
    (void)file;
    (void)entity;
    return false;
  }
  // Called with each script error as it happens (a file that does not compile, a
  // run-time error); empty to stop.
  virtual void SetErrorListener(std::function<void(const std::string& message)> listener) = 0;
};

// Starts the script manager into owner, on the game's script database records.
using GameScriptsStarter = GameScripts& (*)(ModuleStack& owner, ScriptDatabase& records);
