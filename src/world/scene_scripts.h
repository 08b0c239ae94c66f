// What the scene manager asks of the script side: start the scene's own script when a
// scene has loaded (and again after a reset), and forget every running script on a
// reset. The game script manager implements it; until one is installed the scene
// manager runs no script.
#pragma once

#include <cstdint>
#include <string>

class SceneScriptRunner {
 public:
  virtual ~SceneScriptRunner() = default;
  // Starts the script the script database names for (kind, name); false when it names
  // none or the script cannot start.
  virtual bool RunScript(std::uint32_t kind, const std::string& name) = 0;
  // Stops every running script, as at the start of a game.
  virtual void ResetRunningState() = 0;
};
