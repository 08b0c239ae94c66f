// The script manager's own rules: restart in place, the update passes, delays, the
// self-closing script, failures to load, and the limits that keep a bad script from
// stopping the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "script_fixture.h"

using qmtest::Occurrences;
using qmtest::ScriptTest;

using ScriptManagerTest = ScriptTest;

// Identity is the base name: case and extension do not count, so "Door.sc" and "DOOR.SC" are one
// script. Other.sc is listed after it so that a restart that removed and appended the script would
// show up as a changed index 0.
TEST_F(ScriptManagerTest, RunningTheSameBaseNameRestartsThatScriptInPlaceWithTheNewEntity) {
  Script* first = Run("Door.sc", "opened = 1 coroutine.yield()", "Hero");
  Run("Other.sc", "coroutine.yield()");
  // Run only lists a script; its chunk first executes in an update, so "opened" does not exist
  // before this call.
  manager->Update(0.1f);
  ASSERT_EQ(Global(first, "opened"), "1");

  // The restarted chunk is not resumed before the checks, so "opened" reads nil only because the
  // Lua state was replaced. The entity name comes from this call and is not carried over from
  // "Hero".
  Script* again = Run("DOOR.SC", "coroutine.yield()");
  EXPECT_EQ(again, first) << "same object";
  EXPECT_EQ(At(0), first) << "keeps its place";
  EXPECT_EQ(ScriptCount(), 2u);
  EXPECT_EQ(first->GetEntityName(), "") << "no entity given now";
  EXPECT_EQ(Global(first, "opened"), "nil") << "fresh state";
  EXPECT_EQ(manager->RunScript("Door.sc", "Guard"), first);
  EXPECT_EQ(first->GetEntityName(), "Guard");
}

TEST_F(ScriptManagerTest, BaseNamesOf256CharactersOrMoreGiveTheEmptyKey) {
  // A file name is at most 255 bytes here, so the longest key that names a file has
  // no extension.
  std::string longest(255, 'a');
  EXPECT_EQ(ScriptKey("./Scripts/Demo/" + longest), longest);
  EXPECT_EQ(ScriptKey("./Scripts/Demo/" + longest + ".sc"), longest);
  // Only the key function is asked here, since a name of 256 characters plus ".sc" could not be
  // written as a file. One character more than the 255 above turns the key from the full name into
  // the empty one.
  EXPECT_EQ(ScriptKey("./Scripts/Demo/" + std::string(256, 'b') + ".sc"), "");
  // The file has no extension at all, so its name is the key unchanged. Running it a second time
  // must find that same key, otherwise the list would grow to two.
  Script* kept = Run(longest, "coroutine.yield()");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetName(), longest);
  EXPECT_EQ(manager->RunScript(longest), kept) << "restarted in place";
  EXPECT_EQ(ScriptCount(), 1u);
}

TEST_F(ScriptManagerTest, ReplaceEntityScriptClosesOnlyTheFirstScriptOfThatEntity) {
  // Both scripts loop over a yield, so they never end by themselves, and any script missing after
  // the update was closed by the replacement.
  Run("A.sc", "while true do coroutine.yield() end", "Hero");
  Script* second = Run("B.sc", "while true do coroutine.yield() end", "Hero");
  WriteScript("C.sc", "coroutine.yield()");
  // "HERO" finds the script of "Hero", so entity names are matched without regard to case. The new
  // script is appended, not put in the closed one's place: B moves from index 1 to 0 and C comes
  // after it, keeping the spelling used in this call.
  manager->ReplaceEntityScript("HERO", "C.sc");
  manager->Update(0.1f);
  ASSERT_EQ(ScriptCount(), 2u);
  EXPECT_EQ(At(0), second);
  EXPECT_EQ(At(1)->GetName(), "C");
  EXPECT_EQ(At(1)->GetEntityName(), "HERO");
}

// The first update runs both chunks up to their delay. Zero resumes in the second update. Half has
// 0.5 s to wait: the second update leaves 0.3, the third 0.1, and the fourth uses up the rest and
// resumes it.
TEST_F(ScriptManagerTest, DelaysCountTheFramesAsThePartsSay) {
  Script* zero = Run("Zero.sc", "step = 1 qmDelayScript(0) step = 2 coroutine.yield()");
  Script* half = Run("Half.sc", "qmDelayScript(0.5) done = true coroutine.yield()");
  manager->Update(0.2f);
  EXPECT_EQ(Global(zero, "step"), "1");
  EXPECT_EQ(Global(half, "done"), "nil");
  manager->Update(0.2f);
  EXPECT_EQ(Global(zero, "step"), "2") << "a delay of 0 resumes at the next frame";
  manager->Update(0.2f);
  EXPECT_EQ(Global(half, "done"), "nil");
  manager->Update(0.2f);
  EXPECT_EQ(Global(half, "done"), "true") << "0.5 s with 0.2 s steps: the third update after the call";
  // The last step overshoots by about 0.1 s, yet the delay reads exactly zero: the excess is not
  // kept as a negative remainder.
  EXPECT_EQ(half->GetDelay(), 0.0f);
}

TEST_F(ScriptManagerTest, PausedFramesHoldADelayButResumeTheOtherScripts) {
  Script* waiting = Run("Wait.sc", "qmDelayScript(0.1) done = true coroutine.yield()");
  Script* ticking = Run("Tick.sc", "n = 0 while true do n = n + 1 coroutine.yield() end");
  // The first of these updates starts the delay and the other four take 0 s off it, so 0.1 s is
  // still left. Tick.sc has no delay and is resumed by each of the five, which gives n = 5.
  for (int i = 0; i < 5; ++i) manager->Update(0.0f);
  EXPECT_EQ(Global(waiting, "done"), "nil");
  EXPECT_EQ(Global(ticking, "n"), "5");
}

// A yield leaves its value's text as the last message, numbers as "%.14g" prints them
// (whole ones included, where the text is made without the C library).
TEST_F(ScriptManagerTest, AYieldedValueIsTheLastMessageAsLuaPrintsIt) {
  // The rows sit on the edges of 14 significant digits. 99999999999999 has 14 and stays plain,
  // while 1e14 needs 15 and gets an exponent. 123456789012345 drops a final 5, an exact tie that
  // rounds to the even digit, hence ...1234e+14. 2^63 rounds up to ...548e+18. A yielded nil has
  // no text of its own and gives a fixed phrase.
  const struct {
    const char* literal;
    const char* text;
  } cases[] = {{"0", "0"},
               {"-0", "-0"},
               {"42", "42"},
               {"-7", "-7"},
               {"0.5", "0.5"},
               {"99999999999999", "99999999999999"},
               {"1e14", "1e+14"},
               {"-123456789012345", "-1.2345678901234e+14"},
               {"2^63", "9.2233720368548e+18"},
               {"1/0", "inf"},
               {"'door'", "door"},
               {"nil", "(error object is a nil value)"}};
  for (const auto& c : cases) {
    // Each row reuses the base name, so the same list entry is restarted with the new source. The
    // single update reaches only the first yield, so the message read below belongs to this row's
    // literal.
    Script* script = Run("Yield.sc", std::string("coroutine.yield(") + c.literal + ") coroutine.yield()");
    manager->Update(0.1f);
    EXPECT_EQ(script->GetLastMessage(), c.text) << "yielded " << c.literal;
    // IsOk is false after each of these yields although the chunk raised no error, so a yielded
    // value counts against the flag just as a failure does.
    EXPECT_FALSE(script->IsOk());
  }
}

// Quick and Returns finish on their first resume and leave the list before Update returns, which
// moves Slow from index 2 to 0. Slow yields once, so the second update runs it to its end and
// empties the list.
TEST_F(ScriptManagerTest, AChunkThatEndsIsRemovedInTheSameUpdateWhateverItReturns) {
  Run("Quick.sc", "x = 1");
  Run("Returns.sc", "return 1, 2, 3");
  Script* slow = Run("Slow.sc", "coroutine.yield()");
  manager->Update(0.1f);
  ASSERT_EQ(ScriptCount(), 1u);
  EXPECT_EQ(At(0), slow);
  manager->Update(0.1f);
  EXPECT_EQ(ScriptCount(), 0u);
  manager->Update(0.1f) /* empty list */;
  manager->DelayCurrentScript(1.0f) /* no current script */;
  EXPECT_EQ(manager->GetCurrentScript(), nullptr);
}

TEST_F(ScriptManagerTest, ScriptsStartedDuringAnUpdateFirstRunAtTheNextOne) {
  WriteScript("Child.sc", "ran = true coroutine.yield()");
  Run("Parent.sc", "qmEntitySetScript('Hero', 'Child') coroutine.yield()");
  // Parent starts Child in the middle of the pass, and Child joins the end of the list. The pass
  // does not go on to entries added while it runs, so "ran" is still nil although the script is
  // listed and reports that it is running.
  manager->Update(0.1f);
  ASSERT_EQ(ScriptCount(), 2u);
  Script* child = At(1);
  EXPECT_EQ(Global(child, "ran"), "nil");
  EXPECT_TRUE(child->IsRunning());
  manager->Update(0.1f);
  EXPECT_EQ(Global(child, "ran"), "true");
}

TEST_F(ScriptManagerTest, ARestartInPlaceAtAnIndexNotYetVisitedRunsInTheSameUpdate) {
  Run("Parent.sc", "qmEntitySetScript('Hero', 'Child') coroutine.yield()");
  // Child is already listed at index 1 when Parent, at index 0, starts it again. A restart in
  // place adds no entry, so the same pass still reaches it; a nil in "ran" would mean that it had
  // been left for the next update, as a newly added script is.
  Script* child = Run("Child.sc", "ran = (ran or 0) + 1 coroutine.yield() coroutine.yield()");
  manager->Update(0.1f);
  ASSERT_EQ(ScriptCount(), 2u);
  EXPECT_EQ(At(1), child);
  EXPECT_EQ(Global(child, "ran"), "1") << "restarted, then resumed once in the same call";
  EXPECT_EQ(child->GetEntityName(), "Hero");
}

TEST_F(ScriptManagerTest, AScriptThatReplacesItselfStopsAndItsSuccessorStartsNextUpdate) {
  // In the first update the script logs "start" and replaces the script of its own entity, which
  // ends it at that call. The second update leaves only the successor in the list without resuming
  // it, so "start" is still logged once. The third runs the successor, which logs the second
  // "start" and replaces itself in turn.
  Run("Self.sc",
      "qmShowDebugMsg('start') qmEntitySetScript('Hero', 'Self') qmShowDebugMsg('after') "
      "coroutine.yield()",
      "Hero");
  manager->Update(0.1f);
  // This pointer is only compared as an address later. It must not be dereferenced after the next
  // update, which takes the script out of the list.
  Script* old = At(0);
  manager->Update(0.1f);
  ASSERT_EQ(ScriptCount(), 1u);
  EXPECT_NE(At(0), old);
  EXPECT_EQ(At(0)->GetEntityName(), "Hero");
  EXPECT_EQ(Occurrences(qmtest::LogText(), "[SCRIPT_DEBUGMSG]: start"), 1u);
  manager->Update(0.1f);
  std::string log = qmtest::LogText();
  EXPECT_EQ(Occurrences(log, "[SCRIPT_DEBUGMSG]: start"), 2u);
  EXPECT_EQ(Occurrences(log, "after"), 0u) << "the old script stopped at its call";
}

TEST_F(ScriptManagerTest, AScriptThatRunsItsOwnNameStopsAndTheNewOneStartsNextUpdate) {
  // The entity given is "Guard", which has no script, so the clash is on the base name alone. A
  // restart from outside keeps the Script object, but here the running script asks for its own
  // name, and a different object takes over while the old one stops at the call.
  Script* old = Run("Self.sc",
                    "qmShowDebugMsg('start') qmEntitySetScript('Guard', 'Self') qmShowDebugMsg('after') "
                    "coroutine.yield()",
                    "Hero");
  manager->Update(0.1f);
  manager->Update(0.1f);
  ASSERT_EQ(ScriptCount(), 1u);
  EXPECT_NE(At(0), old);
  EXPECT_EQ(At(0)->GetEntityName(), "Guard");
  manager->Update(0.1f);
  std::string log = qmtest::LogText();
  EXPECT_EQ(Occurrences(log, "[SCRIPT_DEBUGMSG]: start"), 2u) << log;
  EXPECT_EQ(Occurrences(log, "after"), 0u) << log;
}

// The console shows script errors as they happen: each one once, with its file.
TEST_F(ScriptManagerTest, EachScriptErrorReachesTheListenerOnce) {
  std::vector<std::string> told;
  // The listener holds a reference to the local vector, while the manager is a member of the
  // fixture and outlives the test body. The listener therefore has to be removed before the body
  // ends.
  manager->SetErrorListener([&](const std::string& message) { told.push_back(message); });
  Run("Broken.sc", "if then");
  Run("Fails.sc", "coroutine.yield()\nlocal x = nil + 1");
  Run("Fine.sc", "coroutine.yield()");
  // Broken.sc fails when it is loaded. Fails.sc yields in the first update and fails on its second
  // line in the second one; the remaining two updates show that a dead script is not reported
  // again.
  for (int i = 0; i < 4; ++i) manager->Update(0.1f);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_NE(told[0].find("Broken.sc"), std::string::npos) << told[0];
  EXPECT_NE(told[1].find("Fails.sc:2: attempt to perform arithmetic on a nil value"), std::string::npos) << told[1];
  manager->SetErrorListener({});
  // With the listener emptied, another failing load must neither call it nor break the manager, so
  // the count stays at two.
  Run("Broken.sc", "if then");
  EXPECT_EQ(told.size(), 2u);
}

// Scripts get no finalizers of their own (no newproxy), but a userdata of the game's
// could carry one.
namespace {

// Returns an empty userdata with a metatable of its own. lua_setmetatable pops the table, which
// leaves the userdata on top as the one result. The metatable starts empty because the script adds
// __gc itself; Lua looks the field up when it collects the object, so adding it later works.
int NewProxy(lua_State* state) {
  lua_newuserdata(state, 0);
  lua_newtable(state);
  lua_setmetatable(state, -2);
  return 1;
}

// Registers "proxy" after the load and before the first update, in time for the chunk's first
// line. The global belongs to one Lua state, so a restarted script has to be passed through here
// again. A null from a failed Run is handed on untouched.
Script* WithProxies(Script* script) {
  if (script) lua_register(script->GetState(), "proxy", NewProxy);
  return script;
}

}  // namespace

// A finalizer runs while its state closes, in the middle of the manager's own work.
TEST_F(ScriptManagerTest, FinalizersThatStartScriptsWhileTheirStateClosesChangeNothing) {
  // The file must exist, so that a start requested by a finalizer cannot fail merely because there
  // is nothing to load.
  WriteScript("Child.sc", "coroutine.yield()");
  // The global "keep" holds both proxies, so their finalizers wait until the state closes. One of
  // them tries to start a script, and the other logs a line that proves finalizers ran at all.
  const std::string source =
      "local starter, witness = proxy(), proxy()\n"
      "getmetatable(starter).__gc = function() qmEntitySetScript('Hero', 'Child') end\n"
      "getmetatable(witness).__gc = function() qmShowDebugMsg('finalized') end\n"
      "keep = {starter, witness}\n"
      "while true do coroutine.yield() end\n";
  WithProxies(Run("A.sc", source));
  WithProxies(Run("B.sc", source));
  // The chunks have to run once, as the proxies and their finalizers are made only then.
  manager->Update(0.1f);
  // Closing these two states gives two of the three "finalized" lines; the restart of A.sc below
  // gives the third. The list must be empty afterwards although each finalizer asked for Child.
  manager->StopScripts();
  EXPECT_EQ(ScriptCount(), 0u);
  WithProxies(Run("A.sc", source));
  manager->Update(0.1f);
  WithProxies(Run("A.sc", source)) /* restarted in place: the old state closes */;
  EXPECT_EQ(ScriptCount(), 1u);
  // The manager is destroyed before the log is read, so its own closing of the last state is part
  // of the count.
  manager.reset();
  EXPECT_EQ(Occurrences(qmtest::LogText(), "[SCRIPT_DEBUGMSG]: finalized"), 3u)
      << "the restarted script never ran, so it made nothing to finalize";
}

TEST_F(ScriptManagerTest, FilesThatDoNotCompileAreReportedAndNotListed) {
  WriteScript("Bad.sc", "x = = 1");
  EXPECT_EQ(manager->RunScript("Bad.sc"), nullptr);
  EXPECT_EQ(manager->RunScript("Missing.sc"), nullptr);
  EXPECT_EQ(ScriptCount(), 0u);
  std::string log = qmtest::LogText();
  // A syntax error and an absent file both give this general line, once each. The path in brackets
  // on the next check ties one of them to Bad.sc.
  EXPECT_EQ(Occurrences(log, "[SCRIPT_MANAGER]: ERROR Loading script."), 2u) << log;
  EXPECT_EQ(Occurrences(log, "[SCRIPT_MANAGER]: ERROR Loading script. (./Scripts/Demo/Bad.sc)"), 1u) << log;

  // A Script used without the manager shows the text behind the failure. rfind with position 0
  // tests for a prefix: a file that does not compile is a syntax error with its line number, and a
  // file that cannot be read is an unknown error.
  Script script;
  ASSERT_TRUE(script.Open());
  EXPECT_FALSE(script.Load(std::string(kFolder) + "Bad.sc"));
  EXPECT_EQ(script.GetLastMessage().rfind("[Syntax Error]: ", 0), 0u) << script.GetLastMessage();
  EXPECT_NE(script.GetLastMessage().find("Bad.sc:1:"), std::string::npos) << script.GetLastMessage();
  // Opened again before the second load, so that the attempt starts from a new state and not from
  // the one with the syntax error.
  ASSERT_TRUE(script.Open());
  EXPECT_FALSE(script.Load(std::string(kFolder) + "Missing.sc"));
  EXPECT_EQ(script.GetLastMessage().rfind("[Unknown Error]: ", 0), 0u) << script.GetLastMessage();
}

TEST_F(ScriptManagerTest, ARestartThatNoLongerCompilesTakesTheScriptOutOfTheList) {
  Script* kept = Run("Kept.sc", "coroutine.yield()");
  Run("Door.sc", "coroutine.yield()");
  // The file changes on disk while the old script is still listed. The restart reads the new text,
  // and when that fails the old version is not kept running: the entry goes and RunScript returns
  // null.
  WriteScript("Door.sc", "x = = 1");
  EXPECT_EQ(manager->RunScript("Door.sc"), nullptr);
  ASSERT_EQ(ScriptCount(), 1u);
  EXPECT_EQ(At(0), kept);
}

TEST_F(ScriptManagerTest, OpenDatabaseStopsEveryScriptAndEmptiesTheFolder) {
  Run("A.sc", "coroutine.yield()");
  // Opening is not all or nothing. The call fails, yet the scripts are already stopped and the
  // folder name is gone, so a caller cannot carry on with the earlier database.
  EXPECT_FALSE(manager->OpenDatabase("Missing.sdb"));
  EXPECT_EQ(ScriptCount(), 0u);
  EXPECT_EQ(manager->GetScriptFolder(), "");
}

// Each failure leaves the game running: one log line, the other scripts resumed.
struct RunawayCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters and digits only.
  const char* name;
  const char* source;
  // Looked for anywhere in the log, so a row may leave out the file and line in front of it.
  const char* message;
};

class RunawayScriptTest : public ScriptTest, public ::testing::WithParamInterface<RunawayCase> {};

TEST_P(RunawayScriptTest, FailsAloneWithOneLogLine) {
  // Low limits make each runaway row end quickly. 1u << 20 is 1,048,576, and the memory the dead
  // script still reports is checked against the same figure.
  manager->SetLimits(1u << 20, 200'000);
  Script* ticking = Run("Tick.sc", "n = 0 while true do n = n + 1 coroutine.yield() end");
  Script* bad = Run("Bad.sc", GetParam().source);
  // The Error row yields first and fails in the second update, while the others fail in the first.
  // The updates after that must add no second log line, and Tick.sc must still count all four.
  for (int i = 0; i < 4; ++i) manager->Update(0.1f);
  EXPECT_EQ(Global(ticking, "n"), "4");
  EXPECT_FALSE(bad->IsOk());
  EXPECT_TRUE(bad->IsRunning()) << "a dead script stays listed until it is closed";
  EXPECT_LE(bad->GetMemoryUsed(), 1u << 20);
  std::string log = qmtest::LogText();
  EXPECT_EQ(Occurrences(log, "[SCRIPT_MANAGER]: ERROR Script Bad: "), 1u) << log;
  EXPECT_NE(log.find(GetParam().message), std::string::npos) << log;
}

// LoopInsidePcall catches the error and loops again, so the limit has to end the script even where
// pcall stands in between. RunawayAllocation appends the index to make each string distinct: 1 MiB
// holds fewer than 10,500 strings of 100 characters, so at about a dozen instructions a pass
// memory runs out before the 200,000 instructions do.
INSTANTIATE_TEST_SUITE_P(
    Hardening, RunawayScriptTest,
    ::testing::Values(
        RunawayCase{"Error", "coroutine.yield() error('the door is stuck')", "Bad.sc:1: the door is stuck"},
        RunawayCase{"EndlessLoop", "while true do end", "Bad.sc:1: ran 200000 instructions without yielding"},
        RunawayCase{"LoopInsidePcall", "while true do pcall(function() while true do end end) end",
                    "ran 200000 instructions without yielding"},
        RunawayCase{"RunawayAllocation",
                    "local t = {} while true do t[#t + 1] = string.rep('x', 100) .. #t end",
                    "not enough memory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptManagerTest, AFreshCoroutineDoesNotGetAFreshBudget) {
  manager->SetLimits(Script::kDefaultMemoryLimit, 200'000);
  // coroutine.resume returns an error instead of raising it, so the outer loop could go on. It
  // does not reach n = 2, because instructions spent inside a coroutine are charged to the
  // script's one budget.
  Script* loop = Run("Loop.sc",
                     "n = 0\n"
                     "while true do\n"
                     "  n = n + 1\n"
                     "  coroutine.resume(coroutine.create(function() while true do end end))\n"
                     "end\n");
  manager->Update(0.1f);
  EXPECT_FALSE(loop->IsOk());
  EXPECT_EQ(Global(loop, "n"), "1") << "the first coroutine spent the budget";
}

TEST_F(ScriptManagerTest, TheDefaultInstructionBudgetStopsAnEndlessLoop) {
  // No limits are set in this test, so the 50,000,000 in the message is the manager's default.
  Script* loop = Run("Loop.sc", "while true do end");
  manager->Update(0.1f);
  EXPECT_FALSE(loop->IsOk());
  EXPECT_NE(loop->GetLastMessage().find("ran 50000000 instructions without yielding"), std::string::npos)
      << loop->GetLastMessage();
}

TEST_F(ScriptManagerTest, AMemoryLimitTooSmallForTheLibrariesRefusesTheScript) {
  // 4096 is used up while the state is being prepared, so the failure comes from Run itself: null
  // is returned and nothing is listed, with no update needed.
  manager->SetLimits(4096, 1000);
  EXPECT_EQ(Run("A.sc", "coroutine.yield()"), nullptr);
  EXPECT_EQ(ScriptCount(), 0u);
}

// The demo's scripts compile, and every string identifier they name has a text.
TEST_F(ScriptManagerTest, TheDemoScriptsCompileAndNameKnownTexts) {
  namespace fs = std::filesystem;
  std::ifstream po(fs::path(QM_SOURCE_DIR) / "demo/project/Text.po");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. A file that could not be opened gives an empty text, and each identifier looked
  // up in it would then fail.
  std::string texts((std::istreambuf_iterator<char>(po)), std::istreambuf_iterator<char>());
  int scripts = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(QM_SOURCE_DIR) / "demo/scripts")) {
    if (entry.path().extension() != ".sc") continue;
    ++scripts;
    Script script;
    ASSERT_TRUE(script.Open());
    GetVfs()->AllowPlayerName(entry.path().string());  // the sources, outside any game folder
    EXPECT_TRUE(script.Load(entry.path().string())) << script.GetLastMessage();
    std::ifstream in(entry.path());
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Matches a double-quoted string of exactly four capitals and two digits, such as "HRSC01". An
    // identifier in single quotes is not seen by this check.
    static const std::regex kId("\"([A-Z]{4}[0-9]{2})\"");
    for (std::sregex_iterator it(source.begin(), source.end(), kId), end; it != end; ++it) {
      EXPECT_NE(texts.find("msgctxt \"" + (*it)[1].str() + "\""), std::string::npos)
          << entry.path().filename() << " names " << (*it)[1];
    }
  }
  // Without this check a folder with no scripts would pass, as the loop would have tested nothing.
  EXPECT_GT(scripts, 0);
}
