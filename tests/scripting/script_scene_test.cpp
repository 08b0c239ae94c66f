// The game script API over a loaded scene: cameras, fades and flashes, walking and
// turning the world's entities over the scene's path network, movable objects, and a
// story fragment run as the scene's own script, frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/module.h"
#include "databases/entity_manager.h"
#include "databases/string_manager.h"
#include "script_fixture.h"
#include "world/game_entity.h"
#include "world/game_scene_manager.h"
#include "world/scene_fixtures.h"

using qmtest::Occurrences;
using qmtest::ScriptTest;

namespace {

// Hero stands on P0 (0, 0, 0), Farmer on P5 (200, 0, 100), Barrel's model does not
// load; Chest is not in the scene. Two cameras; the scene script is "Yard.sc".
class ScriptSceneTest : public ScriptTest {
 protected:
  // Builds a small world from the bottom up: engine, texts, entities, scene file, scene manager.
  // Each step uses pointers from the one before, so the order matters. The scene is only written
  // here; a test loads it with LoadYard.
  void SetUp() override {
    ScriptTest::SetUp();
    // In place before the engine below is created, so that models come from the test store and not
    // from real files.
    SetModelStoreFactory([](Engine& e) -> std::unique_ptr<ModelStore> {
      return std::make_unique<scene_test::TestModelStore>(e);
    });
    ReleaseModule<Engine>();
    engine = CreateModule<Engine, scene_test::ProjectingEngine>(nullptr, nullptr);
    engine->InitEngine(EngineSettings{});

    std::filesystem::create_directories("Data");
    // Holds a single text, "HRSC01", the identifier the story fragment has the hero say.
    qmtest::WriteBytes("Data/Text.fli",
                       StringManager::Encode(std::vector<StringRecord>{{"HRSC01", "Hello there"}}));
    strings = &CreateStringManager(modules, 0);
    ASSERT_TRUE(strings->Open("Data/Text.fli"));
    // The services must point at the new engine and strings before they are passed to
    // InstallGameEntities below.
    services.engine = engine;
    services.strings = strings;
    entities = &CreateEntityManager(modules);
    InstallGameEntities(*entities, services);
    std::vector<EntityRecord> records;
    for (const char* name : {"Hero", "Farmer", "Barrel", "Chest"}) {
      // The comparison goes through std::string because name is a plain pointer and == on two of
      // those would compare addresses. Barrel becomes "missing.qmm", which the tests use as the
      // entity that is active but has no model.
      records.push_back(
          {name, {}, std::string(name == std::string("Barrel") ? "missing" : name) + ".qmm", 1, {}, "", 1});
    }
    ASSERT_TRUE(entities->LoadFromMemory(EntityManager::Encode(records)));

    SceneData scene;
    scene.project = "Test";
    // Two cameras make 0 and 1 the valid indices, so 2 is the first one that must be refused.
    scene.cameras.push_back(scene_test::MakeCamera(0, {100, 300, -400}));
    scene.cameras.push_back(scene_test::MakeCamera(1, {100, 300, 500}));
    scene.networks.push_back(scene_test::TwoCells(0, 1));

    // The last number is the path point, 0 for P0 and 5 for P5. Chest has a record but no
    // placement, which gives the tests an entity whose name is known but which is not active.
    scene.placements = {{"Hero", 0, 0}, {"Farmer", 0, 5}, {"Barrel", 0, 1}};
    scene_test::WriteScene("Scenes/Yard.scn", scene);

    scenes = &CreateGameSceneManager(modules);
    scenes->SetProjectName("Test");
    // The scene manager starts and stops scripts through this pointer, and the record added next
    // ties the scene "Yard" to its file. Both must be set before the scene is loaded.
    scenes->SetScriptRunner(manager.get());
    manager->GetDatabase().records().push_back({kScriptScene, "Yard", "Yard.sc"});
  }
  // Undoes SetUp in reverse: entities are deactivated while the engine still exists, then the
  // managers go, then the engine, and the base fixture comes last. The null check matters because
  // GoogleTest also calls this when an assertion stopped SetUp before the entity manager was made.
  void TearDown() override {
    if (entities) entities->DeactivateAll();
    modules.ReleaseAll();
    ReleaseModule<Engine>();
    SetModelStoreFactory(nullptr);
    ScriptTest::TearDown();
  }

  // The script file is written first because loading the scene starts it. With the default text it
  // yields once and is off the list after the second update, so it does not get in the way of a
  // test's own scripts.
  bool LoadYard(const std::string& sceneScript = "coroutine.yield()") {
    WriteScript("Yard.sc", sceneScript);
    return scenes->LoadScene("Scenes/Yard.scn");
  }
  // One game frame as the game screen drives it.
  void Frame(float dt) {
    // Entities come last, so a walk ordered by a script gets its first step in the same frame.
    scenes->Update(dt);
    manager->Update(dt);
    entities->Update(dt);
  }
  // The name must be one of the records made in SetUp, as the index goes straight to Get. The cast
  // relies on InstallGameEntities having been called before the records were loaded.
  GameEntity& Entity(const char* name) {
    return static_cast<GameEntity&>(*entities->Get(entities->Find(name)));
  }

  // Owns the string, entity and scene managers. The raw pointers below lead into it and are no
  // longer valid after ReleaseAll.
  ModuleStack modules;
  Engine* engine = nullptr;
  StringManager* strings = nullptr;
  EntityServices services;
  EntityManager* entities = nullptr;
  GameSceneManager* scenes = nullptr;
};

using SceneCase = qmtest::ApiCase;

class ScriptSceneTableTest : public ScriptSceneTest, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(ScriptSceneTableTest, BehavesAsItsTableSays) {
  // Asserted because a row's expected message would mean nothing without the scene.
  ASSERT_TRUE(LoadYard());
  ExpectAsTheRowSays(GetParam());
}

// Joins neighbouring string literals, so the arguments must be literals and not variables.
// WRONG_COUNT("qmSceneReset") becomes "[GAME_SCRIPT_MANAGER]: qmSceneReset() - Wrong number of
// arguments."
#define API(text) "[GAME_SCRIPT_MANAGER]: " text
#define WRONG_COUNT(fn) API(fn "() - Wrong number of arguments.")
// Takes the function's name as the log spells it, which is not always the name a script calls: the
// rows for qmEntityWalkToPos expect "WalkToPos".
#define INVALID(fn) API("ERROR Invalid entity name in " fn "().")
#define INACTIVE(fn) API("ERROR Entity is not active in " fn "().")

// The entity names pick the failure: "Nobody" has no record and is invalid, "Chest" is known but
// not active, and "Barrel" is active but has no model, so it finds no path and cannot be turned
// towards. 'farmer' in lower case still finds its entity. Before any camera is set the index reads
// -1.
INSTANTIATE_TEST_SUITE_P(
    Functions, ScriptSceneTableTest,
    ::testing::Values(
        SceneCase{"CameraCount", "qmSceneSetCamera()", true, "", WRONG_COUNT("qmSceneSetCamera")},
        SceneCase{"CameraMinusOne", "qmSceneSetCamera(-1)", true, "",
                  API("ERROR Invalid camera index in qmSceneSetCamera().")},
        SceneCase{"CameraNegative", "qmSceneSetCamera(-7)", true, "",
                  API("ERROR Invalid camera index in qmSceneSetCamera().")},
        SceneCase{"CameraAtTheCount", "qmSceneSetCamera(2)", true, "",
                  API("ERROR Invalid camera index in qmSceneSetCamera().")},
        SceneCase{"CameraZero", "qmSceneSetCamera(0)", true, "", ""},
        SceneCase{"GetCameraBeforeAny", "qmSceneGetCamera()", false, "-1", ""},
        SceneCase{"GetCameraCount", "qmSceneGetCamera(1)", true, "", WRONG_COUNT("qmSceneGetCamera")},
        SceneCase{"CameraEntityEmptyClears", "qmSceneSetCameraEntity('')", true, "", ""},
        SceneCase{"CameraEntityUnknown", "qmSceneSetCameraEntity('Nobody')", true, "",
                  INVALID("qmSceneSetCameraEntity")},
        SceneCase{"CameraEntityInactive", "qmSceneSetCameraEntity('Chest')", true, "",
                  INACTIVE("qmSceneSetCameraEntity")},
        SceneCase{"FadeoutCount", "qmSceneFadeout(1)", true, "", WRONG_COUNT("qmSceneFadeout")},
        SceneCase{"FadeEndedIsNotCounted", "qmSceneFadeIsEnded(1, 2)", false, "true", ""},
        SceneCase{"ResetCount", "qmSceneReset(1)", true, "", WRONG_COUNT("qmSceneReset")},
        SceneCase{"FlashCount", "qmSceneFlash(1, 1, 1)", true, "", WRONG_COUNT("qmSceneFlash")},
        SceneCase{"FlashEnded", "qmSceneFlashIsEnded()", false, "true", ""},
        SceneCase{"WalkToPosCount", "qmEntityWalkToPos('Hero')", true, "", WRONG_COUNT("qmEntityWalkToPos")},
        SceneCase{"WalkToPosUnknown", "qmEntityWalkToPos('Nobody', 1, 0, 1)", true, "", INVALID("WalkToPos")},
        SceneCase{"WalkToPosInactive", "qmEntityWalkToPos('Chest', 1, 0, 1)", true, "",
                  INACTIVE("WalkToPos")},
        SceneCase{"WalkToPosWithoutModel", "qmEntityWalkToPos('Barrel', 150, 0, 50)", true, "",
                  API("ERROR Unable to find path in WalkToPos().")},
        SceneCase{"WalkToCursorWithoutInterface", "qmEntityWalkToCursor('Hero')", true, "",
                  API("ERROR Cursor is not on a valid position in qmEntityWalkToCursor().")},
        SceneCase{"WalkToCursorInactive", "qmEntityWalkToCursor('Chest')", true, "",
                  INACTIVE("qmEntityWalkToCursor")},
        SceneCase{"WalkToPathPointCount", "qmEntityWalkToPathPoint('Hero')", true, "",
                  WRONG_COUNT("qmEntityWalkToPathPoint")},
        SceneCase{"WalkToUnknownPathPoint", "qmEntityWalkToPathPoint('Hero', 'Nowhere')", true, "",
                  API("Invalid path point name in qmEntityWalkToPathPoint().")},
        SceneCase{"WalkToPathPointWithoutModel", "qmEntityWalkToPathPoint('Barrel', 'P4')", true, "",
                  API("ERROR Unable to find path in qmEntityWalkToPathPoint().")},
        SceneCase{"WalkToPathPointUnknown", "qmEntityWalkToPathPoint('Nobody', 'P4')", true, "",
                  INVALID("qmEntityWalkToPathPoint")},
        SceneCase{"OrientToPointInactive", "qmEntityOrientToPoint('Chest', 1, 0, 1)", true, "",
                  INACTIVE("qmEntityOrientToPoint")},
        SceneCase{"OrientToUnknownEntity", "qmEntityOrientToEntity('Hero', 'Nobody')", true, "",
                  INVALID("qmEntityOrientToEntity")},
        SceneCase{"OrientToInactiveEntity", "qmEntityOrientToEntity('Hero', 'Chest')", true, "",
                  INACTIVE("qmEntityOrientToEntity")},
        SceneCase{"OrientToEntityWithoutModel", "qmEntityOrientToEntity('Hero', 'Barrel')", true, "",
                  API("ERROR Entity not have clump in qmEntityOrientToEntity().")},
        SceneCase{"OrientToUnknownPathPoint", "qmEntityOrientToPathPoint('Hero', 'Nowhere')", true, "",
                  API("Invalid path point name in qmEntityOrientToPathPoint().")},
        SceneCase{"PositionOfAPlacedEntity", "qmEntityGetPosition('farmer')", false, "200,0,100", ""},
        SceneCase{"BoneWithoutSkeleton", "qmEntityGetBonePosition('Hero', 'Head')", true, "",
                  API("ERROR Entity not have skeleton defined qmEntityGetBonePosition().")},
        SceneCase{"ObjectCreateCount", "qmObjectCreate('Ball')", true, "", WRONG_COUNT("qmObjectCreate")},
        SceneCase{"ObjectOfNoName", "qmObjectGetPosition('Nothing')", false, "0,0,0", ""},
        SceneCase{"ObjectPositionCount", "qmObjectGetPosition()", true, "",
                  WRONG_COUNT("qmObjectGetPosition")},
        SceneCase{"RotVelocityCount", "qmObjectSetRotVelocity('Ball', 0, 1, 0)", true, "",
                  WRONG_COUNT("qmObjectSetRotVelocity")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptSceneTest, SceneFunctionsDriveTheSceneManager) {
  ASSERT_TRUE(LoadYard());
  Run("Effects.sc",
      "qmSceneSetCamera(1.7)\n"
      "camera = qmSceneGetCamera()\n"
      "qmSceneSetCameraEntity('Farmer')\n"
      "qmSceneFlash(0.5, 1, 0, 0)\n"
      "qmSceneFadeout()\n"
      "qmObjectCreate('Ball', 'Ball.qmm', 1, 2, 3)\n"
      "qmObjectCreate('BALL', 'Other.qmm', 9, 9, 9)\n"
      "bx, by, bz = qmObjectGetPosition('ball')\n"
      "qmObjectSetPosition('Ball', 4, 5, 6)\n"
      "qmObjectSetVelocity('Ball', 10, 0, 0)\n"
      "qmEntityOrientToPoint('Hero', 0, 0, 100)\n"
      "while true do coroutine.yield() end\n");
  // Time stands still and only the scripts are updated, so the flash of 0.5 s and the fade cannot
  // run out before they are checked. The scene's own script ends in these updates, which leaves
  // Effects as the only entry.
  for (int i = 0; i < 12; ++i) manager->Update(0.0f);
  ASSERT_EQ(ScriptCount(), 1u);
  Script* script = At(0);
  EXPECT_EQ(scenes->GetCamera(), 1) << "1.7 is truncated";
  EXPECT_EQ(Global(script, "camera"), "1");
  EXPECT_EQ(scenes->GetCameraEntity(), entities->Find("Farmer"));
  EXPECT_FALSE(scenes->IsFlashEnded());
  EXPECT_FALSE(scenes->IsFadeEnded());
  EXPECT_EQ(scenes->ObjectCount(), 1u) << "a name in use in any case creates nothing";
  // Joins three texts and adds no numbers: "1", "2" and "3" make "123". The second create call,
  // with 9, 9, 9, changed nothing.
  EXPECT_EQ(Global(script, "bx") + Global(script, "by") + Global(script, "bz"), "123");
  // Still exactly where qmObjectSetPosition put it, although a velocity is set, because the scene
  // manager has not been updated yet.
  Vector3 ball = scenes->GetObjectPosition("Ball");
  EXPECT_EQ(ball.x, 4);
  EXPECT_EQ(ball.z, 6);
  // Hero stands at the origin and the point lies straight along z, so that component cannot be
  // zero once a turn is under way.
  EXPECT_NE(Entity("Hero").GetTargetDirection().z, 0.0f) << "turning towards the point";
  // The first update of the scene moves the ball for one second at 10 units a second, from x = 4
  // to 14.
  scenes->Update(1.0f);
  EXPECT_NEAR(scenes->GetObjectPosition("Ball").x, 14.0f, 1e-3f);

  // An empty name is a valid argument that clears the camera's entity, leaving -1 as the index for
  // none.
  Call("qmSceneSetCameraEntity('')");
  EXPECT_EQ(scenes->GetCameraEntity(), -1);
  Call("qmObjectDestroy('ball')");
  EXPECT_EQ(scenes->ObjectCount(), 0u);
}

TEST_F(ScriptSceneTest, AResetStopsTheScriptsAndStartsTheSceneScriptAgain) {
  // A delay of 0 gives up control until the next frame, so both scripts stay alive for good and
  // only the reset can remove them.
  ASSERT_TRUE(LoadYard("qmShowDebugMsg('scene script') while true do qmDelayScript(0) end"));
  Run("Other.sc", "while true do qmDelayScript(0) end");
  Frame(0.1f);
  ASSERT_EQ(ScriptCount(), 2u);
  Call("qmSceneReset()");
  // Started after the reset was asked for and still gone after the next frame, which shows that
  // the reset is carried out during the frame and not inside the call.
  Run("Other.sc", "while true do qmDelayScript(0) end");
  Frame(0.1f);
  ASSERT_EQ(ScriptCount(), 1u) << qmtest::LogText();
  EXPECT_EQ(At(0)->GetName(), "Yard");
  // One more frame lets the restarted scene script log its line whether or not the frame of the
  // reset already resumed it.
  Frame(0.1f);
  EXPECT_EQ(Occurrences(qmtest::LogText(), "[SCRIPT_DEBUGMSG]: scene script"), 1u)
      << "the log was cleared before the reset";
}

// Walk to a path point, poll until there, say a line, wait, fade out.
TEST_F(ScriptSceneTest, AStoryFragmentPlaysOutFrameByFrame) {
  // The waiting loops check the hero first and then sleep for 0.1 s, two frames at the step used
  // here, so the script may notice an arrival slightly late. The fade is polled every frame
  // instead.
  ASSERT_TRUE(
      LoadYard("qmEntityWalkToPathPoint('Hero', 'P4')\n"
               "while not qmEntityIsReady('Hero') do qmDelayScript(0.1) end\n"
               "qmShowDebugMsg('arrived')\n"
               "qmEntitySay('Hero', 'HRSC01')\n"
               "while not qmEntityIsReady('Hero') do qmDelayScript(0.1) end\n"
               "qmSceneFadeout()\n"
               "while not qmSceneFadeIsEnded() do qmDelayScript(0) end\n"
               "qmShowDebugMsg('the end')\n"));
  ASSERT_EQ(ScriptCount(), 1u);
  GameEntity& hero = Entity("Hero");
  // One frame is enough for the script to start and for the walk to begin.
  Frame(0.05f);
  EXPECT_EQ(hero.GetState(), kEntityWalking);
  float time = 0.05f;
  // Stops in the middle of the walk: more than half of the 200 units are done and the hero has not
  // arrived.
  while (time < 1.2f) {
    Frame(0.05f);
    time += 0.05f;
  }
  EXPECT_EQ(hero.GetState(), kEntityWalking);
  EXPECT_GT(GetEntityPosition(hero).x, 100.0f);
  // By 2 s the hero must have arrived and the script must have noticed and begun the line of
  // speech, so the state is talking and no longer walking.
  while (time < 2.0f) {
    Frame(0.05f);
    time += 0.05f;
  }
  Vector3 there = GetEntityPosition(hero);
  // P4 lies at (200, 0, 0), and the walk must end on the point itself, not just near it.
  EXPECT_NEAR(there.x, 200.0f, 1e-3f);
  EXPECT_NEAR(there.z, 0.0f, 1e-3f);
  EXPECT_EQ(hero.GetState(), kEntityTalking) << qmtest::LogText();
  EXPECT_EQ(hero.GetSpokenTextId().Id(), "HRSC01");
  EXPECT_EQ(Occurrences(qmtest::LogText(), "[SCRIPT_DEBUGMSG]: arrived"), 1u);
  // The speech is still going on, so the script cannot have got past its second waiting loop.
  EXPECT_EQ(Occurrences(qmtest::LogText(), "the end"), 0u);
  // Ends as soon as the script has left the list. The 6 s are a ceiling, so a story that hangs
  // fails the next check instead of looping for ever.
  while (time < 6.0f && ScriptCount() > 0) {
    Frame(0.05f);
    time += 0.05f;
  }
  EXPECT_EQ(ScriptCount(), 0u) << "the scene script ran to its end";
  // The script leaves its last loop only when the fade has ended, so the level must be at its full
  // value by now.
  EXPECT_EQ(scenes->fadeLevel(), 1.0f);
  EXPECT_EQ(hero.GetState(), kEntityIdle);
  std::string log = qmtest::LogText();
  EXPECT_EQ(Occurrences(log, "[SCRIPT_DEBUGMSG]: the end"), 1u) << log;
  // Neither the API nor the manager logged a complaint. Both tags are searched for, because
  // "[SCRIPT_MANAGER]" with its opening bracket does not occur inside "[GAME_SCRIPT_MANAGER]".
  EXPECT_EQ(Occurrences(log, "[GAME_SCRIPT_MANAGER]"), 0u) << log;
  EXPECT_EQ(Occurrences(log, "[SCRIPT_MANAGER]"), 0u) << log;
}

}  // namespace
