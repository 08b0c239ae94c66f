// A saved game in the game, on both drivers: the demo yard played part way, saved, the game started
// anew and the save loaded: every entity and object stands as it stood, the stories'
// values and the waiting scripts are back. A damaged save is refused and the game
// plays on untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "databases/entity_manager.h"
#include "models/model_dictionary.h"
#include "script_fixture.h"
#include "scripting/game_script_manager.h"
#include "support/demo_game.h"
#include "support/gl_leak_check.h"
#include "world/game.h"
#include "world/game_scene_manager.h"
#include "world/save_game.h"

namespace {

// Plays the yard part way on the driver given as parameter, captures a save, and keeps tables read
// through the game's own getters as the reference. A second game in the same process is started
// the same way, the file is read and restored into it, and the same getters must give the same
// answers. The helpers reach the scripts and entities through global managers, so Start has to
// come before UseTestScripts, Act and EntityTable. Start and Act both run frames until
// SafePointProblem is empty, so the step after them begins with no script at work.
class SavedGame : public qmtest::DemoGameTest, public ::testing::WithParamInterface<DriverType> {
 protected:
  void SetUp() override {
    DemoGameTest::SetUp();
    // A skip in the base SetUp returns only from that function, so the derived one has to stop by
    // itself.
    if (IsSkipped()) return;
    // The last argument replaces a value already in the environment. It is set here, before the
    // test asks for its save path.
    setenv("XDG_DATA_HOME", (std::filesystem::current_path() / "data").c_str(), 1);
    // Loops for ever around a delay, so it is still alive when the save is taken and can be looked
    // for after the load.
    std::ofstream("Idle.sc") << "while true do qmDelayScript(1) end\n";
    std::ofstream("Busy.sc") << "qmDelayScript(5)\n";
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a value left here would reach the tests
    // that run later.
    unsetenv("XDG_DATA_HOME");
    DemoGameTest::TearDown();
  }

  // The demo yard with its scene script run to its end.
  void Start(Game& game) {
    StartupParams params = DirectSceneRun("Farm");
    params.driver = GetParam();
    params.startScripts = &StartGameScripts;
    ASSERT_TRUE(game.InitGame(params)) << qmtest::LogText();
    KeepGlDriversLoaded();
    GameScriptManager* scripts = GetGameScriptManager();
    // Set before the first frame, so that scripts run by the frames below already find the
    // recording interface.
    scripts->SetUserInterface(&player);
    ASSERT_EQ(game.Frame(), 0) << qmtest::LogText();
    game.SetTimeScale(8);
    RunScripts(game);
  }

  // The test's own scripts, from its folder from now on.
  void UseTestScripts() {
    GameScriptManager* scripts = GetGameScriptManager();
    // current_path() ends without a separator and file names are appended to the folder as they
    // are, so the slash is needed. RestoreSave has to find Idle.sc here, which is why the second
    // game calls this before restoring.
    scripts->SetScriptFolder(std::filesystem::current_path().string() + "/");
    for (const char* file : {"Idle.sc", "Busy.sc"})
      GetVfs()->AllowPlayerName(scripts->GetScriptFolder() + file);
  }

  // Frames until no script but the waiting ones runs.
  void RunScripts(Game& game) {
    // A steady clock ignores changes of the system time. After 90 seconds the loop gives up and
    // the check below names the remaining problem, so a stuck script cannot hang the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!SafePointProblem(game).empty() && std::chrono::steady_clock::now() < deadline) {
      // A fatal assertion leaves only this function, so the test body wraps the helpers in
      // ASSERT_NO_FATAL_FAILURE to stop as well.
      ASSERT_EQ(game.Frame(), 0);
    }
    ASSERT_EQ(SafePointProblem(game), "");
  }

  // Plays one action of the player without any input: the script file found for the verb and name
  // is started directly, then frames run until it has finished.
  void Act(Game& game, std::uint32_t verb, const std::string& name) {
    const std::string* file = GetGameScriptManager()->FindScriptFile(verb, name);
    ASSERT_NE(file, nullptr) << name;
    ASSERT_NE(GetGameScriptManager()->RunScript(*file), nullptr);
    RunScripts(game);
  }

  qmtest::RecordingUserInterface player;
};

// Every entity's state as the game answers it, not as a save writes it.
struct EntityRow {
  std::string name;
  bool active = false;
  bool placed = false;
  Vector3 position, orientation;
  std::string owner, model, animation;
  // In the order the entity holds them, so a reordered inventory counts as a difference.
  std::vector<std::string> inventory;
  Rgba colour;
  std::uint32_t useOps = 1;
};

// The rows hold copies, so the table can still be compared after the game that filled it is gone.
std::vector<EntityRow> EntityTable() {
  EntityManager* entities = GetEntityManager();
  std::vector<EntityRow> rows;
  for (int i = 0; i < entities->Count(); ++i) {
    const Entity* e = entities->Get(i);
    EntityRow row;
    row.name = e->GetName();
    row.active = e->IsActive();
    row.placed = e->GetPlacement(&row.position, &row.orientation);
    row.owner = e->GetOwner();
    row.model = e->GetModelName();
    row.animation = e->GetAnimationName();
    for (std::size_t k = 0; k < e->OwnedCount(); ++k) row.inventory.push_back(e->OwnedName(k));
    row.colour = e->GetTextColour();
    row.useOps = e->GetUseOps();
    rows.push_back(row);
  }
  return rows;
}

void ExpectNear(const Vector3& a, const Vector3& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-3) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

// Rows are paired by index, so both tables must list the entities in the same order. A difference
// in size is fatal, because the loop would otherwise read past the shorter table; differences in
// fields are not, so one run reports them all.
void ExpectSameTable(const std::vector<EntityRow>& before, const std::vector<EntityRow>& after) {
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    const EntityRow& a = before[i];
    const EntityRow& b = after[i];
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.active, b.active) << a.name;
    EXPECT_EQ(a.placed, b.placed) << a.name;
    ExpectNear(a.position, b.position, a.name + " position");
    ExpectNear(a.orientation, b.orientation, a.name + " orientation");
    EXPECT_EQ(a.owner, b.owner) << a.name;
    EXPECT_EQ(a.model, b.model) << a.name;
    EXPECT_EQ(a.animation, b.animation) << a.name;
    EXPECT_EQ(a.inventory, b.inventory) << a.name;
    EXPECT_EQ(a.colour, b.colour) << a.name;
    EXPECT_EQ(a.useOps, b.useOps) << a.name;
  }
}

TEST_P(SavedGame, ALoadedSaveIsTheMomentItWasTaken) {
  RegisterModel3DDictionary();
  std::vector<EntityRow> before;
  std::vector<GameSceneManager::ObjectState> objectsBefore;
  int cameraBefore = -1;
  const std::string path = SaveFilePath("Demo", "Quick");
  {
    // This game ends with the block, before the second is built. Only the tables, the camera and
    // the file cross over.
    Game game;
    ASSERT_NO_FATAL_FAILURE(Start(game));
    // Asked, then offered help, the farmer hands over the barn key; the barn opens and
    // the rope is taken.
    player.selected = TextRef::FromId("ST0003");
    ASSERT_NO_FATAL_FAILURE(Act(game, kScriptTalk, "Farmer"));
    ASSERT_NO_FATAL_FAILURE(Act(game, kScriptUse, "use_barn"));
    ASSERT_NO_FATAL_FAILURE(Act(game, kScriptUse, "Rope"));

    UseTestScripts();
    GameScripts* scripts = game.GetScripts();
    ASSERT_TRUE(scripts->RunFor("Busy.sc", ""));
    EXPECT_NE(SafePointProblem(game), "") << "a script at work is no safe point";
    // Busy.sc must be gone before Idle.sc starts, since the check after the load expects Idle.sc
    // as the only running script.
    scripts->StopScripts();
    ASSERT_TRUE(scripts->RunFor("Idle.sc", "Farmer"));
    ASSERT_EQ(game.Frame(), 0);
    EXPECT_EQ(SafePointProblem(game), "") << "an entity's waiting script is";

    GameSceneManager* scenes = game.GetSceneManager();
    const std::string model = GetEntityManager()->GetModelName(GetEntityManager()->Find("Bucket"));
    // Created at run time, so after the load it can only have come from the save.
    scenes->CreateObject("Crate", model, {120, 5, -40});
    scenes->SetObjectVelocity("Crate", {1, 0, 0});
    scenes->SetObjectRotVelocity("Crate", {0, 1, 0}, 0.5f);
    ASSERT_EQ(game.Frame(), 0);
    game.SetValue("barn", {false, 0, "open"});
    game.SetValue("visits", {true, 3, ""});
    // A story that draws nothing for now.
    game.SetRenderEnabled(false);

    const SaveRecord record = CaptureSave(game, 2);
    std::string error;
    ASSERT_TRUE(WriteSaveFile(path, record, &error)) << error;
    // No frame runs between the capture and these tables, so both describe the same moment.
    before = EntityTable();
    objectsBefore = scenes->GetObjectStates();
    cameraBefore = scenes->GetCamera();
    // Shows that the play changed something: the Hero holds the Key.
    EXPECT_EQ(GetEntityManager()->OwnedName(GetEntityManager()->Find("Hero"), 0), "Key");
    game.StopGame();
  }

  Game game;
  ASSERT_NO_FATAL_FAILURE(Start(game));
  UseTestScripts();
  SaveRecord record;
  std::string error;
  ASSERT_TRUE(ReadSaveFile(path, "Demo", &record, &error)) << error;
  EXPECT_EQ(record.verb, 2);
  ASSERT_TRUE(RestoreSave(game, record)) << qmtest::LogText();
  ExpectSameTable(before, EntityTable());
  GameSceneManager* scenes = game.GetSceneManager();
  const auto objects = scenes->GetObjectStates();
  ASSERT_EQ(objects.size(), objectsBefore.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    EXPECT_EQ(objects[i].name, objectsBefore[i].name);
    EXPECT_EQ(objects[i].modelFile, objectsBefore[i].modelFile);
    ExpectNear(objects[i].position, objectsBefore[i].position, objects[i].name + " position");
    ExpectNear(objects[i].orientation, objectsBefore[i].orientation, objects[i].name + " orientation");
    ExpectNear(objects[i].velocity, objectsBefore[i].velocity, objects[i].name + " velocity");
    // The crate's 0.5 has an exact binary form, so no tolerance is needed.
    EXPECT_EQ(objects[i].rotationSpeed, objectsBefore[i].rotationSpeed);
  }
  EXPECT_EQ(scenes->GetCamera(), cameraBefore);
  EXPECT_FALSE(game.renderEnabled());
  ASSERT_NE(game.GetValue("barn"), nullptr);
  EXPECT_EQ(game.GetValue("barn")->text, "open");
  EXPECT_EQ(game.GetValue("visits")->number, 3);
  EXPECT_EQ(game.GetScripts()->GetRunning(), (std::vector<GameScripts::Running>{{"Idle.sc", "Farmer"}}))
      << "the waiting script again, and not the scene's start-up script";
  ASSERT_NO_FATAL_FAILURE(RunScripts(game)) << "a safe point again once faded in";

  // A damaged save is refused; the game plays on as it was.
  std::string text = EncodeSave(record);
  const std::vector<EntityRow> playing = EntityTable();
  // Keeps the first third, so 900 bytes would become 300. The temporary stream closes at the end
  // of the statement, which puts the bytes in the file before it is read.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text.substr(0, text.size() / 3);
  EXPECT_FALSE(ReadSaveFile(path, "Demo", &record, &error));
  EXPECT_NE(qmtest::LogText().find("[SAVEGAME]: ERROR The saved game"), std::string::npos);
  ASSERT_EQ(game.Frame(), 0);
  ExpectSameTable(playing, EntityTable());
  GetGameScriptManager()->SetUserInterface(nullptr);
  game.StopGame();
}

INSTANTIATE_TEST_SUITE_P(Drivers, SavedGame, ::testing::Values(DriverType::OpenGL, DriverType::DirectX),
                         [](const auto& info) { return info.param == DriverType::OpenGL ? "OpenGL" : "DirectX"; });

}  // namespace
