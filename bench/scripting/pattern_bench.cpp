// What bounding the string library costs ordinary scripts: the same Lua loops over the
// pattern functions and rep, run by the stock library (/0) and by the bounded one a
// script gets (/1). Compare each pair's time.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdint>
#include <limits>

#include "scripting/script_strings.h"

namespace {

struct Workload {
  const char* name;
  const char* loop;  // runs with the locals line (one line of dialogue) and text (16 KB)
};

constexpr Workload kWorkloads[] = {
    {"FindPlain", "for i = 1, 2000 do string.find(line, 'bucket') end"},
    {"FindCaptures", "for i = 1, 2000 do string.find(line, '%((%w+) = (%d+)%)') end"},
    {"MatchTrim", "for i = 1, 2000 do line:match('^%s*(.-)%s*$') end"},
    {"GsubWords", "text:gsub('(%w+)', '<%1>')"},
    {"GsubFunction", "text:gsub('%a+', string.upper)"},
    {"GmatchWords", "local n = 0 for w in text:gmatch('%a+') do n = n + 1 end"},
    {"Rep", "for i = 1, 200 do string.rep('ab', 1000) end"},
};

void BM_StringFunctions(benchmark::State& state) {
  const Workload& workload = kWorkloads[state.range(0)];
  const bool bounded = state.range(1) != 0;
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  StringBudget budget;
  budget.steps = std::numeric_limits<int>::max();
  budget.maxResult = std::size_t{64} << 20;
  if (bounded) OpenBoundedStrings(lua, &budget);
  const std::string chunk =
      std::string(
          "local line = '  Farmer: the horses are thirsty, bring the bucket to the well (key = 42)  '\n"
          "local text = string.rep(line .. '\\n', 200)\n"
          "return function() ") +
      workload.loop + " end";
  if (luaL_loadstring(lua, chunk.c_str()) != 0 || lua_pcall(lua, 0, 1, 0) != 0) {
    state.SkipWithError(lua_tostring(lua, -1));
    lua_close(lua);
    return;
  }
  for (auto _ : state) {
    budget.stepsLeft = std::numeric_limits<std::int64_t>::max() / 2;  // refilled, as at every resume
    lua_pushvalue(lua, -1);
    if (lua_pcall(lua, 0, 0, 0) != 0) {
      state.SkipWithError(lua_tostring(lua, -1));
      break;
    }
  }
  state.SetLabel(std::string(workload.name) + (bounded ? " bounded" : " stock"));
  lua_close(lua);
}
BENCHMARK(BM_StringFunctions)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(kWorkloads)) - 1, 1), {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
