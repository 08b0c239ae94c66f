// The game script API driven by real Lua source through the manager and observed
// through the game's modules and "Game.log": argument counts, entity checks, each
// function's own messages, and whether a call yields (an action, or a refused query)
// or returns at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/module.h"
#include "databases/entity_manager.h"
#include "script_fixture.h"
#include "scripting/script_api.h"
#include "world/game.h"

using qmtest::ApiCase;
using qmtest::Occurrences;
using qmtest::RecordingUserInterface;
using qmtest::ScriptTest;

namespace {

// Drives the API with one-line calls and short scripts, and compares the results as text, whether
// the script was suspended, and what was logged or recorded. Single calls are rows of a table run
// through the fixture's Call; the separate tests cover what a row cannot hold, such as loops,
// changed entities and recorded audio or interface calls. They share a game with three entities of
// which only Hero is activated, so Chest and Key serve as the inactive ones. This helper joins
// recorded calls into one string, "clear" and "mode 1" giving "clear; mode 1", so that one
// comparison checks content, number and order.
std::string Calls(const std::vector<std::string>& calls) {
  std::string joined;
  for (const std::string& c : calls) joined += (joined.empty() ? "" : "; ") + c;
  return joined;
}

class ScriptApiTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    CreateGame();
    EntityManager* entities = &CreateEntityManager(modules);
    // The records are encoded and loaded straight back, so no database file is needed. A failed
    // load ends SetUp before Find is used.
    ASSERT_TRUE(entities->LoadFromMemory(EntityManager::Encode(std::vector<EntityRecord>{
        {"Hero", {}, "", 1, {}, "", 1}, {"Chest", {}, "", 1, {}, "", 1}, {"Key", {}, "", 1, {}, "", 1}})));
    // Chest and Key stay inactive: the rows that expect the inactive message need that, and so
    // does the pick test, which checks that Key becomes active.
    entities->Activate(entities->Find("Hero"));
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the entities first, then the game, and the script
    // manager, VFS and log last in the base class.
    modules.ReleaseAll();
    ReleaseGame();
    ScriptTest::TearDown();
  }

  EntityManager& entities() { return *GetEntityManager(); }

  ModuleStack modules;
};

// A class of its own, so that the TEST_F tests below run once and not once for each row.
class ScriptApiTableTest : public ScriptApiTest, public ::testing::WithParamInterface<ApiCase> {};

TEST_P(ScriptApiTableTest, BehavesAsItsTableSays) {
  // Call stores the results and then sets the global done. A call that returns at once gets there
  // in the first Update; one that yields leaves done unset, and a second Update lets it finish so
  // that its results can be read. An expected log line must appear exactly once.
  ExpectAsTheRowSays(GetParam());
}

// Joins adjacent string literals, so the argument has to be a literal and not a variable. Unlike
// the two macros below, this message carries no ERROR.
#define WRONG_COUNT(fn) "[GAME_SCRIPT_MANAGER]: " fn "() - Wrong number of arguments."
#define INVALID(fn) "[GAME_SCRIPT_MANAGER]: ERROR Invalid entity name in " fn "()."
#define INACTIVE(fn) "[GAME_SCRIPT_MANAGER]: ERROR Entity is not active in " fn "()."

// The name of a row becomes the name of its test, so it must be unique and made of letters and
// digits. An empty result stands for no value as well as for an empty text, while nil reads "nil".
// Where two arguments are wrong, the row fixes which check comes first: 'Nobody' with 'HRSC0' logs
// the string ID, not the entity. The value rows put "or" between setting and getting because the
// setter returns nothing, which counts as false, so the getter is evaluated too: 2.5 * 2 gives
// "5".
INSTANTIATE_TEST_SUITE_P(
    Functions, ScriptApiTableTest,
    ::testing::Values(
        ApiCase{"DebugMsgJoinsEveryValue", "qmShowDebugMsg('door ', 2, nil, true)", true, "",
                "[SCRIPT_DEBUGMSG]: door 2niltrue"},
        ApiCase{"DelayCount", "qmDelayScript()", true, "", WRONG_COUNT("qmDelayScript")},
        ApiCase{"EnableRenderCount", "qmEnableRender()", true, "", WRONG_COUNT("qmEnableRender")},
        ApiCase{"RandomCountReturnsZeroAtOnce", "qmRandomNumber(1)", false, "0",
                WRONG_COUNT("qmRandomNumber")},
        ApiCase{"RandomEqualBoundsGiveLow", "qmRandomNumber(3, 3)", false, "3", ""},
        ApiCase{"RandomTruncatesTheBounds", "qmRandomNumber(2.9, 3.9)", false, "2", ""},
        ApiCase{"MessageBoxCount", "qmMessageBox()", true, "", WRONG_COUNT("qmMessageBox")},
        ApiCase{"MessageBoxWithoutId", "qmMessageBox('SHORT', 5)", true, "",
                "[GAME_SCRIPT_MANAGER]: WARNING qmMessageBox() - No string ID for the text of the box."},
        ApiCase{"OpenCreditsCount", "qmOpenScreenCredits(1)", true, "", WRONG_COUNT("qmOpenScreenCredits")},
        ApiCase{"CloseCreditsCount", "qmCloseScreenCredits(1)", true, "",
                WRONG_COUNT("qmCloseScreenCredits")},
        ApiCase{"CreditsEndedWithoutScreens", "qmScreenCreditsIsEnded()", false, "true", ""},
        ApiCase{"CreditsEndedCountReturnsZeroAtOnce", "qmScreenCreditsIsEnded(1)", false, "0",
                WRONG_COUNT("qmScreenCreditsIsEnded")},
        ApiCase{"IsReadyIdle", "qmEntityIsReady('hero')", false, "true", ""},
        ApiCase{"IsReadyCountYields", "qmEntityIsReady()", true, "", WRONG_COUNT("qmEntityIsReady")},
        ApiCase{"IsReadyUnknown", "qmEntityIsReady('Nobody')", true, "", INVALID("qmEntityIsReady")},
        ApiCase{"IsReadyNilIsNoName", "qmEntityIsReady(nil)", true, "", INVALID("qmEntityIsReady")},
        ApiCase{"IsReadyInactive", "qmEntityIsReady('Chest')", true, "", INACTIVE("qmEntityIsReady")},
        ApiCase{"SetScriptCountKeepsItsSpelling", "qmEntitySetScript('Hero')", true, "",
                WRONG_COUNT("qmEntitysetScript")},
        ApiCase{"SayCount", "qmEntitySay('Hero')", true, "", WRONG_COUNT("qmEntitySay")},
        ApiCase{"SayShortIdBeforeTheEntity", "qmEntitySay('Nobody', 'HRSC0')", true, "",
                "[GAME_SCRIPT_MANAGER]: qmEntitySay() - The string ID is not valid."},
        ApiCase{"SayLongId", "qmEntitySay('Hero', 'HRSC001')", true, "",
                "[GAME_SCRIPT_MANAGER]: qmEntitySay() - The string ID is not valid."},
        ApiCase{"SayUnknown", "qmEntitySay('Nobody', 'HRSC01')", true, "", INVALID("qmEntitySay")},
        ApiCase{"SayInactive", "qmEntitySay('Chest', 'HRSC01')", true, "", INACTIVE("qmEntitySay")},
        ApiCase{"PickCount", "qmEntityPickEntity('Hero')", true, "", WRONG_COUNT("qmEntityPickEntity")},
        ApiCase{"PickUnknownItem", "qmEntityPickEntity('Hero', 'Nobody')", true, "",
                INVALID("qmEntityPickEntity")},
        ApiCase{"PickInactiveTaker", "qmEntityPickEntity('Chest', 'Key')", true, "",
                INACTIVE("qmEntityPickEntity")},
        ApiCase{"OwnerOfNoOne", "qmEntityGetOwner('Hero')", false, "", ""},
        ApiCase{"OwnerInactive", "qmEntityGetOwner('Key')", true, "", INACTIVE("qmEntityGetOwner")},
        ApiCase{"UseOpsUnknown", "qmEntitySetUseOps('Nobody', 2)", true, "", INVALID("qmEntitySetUseOps")},
        ApiCase{"PositionCountYieldsNothing", "qmEntityGetPosition()", true, "",
                WRONG_COUNT("qmEntityGetPosition")},
        ApiCase{"PositionWithoutModel", "qmEntityGetPosition('Hero')", true, "",
                "[GAME_SCRIPT_MANAGER]: ERROR Entity not have clump defined qmEntityGetPosition()."},
        ApiCase{"BoneWithoutModel", "qmEntityGetBonePosition('Hero', 'Head')", true, "",
                "[GAME_SCRIPT_MANAGER]: ERROR Entity not have clump defined qmEntityGetBonePosition()."},
        ApiCase{"BoneInactive", "qmEntityGetBonePosition('Chest', 'Head')", true, "",
                INACTIVE("qmEntityGetBonePosition")},
        ApiCase{"AnimationInactive", "qmEntitySetAnimation('Chest', 'WAVE')", true, "",
                INACTIVE("qmEntitySetAnimation")},
        ApiCase{"AnimationOfAnActiveEntity", "qmEntitySetAnimation('Hero', 'WAVE')", true, "", ""},
        ApiCase{"UiReadyWithoutUi", "qmUserInterfaceIsReady()", false, "true", ""},
        ApiCase{"SelectTextCount", "qmUserSelectText()", true, "", WRONG_COUNT("qmUserSelectText")},
        ApiCase{"SelectedTextWithoutUi", "qmUserGetSelectedText()", false, "", ""},
        ApiCase{"EnableInputCount", "qmUserEnableInput()", true, "", WRONG_COUNT("qmUserEnableInput")},
        ApiCase{"SecondEntityCount", "qmUserGetSecondEntity(1)", true, "",
                WRONG_COUNT("qmUserGetSecondEntity")},
        ApiCase{"SecondEntityWithoutUi", "qmUserGetSecondEntity()", false, "", ""},
        ApiCase{"InventoryInactive", "qmInventorySetEntity('Chest')", true, "",
                INACTIVE("qmInventorySetEntity")},
        ApiCase{"SoundCount", "qmSoundPlay('Step.wav')", true, "", WRONG_COUNT("qmSoundPlay")},
        ApiCase{"SetValueCountDoesNotYield", "qmGameSetValue('door')", false, "",
                WRONG_COUNT("qmGameSetValue")},
        ApiCase{"SetValueRefusesATable", "qmGameSetValue('door', {})", false, "",
                "[GAME_SCRIPT_MANAGER]: ERROR Invalid value in qmGameSetValue(): a string or a number."},
        ApiCase{"SetValueRefusesANilKey", "qmGameSetValue(nil, 1)", false, "",
                "[GAME_SCRIPT_MANAGER]: ERROR Invalid key in qmGameSetValue()."},
        ApiCase{"GetValueCount", "qmGameGetValue()", false, "", WRONG_COUNT("qmGameGetValue")},
        ApiCase{"GetValueOfAnUnknownKeyIsNil", "qmGameGetValue('never')", false, "nil", ""},
        ApiCase{"ValueKeepsANumber", "qmGameSetValue('coins', 2.5) or qmGameGetValue('coins') * 2", false,
                "5", ""},
        ApiCase{"ValueKeepsAText", "qmGameSetValue('door', 'open') or qmGameGetValue('door')", false, "open",
                ""},
        ApiCase{"SoundWithoutAudio", "qmSoundPlay('Step.wav', true)", true, "",
                "[GAME_SCRIPT_MANAGER]: qmSoundPlay() - Unable to play sound."},
        ApiCase{"MusicCount", "qmMusicPlay()", false, "", WRONG_COUNT("qmMusicPlay")},
        ApiCase{"MusicTooMany", "qmMusicPlay('Music/Yard.ogg', 1, true, 1)", false, "",
                WRONG_COUNT("qmMusicPlay")},
        ApiCase{"MusicWithoutAName", "qmMusicPlay(nil, 1)", false, "",
                "[GAME_SCRIPT_MANAGER]: qmMusicPlay() - The file name is not valid."},
        ApiCase{"MusicWithoutAudio", "qmMusicPlay('Music/Yard.ogg', 2, false)", false, "", ""},
        ApiCase{"MusicStopCount", "qmMusicStop(1, 2)", false, "", WRONG_COUNT("qmMusicStop")},
        ApiCase{"MusicStopWithoutAudio", "qmMusicStop()", false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The script checks its own globals: one generated line for each function in the table appends the
// name to missing when the global is not a function, so a failure lists the names.
TEST_F(ScriptApiTest, EveryFunctionIsAGlobalBeforeTheFirstInstruction) {
  std::string source = "missing = ''\n";
  for (const script_api::Function& f : script_api::Functions()) {
    source += std::string("if type(") + f.name + ") ~= 'function' then missing = missing .. ' " + f.name +
              "' end\n";
  }
  // The closing yield keeps the script alive. Once a script's state is gone, Global answers
  // "closed" instead of the value.
  Script* script = Run("Names.sc", source + "coroutine.yield()\n");
  manager->Update(0.0f);
  // An empty function table would leave missing empty too, so the size is checked as well. Adding
  // or removing a function means changing this number.
  EXPECT_EQ(script_api::Functions().size(), 48u);
  EXPECT_EQ(Global(script, "missing"), "");
}

TEST_F(ScriptApiTest, MusicFunctionsHandTheirArgumentsOnWithTheirDefaults) {
  class Music : public ScriptAudio {
   public:
    bool PlaySound(const std::string&, bool) override { return true; }
    void PlayMusic(const std::string& file, float fade, bool loop) override {
      // to_string writes six decimals and the first three characters are kept, so 2.5 gives "2.5".
      // This works for fades from 0 up to below 10; a 10 would be cut to "10.".
      calls.push_back(file + " " + std::to_string(fade).substr(0, 3) + (loop ? " loop" : " once"));
    }
    void StopMusic(float fade) override { calls.push_back("stop " + std::to_string(fade).substr(0, 3)); }
    std::vector<std::string> calls;
  } music;
  // The manager gets only the address of a local object, so it is taken back at the end of the
  // test, before music is destroyed and TearDown runs.
  manager->SetAudio(&music);
  // A missing fade becomes 1 and a missing loop becomes true, but an explicit nil for the loop
  // counts as false, so D plays once. Negative fades and the NaN from 0/0 become 0. Lua's usual
  // conversions apply: the number 5 serves as a file name, '2' as a fade of 2, and 1 as true.
  for (const char* call :
       {"qmMusicPlay('A.ogg')", "qmMusicPlay('B.ogg', 3)", "qmMusicPlay('C.ogg', 0, false)",
        "qmMusicPlay('D.ogg', -2, nil)", "qmMusicPlay('E.ogg', 0/0, 1)", "qmMusicPlay(5, '2')",
        "qmMusicStop()", "qmMusicStop(2.5)", "qmMusicStop(-1)"}) {
    EXPECT_FALSE(Call(call).yielded) << call;
  }
  EXPECT_EQ(Calls(music.calls),
            "A.ogg 1.0 loop; B.ogg 3.0 loop; C.ogg 0.0 once; D.ogg 0.0 once; E.ogg 0.0 loop; 5 2.0 loop; "
            "stop 1.0; stop 2.5; stop 0.0");
  manager->SetAudio(nullptr);
}

// The fixture seeds the generator with 1, so the draws do not depend on chance from run to run.
// With 2000 draws from five possible values, both ends of the range are expected to turn up.
TEST_F(ScriptApiTest, RandomNumbersStayInsideTheirBounds) {
  // low and high start beyond any possible draw, so both have to be replaced by real results. With
  // the bounds reversed, the second argument is still the one left out: 6 down to 2 is accepted,
  // and a 1 counts as outside.
  Script* script = Run("Dice.sc",
                       "low, high, outside = 99, -99, 0\n"
                       "for i = 1, 2000 do\n"
                       "  local n = qmRandomNumber(1, 6)\n"
                       "  if n < low then low = n end\n"
                       "  if n > high then high = n end\n"
                       "  local m = qmRandomNumber(6, 1)\n"
                       "  if m < 2 or m > 6 then outside = outside + 1 end\n"
                       "end\n"
                       "coroutine.yield()\n");
  manager->Update(0.0f);
  EXPECT_EQ(Global(script, "low"), "1");
  EXPECT_EQ(Global(script, "high"), "5") << "the high bound is never reached";
  EXPECT_EQ(Global(script, "outside"), "0");
}

TEST_F(ScriptApiTest, EntityFunctionsChangeTheEntities) {
  Run("Story.sc",
      "qmEntityPickEntity('Hero', 'Key')\n"
      "owner = qmEntityGetOwner('Key')\n"
      "qmEntitySetUseOps('Hero', 2.9)\n"
      "qmEntitySay('Hero', 'HRSC01')\n"
      "qmEnableRender(false)\n"
      "coroutine.yield()\n");
  // An action suspends the script until a later update, so one update is not enough. The first
  // starts the script, and four more can carry it past the pick, the use ops, the spoken text and
  // the render switch to the closing yield.
  for (int i = 0; i < 5; ++i) manager->Update(0.0f);
  int hero = entities().Find("Hero");
  int key = entities().Find("Key");
  EXPECT_TRUE(entities().IsActive(key)) << "an inactive item is activated before the pick";
  EXPECT_EQ(entities().GetOwner(key), "Hero");
  // Fatal, because the next line reads the first owned item.
  ASSERT_EQ(entities().OwnedCount(hero), 1);
  EXPECT_EQ(entities().OwnedName(hero, 0), "Key");
  EXPECT_EQ(entities().GetUseOps(hero), 2u) << "truncated";
  EXPECT_EQ(entities().GetSpokenTextId(hero).Id(), "HRSC01");
  EXPECT_EQ(entities().GetSpokenTextId(hero).cacheIndex, -1);
  EXPECT_FALSE(GetGame()->renderEnabled());
  // The script asked for the owner right after the pick, so this shows that the pick had taken
  // effect by the time the script went on.
  EXPECT_EQ(Global(manager->GetScripts()[0].get(), "owner"), "Hero");
}

TEST_F(ScriptApiTest, UserInterfaceFunctionsReachTheInterface) {
  RecordingUserInterface ui;
  manager->SetUserInterface(&ui);
  // The script sees the opposite of this flag: busy reads as not ready.
  ui.busy = true;
  EXPECT_EQ(Call("qmUserInterfaceIsReady()").results, "false");
  ui.selected = TextRef::FromId("DLG002");
  EXPECT_EQ(Call("qmUserGetSelectedText()").results, "DLG002");
  // The recorder always answers "Key" here.
  EXPECT_EQ(Call("qmUserGetSecondEntity()").results, "Key");
  // Only DLG001 and DLG002 become choices; the number 5 and the seven-character 'TOOLONG' are
  // passed over without stopping the call. The old choices are cleared first and the mode is set
  // to 1 last.
  Call("qmUserSelectText('DLG001', 5, 'TOOLONG', 'DLG002')");
  // With no usable ID left, the choices are still cleared and the mode still set, so the interface
  // ends up with an empty list.
  Call("qmUserSelectText('SHORT')");
  // The 'x' is dropped and the box is shown with the two IDs that remain, in their order.
  Call("qmMessageBox('MSG001', 'x', 'BTN001')");
  // An explicit nil is an argument and counts as false, so the input goes off; with no argument at
  // all the call is refused for its count.
  Call("qmUserEnableInput(nil)");
  // The entity is found whatever the case of the name, and the interface receives the stored
  // spelling, Hero.
  Call("qmInventorySetEntity('HERO')");
  // The three queries at the top leave no entry, because the recorder's getters record nothing.
  EXPECT_EQ(Calls(ui.calls),
            "clear; choice DLG001; choice DLG002; mode 1; clear; mode 1; box MSG001 BTN001; input off; "
            "inventory Hero");
}

}  // namespace
