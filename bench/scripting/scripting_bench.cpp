// The script manager's costs: a frame of 100 running scripts that each make one call
// and yield (beside its floor, 100 bare Lua states resumed and yielding from C), the
// memory a running script holds, and starting a 200-line script.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/vfs.h"
#include "scripting/game_script_manager.h"

namespace {

constexpr const char* kFolder = "./BenchScripts/";

void WriteScript(const std::string& name, const std::string& source) {
  std::filesystem::create_directories(kFolder);
  std::FILE* f = std::fopen((std::string(kFolder) + name).c_str(), "wb");
  std::fwrite(source.data(), 1, source.size(), f);
  std::fclose(f);
}

void StartModules() {
  static const bool started = [] {
    CreateLog(false, false);
    CreateVfs();
    return true;
  }();
  (void)started;
}

// A story script of 200 lines: locals, branches, loops and API calls, as game makers
// write them.
std::string StoryScript() {
  std::string source;
  for (int i = 0; i < 25; ++i) {
    std::string n = std::to_string(i);
    source += "local step" + n + " = qmRandomNumber(1, 6)\n";
    source += "if step" + n + " > 3 then\n";
    source += "  qmEntityWalkToPathPoint(\"Hero\", \"Point" + n + "\")\n";
    source += "  while not qmEntityIsReady(\"Hero\") do qmDelayScript(0.1) end\n";
    source += "else\n";
    source += "  qmEntitySay(\"Hero\", \"HRSC" + std::string(n.size() == 1 ? "0" : "") + n + "\")\n";
    source += "end\n";
    source += "qmDelayScript(0.5)\n";
  }
  return source;
}

void BM_UpdateHundredScripts(benchmark::State& state) {
  StartModules();
  WriteScript("Tick.sc", "while true do qmDelayScript(0) end\n");
  GameScriptManager manager;
  manager.SetScriptFolder(kFolder);
  for (int i = 0; i < 100; ++i) {
    WriteScript("Tick" + std::to_string(i) + ".sc", "while true do qmDelayScript(0) end\n");
    manager.RunScript("Tick" + std::to_string(i) + ".sc");
  }
  manager.Update(0.016f);
  for (auto _ : state) manager.Update(0.016f);
  state.counters["scripts"] = static_cast<double>(manager.GetScripts().size());
}
BENCHMARK(BM_UpdateHundredScripts)->Unit(benchmark::kMicrosecond);

// The floor: what Lua itself costs for the same frame, each state's chunk looping on a
// C function that pushes 0 and yields it, the value popped after each resume.
int BareYield(lua_State* state) {
  lua_pushnumber(state, 0);
  return lua_yield(state, 1);
}

void BM_UpdateHundredBareLuaStates(benchmark::State& state) {
  std::vector<lua_State*> states;
  for (int i = 0; i < 100; ++i) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    lua_register(lua, "qmDelayScript", BareYield);
    const char* chunk = "while true do qmDelayScript(0) end\n";
    luaL_loadbuffer(lua, chunk, std::strlen(chunk), "Tick");
    states.push_back(lua);
  }
  auto frame = [&] {
    for (lua_State* lua : states) {
      if (lua_resume(lua, 0) == LUA_YIELD) lua_pop(lua, 1);
    }
  };
  frame();
  for (auto _ : state) frame();
  for (lua_State* lua : states) lua_close(lua);
}
BENCHMARK(BM_UpdateHundredBareLuaStates)->Unit(benchmark::kMicrosecond);

void BM_MemoryPerRunningScript(benchmark::State& state) {
  StartModules();
  WriteScript("Idle.sc", "while true do qmDelayScript(1) end\n");
  std::size_t bytes = 0;
  for (auto _ : state) {
    GameScriptManager manager;
    manager.SetScriptFolder(kFolder);
    Script* script = manager.RunScript("Idle.sc");
    manager.Update(0.016f);
    bytes = script->GetMemoryUsed();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MemoryPerRunningScript)->Unit(benchmark::kMicrosecond);

void BM_RunStoryScript(benchmark::State& state) {
  StartModules();
  WriteScript("Story.sc", StoryScript());
  GameScriptManager manager;
  manager.SetScriptFolder(kFolder);
  for (auto _ : state) benchmark::DoNotOptimize(manager.RunScript("Story.sc"));
}
BENCHMARK(BM_RunStoryScript)->Unit(benchmark::kMicrosecond);

}  // namespace
