// The scripting tests' fixture: a log and a VFS in the scratch folder, a script folder
// to write Lua sources into, and a game script manager reading from it.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scripting/game_script_manager.h"
#include "support/log_support.h"

namespace qmtest {

// The user interface's side of the API, recorded: the interface itself arrives with
// the in-game user interface.
class RecordingUserInterface : public ScriptUserInterface {
 public:
  bool IsBusy() const override { return busy; }
  void ClearChoices() override { calls.push_back("clear"); }
  void AddChoice(const TextRef& id) override { calls.push_back("choice " + id.Id()); }
  void SetMode(int mode) override { calls.push_back("mode " + std::to_string(mode)); }
  TextRef GetSelectedChoice() const override { return selected; }
  void SetInputEnabled(bool enabled) override { calls.push_back(enabled ? "input on" : "input off"); }
  std::string GetSecondEntityName() const override { return "Key"; }
  void SetInventoryEntity(const std::string& name) override { calls.push_back("inventory " + name); }
  void GetMousePosition(int* x, int* y) const override { *x = mouseX, *y = mouseY; }
  void ShowMessageBox(const std::vector<TextRef>& ids) override {
    std::string call = "box";
    for (const TextRef& id : ids) call += " " + id.Id();
    calls.push_back(call);
  }

  bool busy = false;
  int mouseX = 320, mouseY = 240;
  TextRef selected;
  std::vector<std::string> calls;
};

inline std::size_t Occurrences(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) ++n;
  return n;
}

// A row of an API table: the call, whether it yields, what it evaluates to (joined
// with ","), and a line it must log (empty: nothing under the API's tag).
struct ApiCase {
  const char* name;
  const char* call;
  bool yields;
  const char* results;
  const char* logged;
};

class ScriptTest : public ::testing::Test {
 protected:
  static constexpr const char* kFolder = "./Scripts/Demo/";

  void SetUp() override {
    StartLogAndVfs();
    std::filesystem::remove_all("Scripts");
    std::filesystem::create_directories(kFolder);
    manager = std::make_unique<GameScriptManager>();
    manager->SetScriptFolder(kFolder);
    manager->SeedRandom(1);
  }
  void TearDown() override {
    manager.reset();
    ReleaseVfs();
    ReleaseLog();
  }

  static void WriteScript(const std::string& file, const std::string& source) {
    std::ofstream(std::string(kFolder) + file, std::ios::binary | std::ios::trunc) << source;
  }
  Script* Run(const std::string& file, const std::string& source, const std::string& entity = {}) {
    WriteScript(file, source);
    return manager->RunScript(file, entity);
  }
  // A global of the script's state as text ("nil" when unset).
  static std::string Global(const Script* script, const char* name) {
    lua_State* state = script->GetState();
    if (!state) return "closed";
    lua_getglobal(state, name);
    std::string text = lua_isnil(state, -1)       ? "nil"
                       : lua_isboolean(state, -1) ? (lua_toboolean(state, -1) ? "true" : "false")
                       : lua_tostring(state, -1)  ? lua_tostring(state, -1)
                                                  : luaL_typename(state, -1);
    lua_pop(state, 1);
    return text;
  }
  std::size_t ScriptCount() const { return manager->GetScripts().size(); }
  Script* At(std::size_t i) const { return manager->GetScripts()[i].get(); }

  struct Outcome {
    bool yielded = false;
    std::string results;
    std::string log;
  };

  // Runs one call as a script: whether it yielded and what it returned, and what the
  // call logged.
  Outcome Call(const std::string& call) {
    ClearLogText();
    Script* script = Run("Call.sc",
                         "local function show(...)\n"
                         "  local t = {}\n"
                         "  for i = 1, select('#', ...) do t[#t + 1] = tostring((select(i, ...))) end\n"
                         "  return table.concat(t, ',')\n"
                         "end\n"
                         "result = show(" +
                             call +
                             ")\n"
                             "done = true\n"
                             "coroutine.yield()\n");
    EXPECT_NE(script, nullptr);
    Outcome outcome;
    if (!script) return outcome;
    manager->Update(0.0f);
    outcome.yielded = Global(script, "done") != "true";
    if (outcome.yielded) manager->Update(0.0f);
    outcome.results = Global(script, "result");
    outcome.log = LogText();
    manager->StopScripts();
    return outcome;
  }

  // Runs the row's call and holds it to the row; no call may end in a script error.
  void ExpectAsTheRowSays(const ApiCase& c) {
    Outcome outcome = Call(c.call);
    EXPECT_EQ(outcome.yielded, c.yields) << c.call;
    EXPECT_EQ(outcome.results, c.results) << c.call;
    if (*c.logged) {
      EXPECT_EQ(Occurrences(outcome.log, c.logged), 1u) << c.call << "\n" << outcome.log;
    } else {
      EXPECT_EQ(Occurrences(outcome.log, "[GAME_SCRIPT_MANAGER]"), 0u) << c.call << "\n" << outcome.log;
    }
    EXPECT_EQ(Occurrences(outcome.log, "[SCRIPT_MANAGER]"), 0u) << "no script error\n" << outcome.log;
  }

  std::unique_ptr<GameScriptManager> manager;
};

}  // namespace qmtest
