// Arbitrary Lua source run as a story script with the game script API, for a few
// frames. The instruction budget and the memory cap keep every input bounded; the
// libraries that reach outside the process (files, processes, the debug hooks that
// could lift the budget) are taken away first, which the game itself does not do.
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include <lua.hpp>

#include "core/log.h"
#include "core/vfs.h"
#include "scripting/game_script_manager.h"

namespace {

constexpr const char* kFolder = "./FuzzScripts/";
constexpr std::size_t kMemoryLimit = 16u << 20;
constexpr int kInstructionBudget = 200'000;
constexpr int kFrames = 4;

void Confine(lua_State* state) {
  for (const char* name : {"os", "io", "debug", "package", "require", "module", "dofile", "loadfile"}) {
    lua_pushnil(state);
    lua_setglobal(state, name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    CreateLog(false, false);
    CreateVfs();
    std::filesystem::create_directories(kFolder);
    return true;
  }();
  (void)ready;
  const std::string file = std::string(kFolder) + "Fuzz.sc";
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);

  GameScriptManager manager;
  manager.SetScriptFolder(kFolder);
  manager.SetLimits(kMemoryLimit, kInstructionBudget);
  manager.SeedRandom(1);
  if (Script* script = manager.RunScript("Fuzz.sc")) Confine(script->GetState());
  for (int frame = 0; frame < kFrames; ++frame) {
    // Scripts the fuzzed one starts are confined before their first instruction too.
    for (const auto& script : manager.GetScripts()) {
      if (script->GetState()) Confine(script->GetState());
    }
    manager.Update(0.05f);
  }
  return 0;
}
