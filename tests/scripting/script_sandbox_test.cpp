// A game folder's scripts are untrusted: what a hostile script tries is refused or fails
// as an ordinary script error with its log line, and the game goes on. The bounded
// pattern functions give the stock library's results.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "script_fixture.h"

using qmtest::Occurrences;
using qmtest::ScriptTest;

namespace {

struct HostileCase {
  const char* name;
  // Has to be valid source: it must load, and fail only when it is resumed.
  const char* source;
  // The part of the log line that tells how the script failed. It separates a refused function
  // from a spent budget, which the flag on the script does not.
  const char* message;
};

class HostileScriptTest : public ScriptTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileScriptTest, FailsAsAScriptErrorAndTheGameGoesOn) {
  // The pattern functions' step limit follows the second figure: the rows below expect 200000 both
  // for instructions and for pattern steps.
  manager->SetLimits(1u << 20, 200'000);
  Script* ticking = Run("Tick.sc", "n = 0 while true do n = n + 1 coroutine.yield() end");
  Script* bad = Run("Bad.sc", GetParam().source);
  // Stops here if the source did not load, since the failure under test belongs to the first
  // update and the pointer is used below.
  ASSERT_NE(bad, nullptr);
  for (int i = 0; i < 3; ++i) manager->Update(0.1f);
  EXPECT_EQ(Global(ticking, "n"), "3") << "every frame resumed the other script";
  EXPECT_FALSE(bad->IsOk());
  const std::string log = qmtest::LogText();
  EXPECT_EQ(Occurrences(log, "[SCRIPT_MANAGER]: ERROR Script Bad: "), 1u) << log;
  EXPECT_NE(log.find(GetParam().message), std::string::npos) << log;
  // The Execute row would create this file in the working directory if its command were carried
  // out.
  EXPECT_FALSE(std::filesystem::exists("pwned")) << "a command ran";

  // Uses the pattern functions after the other script has spent its budget in them, so a count
  // carried over would make this fail. In "story" the "o" is the third letter, hence 3.
  Script* later = Run("Later.sc", "found = string.find('story', 'o.') coroutine.yield()");
  manager->Update(0.1f);
  EXPECT_EQ(Global(later, "found"), "3") << "a script started afterwards works";
}

// BacktrackingPattern has 40 optional items before 40 required ones on 40 letters, so a match
// needs each optional item empty and the greedy search would try around 2^40 ways to get there.
// LazyPattern has no "b" to find and would try some 167 million splits from the first position
// alone. CostlyPatternsInALoop catches the pattern error and carries on, so it must end by the
// instruction limit. HugeRepeat asks for 2 * 2^40 bytes.
INSTANTIATE_TEST_SUITE_P(
    Sandbox, HostileScriptTest,
    ::testing::Values(
        HostileCase{"Execute", "os.execute('touch pwned')", "attempt to call field 'execute' (a nil value)"},
        HostileCase{"OpenFile", "io.open('/etc/passwd')", "attempt to index global 'io' (a nil value)"},
        HostileCase{"LoadLib", "package.loadlib('libc.so.6', 'system')",
                    "attempt to index global 'package' (a nil value)"},
        HostileCase{"Require", "require('os')", "attempt to call global 'require' (a nil value)"},
        HostileCase{"DoFile", "dofile('/etc/passwd')", "attempt to call global 'dofile' (a nil value)"},
        HostileCase{"LoadFile", "loadfile('/etc/passwd')", "attempt to call global 'loadfile' (a nil value)"},
        HostileCase{"BinaryChunkFromAString", "assert(loadstring(string.dump(function() end)))",
                    "attempt to load a binary chunk"},
        HostileCase{"BinaryChunkFromPieces",
                    "local piece = string.dump(function() end)\n"
                    "assert(load(function() local p = piece piece = nil return p end))",
                    "attempt to load a binary chunk"},
        HostileCase{"SetHook", "debug.sethook() while true do end",
                    "attempt to index global 'debug' (a nil value)"},
        HostileCase{"Exit", "os.exit(3)", "attempt to call field 'exit' (a nil value)"},
        // Its finalizer would run without the instruction budget.
        HostileCase{"FinalizerProxy", "newproxy(true)", "attempt to call global 'newproxy' (a nil value)"},
        HostileCase{"BacktrackingPattern", "string.find(('a'):rep(40), ('a?'):rep(40) .. ('a'):rep(40))",
                    "Bad.sc:1: the pattern functions ran 200000 steps without yielding"},
        HostileCase{"LazyPattern", "string.find(('a'):rep(1000), '.-.-.-b')",
                    "the pattern functions ran 200000 steps without yielding"},
        HostileCase{"CostlyPatternsInALoop",
                    "while true do pcall(string.gsub, ('a'):rep(500), '.-.-b', '') end",
                    "ran 200000 instructions without yielding"},
        HostileCase{"DeepPattern", "string.match(('a'):rep(300), ('a?'):rep(300))", "pattern too complex"},
        HostileCase{"HugeRepeat", "string.rep('ab', 2^40)", "resulting string too large"}),
    [](const auto& info) { return std::string(info.param.name); });

using SandboxTest = ScriptTest;

TEST_F(SandboxTest, ACompiledScriptFileIsRefusedWithItsName) {
  // A plain Lua state of the test's own does the compiling, since the point is a real binary chunk
  // made outside the game's scripts.
  lua_State* compiler = luaL_newstate();
  ASSERT_EQ(luaL_loadstring(compiler, "opened = true"), 0);
  std::string chunk;
  // Dumps the function that luaL_loadstring left on top of the stack. Lua hands the chunk over in
  // pieces, so the writer appends each one to the string behind ud; returning 0 asks for the next,
  // and any other value would end the dump.
  lua_dump(
      compiler,
      [](lua_State*, const void* p, std::size_t size, void* ud) {
        static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
        return 0;
      },
      &chunk);
  // The string holds its own copy of the bytes, so the state can go before the chunk is used.
  lua_close(compiler);
  Script* ticking = Run("Tick.sc", "n = 0 while true do n = n + 1 coroutine.yield() end");

  // Refused at load, so nothing is listed. Two lines are logged: the general one, and one with the
  // script's name, the file's path and the reason.
  EXPECT_EQ(Run("Compiled.sc", chunk), nullptr);
  const std::string log = qmtest::LogText();
  EXPECT_EQ(Occurrences(log, "[SCRIPT_MANAGER]: ERROR Loading script."), 1u) << log;
  EXPECT_NE(log.find("[SCRIPT_MANAGER]: ERROR Script Compiled: [Syntax Error]: ./Scripts/Demo/Compiled.sc: "
                     "attempt to load a binary chunk"),
            std::string::npos)
      << log;
  // The script that was already listed must still be resumed, and it is the only one left.
  manager->Update(0.1f);
  EXPECT_EQ(Global(ticking, "n"), "1");
  EXPECT_EQ(ScriptCount(), 1u);
}

TEST_F(SandboxTest, AStoryKeepsWhatItNeedsAndNothingThatReachesOutside) {
  // The script checks itself. has('os.clock') walks from _G to os and then to clock, and a step
  // that finds no table gives nil rather than an error. Each surprise is added to "found" as
  // "missing ..." or "present ...", so an empty text means both lists held and a failure names the
  // function.
  Script* probe =
      Run("Probe.sc",
          "local names = {}\n"
          "local function has(path)\n"
          "  local v = _G\n"
          "  for part in path:gmatch('[^.]+') do v = type(v) == 'table' and v[part] or nil end\n"
          "  return v ~= nil\n"
          "end\n"
          "for _, n in ipairs({'os.clock', 'os.date', 'os.time', 'os.difftime', 'string.format',\n"
          "    'string.dump', 'table.sort', 'math.floor', 'coroutine.wrap', 'pcall', 'select',\n"
          "    'setmetatable', 'load', 'loadstring'}) do\n"
          "  if not has(n) then names[#names + 1] = 'missing ' .. n end\n"
          "end\n"
          "for _, n in ipairs({'io', 'package', 'require', 'module', 'debug', 'dofile', 'loadfile',\n"
          "    'newproxy', 'os.execute', 'os.exit', 'os.getenv', 'os.remove', 'os.rename',\n"
          "    'os.tmpname', 'os.setlocale'}) do\n"
          "  if has(n) then names[#names + 1] = 'present ' .. n end\n"
          "end\n"
          "found = table.concat(names, ', ')\n"
          "sum = loadstring('return 1 + 2')() + assert(load(function() local p = piece piece = nil\n"
          "  return p end))()\n"
          "coroutine.yield()\n");
  ASSERT_NE(probe, nullptr);
  // Sets the global that the script's reader function hands to load. It has to be there before the
  // first update. The reader returns the text once and then nil, which ends the chunk, so sum is 3
  // + 4 = 7.
  lua_pushliteral(probe->GetState(), "return 4");
  lua_setglobal(probe->GetState(), "piece");
  manager->Update(0.0f);
  EXPECT_EQ(Global(probe, "found"), "") << probe->GetLastMessage();
  EXPECT_EQ(Global(probe, "sum"), "7") << "source text still loads";
}

TEST_F(SandboxTest, AnEmptyRepeatIsEmptyAtOnceWhateverTheCount) {
  // The empty string is the hard case: its result has no length that a size check could refuse,
  // yet copying it 1.6e9 times would keep one call busy for very long. The three lengths are
  // joined as text, giving "000", and the other line gives 3 * 100000 and 3 * 5000.
  Script* script = Run("Rep.sc",
                       "empty = #string.rep('', 1.6e9) .. #string.rep('abc', 0) .. #string.rep('abc', -5)\n"
                       "long = #string.rep('abc', 100000) .. ',' .. #string.rep(('x'):rep(5000), 3)\n"
                       "coroutine.yield()\n");
  manager->Update(0.0f);
  EXPECT_EQ(Global(script, "empty"), "000") << script->GetLastMessage();
  EXPECT_EQ(Global(script, "long"), "300000,15000");
}

// Each expression evaluated by the stock string library and by the bounded one: the
// same results, errors included.
TEST_F(SandboxTest, PatternsMatchAsTheStockLibraryDoes) {
  // Expressions that raise an error are wrapped in pcall, so the message itself becomes a result
  // to compare. The doubled backslashes reach Lua as decimal escapes such as \233, which tests
  // character ranges with bytes above 127.
  const char* expressions[] = {
      "string.find('hello world', 'o w')",
      "string.find('hello world', 'l+')",
      "string.find('hello', 'l', -2)",
      "string.find('hello', 'l', 10)",
      "string.find('a.b', '.')",
      "string.find('a.b', '.', 1, true)",
      "string.find('a.b', '.')",
      "string.find('a.b', '.', 1, true)",
      "string.find('', '')",
      "string.find('abc', '', 10)",
      "string.find('key = value', '(%w+)%s*=%s*(%w+)')",
      "string.match('  trim  ', '^%s*(.-)%s*$')",
      "string.match('2027-01-04', '(%d+)-(%d+)-(%d+)')",
      "string.match('hello', '()ll()')",
      "string.match('f(a(b)c)d', '%b()')",
      "string.match('THE (quick) fox', '%f[%a]%a+', 5)",
      "string.match('abcabc', '(abc)%1')",
      "string.match('x = [[long]]', '%[(=*)%[(.-)%]%1%]')",
      "string.match('Hello', '^[%u][^%u]+$')",
      "string.match('a-z', '[a%-z]+')",
      "string.match('caf\\233', '[\\200-\\255]')",
      "string.match('end', 'd$')",
      "string.match('a$b', 'a$b')",
      "string.match('aaa', 'a-b')",
      "string.match('aaab', 'a*b')",
      "string.match('b', 'a?b')",
      "string.gsub('hello world', 'o', '0')",
      "string.gsub('hello world', '(%w+)', '<%1>')",
      "string.gsub('hello', '', '-')",
      "string.gsub('abc', '%w', '%0%0', 2)",
      "string.gsub('$name is $age', '%$(%w+)', {name = 'Ann', age = 7})",
      "string.gsub('1 2 3', '%d', function(d) return d * 2 end)",
      "string.gsub('a b', '%w', function() return false end)",
      "string.gsub('100%', '%%', ' percent')",
      "string.gsub('abc', '^a', 'x')",
      "string.gsub('x', 'x', '%%')",
      "pcall(string.gsub, 'x', 'x', '%2')",
      "pcall(string.gsub, 'x', 'x', {x = {}})",
      "pcall(string.find, 'a', '[a')",
      "pcall(string.find, 'a', 'a%')",
      "pcall(string.find, 'a', '(a')",
      "pcall(string.find, 'a', 'a)')",
      "pcall(string.find, 'a', '%1')",
      "pcall(string.find, 'a', '%f')",
      "pcall(string.find, 'a', '%b')",
      "(function() local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do "
      "t[#t + 1] = k .. v end return table.concat(t, ';') end)()",
      "(function() local t = {} for w in ('one two'):gmatch('%a*') do t[#t + 1] = '[' .. w .. ']' end "
      "return table.concat(t) end)()",
      "(function() local t = {} for p in ('abc'):gmatch('()') do t[#t + 1] = p end "
      "return table.concat(t, ',') end)()",
      "('x'):rep(3)",
      "string.rep('ab', 2.7)",
  };
  // Turns all the results of one expression into a single text: string.find('hello world', 'o w')
  // becomes "5|7". table.maxn is used because a nil among the results leaves a gap, and tostring
  // because table.concat refuses booleans. A lone nil gives the empty text.
  auto evaluate = [](lua_State* state, const std::string& expression) {
    const std::string chunk = "local r = {" + expression +
                              "} local t = {} for i = 1, table.maxn(r) do t[i] = tostring(r[i]) end "
                              "return table.concat(t, '|')";
    // The call is made only if the chunk loaded. Either way a failure leaves its message on top of
    // the stack.
    if (luaL_loadstring(state, chunk.c_str()) != 0 || lua_pcall(state, 0, 1, 0) != 0) {
      // Copied into a std::string before the pop, because Lua guarantees the pointer only while
      // the value is on the stack.
      std::string error = lua_tostring(state, -1);
      lua_pop(state, 1);
      return "error " + error;
    }
    std::string result = lua_tostring(state, -1);
    lua_pop(state, 1);
    return result;
  };
  // The reference side: a state with all the standard libraries and no limits from the manager.
  lua_State* stock = luaL_newstate();
  luaL_openlibs(stock);
  // The chunk yields, so after one update the script is still listed and its state stays open for
  // the comparisons.
  Script* bounded = Run("Bounded.sc", "coroutine.yield()");
  ASSERT_NE(bounded, nullptr);
  manager->Update(0.0f);  // inside a resume the budget is full; the state keeps it after
  for (const char* expression : expressions) {
    EXPECT_EQ(evaluate(bounded->GetState(), expression), evaluate(stock, expression)) << expression;
  }
  // Only the stock state is closed here; the other one belongs to the manager's script.
  lua_close(stock);
}

}  // namespace
