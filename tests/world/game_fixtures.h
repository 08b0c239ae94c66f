// The game tests' shared fixture: a sample project, its databases written with the
// project's own encoders, and the modules a game start creates and releases.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "databases/string_manager.h"
#include "drivers/drivers.h"
#include "render/engine.h"
#include "support/test_directory.h"
#include "world/game.h"
#include "world/project.h"

using Bytes = std::vector<std::uint8_t>;

inline const char* Suffix(int id) {
  static const char* kSuffixes[] = {"", "_EK", "_SP", "_FR", "_GE", "_IT"};
  return id >= 0 && id < 6 ? kSuffixes[id] : nullptr;
}

// Alphas below 1 let a test see that loading raises them. UIVB03, UIVB04 and the pause texts get
// no record in WriteDatabases, so only the first two verbs and the first menu text can be looked
// up there.
inline Project SampleProject() {
  Project p;
  p.title = "Demo";
  p.stringDatabase = "Data/Text.fli";
  p.entityDatabase = "Data/Entities.edb";
  p.scriptDatabase = "Data/Scripts.sdb";
  p.animationDatabase = "Data/Anims.adb";
  const char* verbs[] = {"UIVB01", "UIVB02", "UIVB03", "UIVB04"};
  for (int i = 0; i < 4; ++i) p.verbTexts[i] = TextRef::FromId(verbs[i]);
  p.menuTexts[0] = TextRef::FromId("UIMN01");
  p.mainMenuFont = "Fonts/Menu.fnt";
  p.optionsImage = "Gfx/Options.png";
  p.menuColour = {0.5f, 0.25f, 1.0f, 0.5f};
  p.menuHighlightColour = {1, 1, 0, 0.25f};
  p.pauseTexts = {TextRef::FromId("UIPA01"), TextRef::FromId("UIPA02"), TextRef::FromId("UIPA03")};
  return p;
}

// Writes to the relative paths that SampleProject names, and only the base string file, so Spanish
// has to fall back to it. Passing false leaves the entity file out for tests of a missing
// database.
inline void WriteDatabases(bool withEntities = true) {
  std::filesystem::create_directories("Data");
  std::filesystem::create_directories("Projects");
  qmtest::WriteBytes("Data/Text.fli",
                     StringManager::Encode(std::vector<StringRecord>{
                         {"UIVB01", "look"}, {"UIVB02", "walk to"}, {"UIMN01", "New game"}}));
  if (withEntities) {
    qmtest::WriteBytes("Data/Entities.edb",
                       EntityManager::Encode(std::vector<EntityRecord>{{"Guard", {}, "", 1, {}, "", 1}}));
  }
  qmtest::WriteBytes("Data/Scripts.sdb",
                     ScriptDatabase::Encode(std::vector<ScriptRecord>{{4, "Hall", "Hall.sc"}}));
  qmtest::WriteBytes("Data/Anims.adb", AnimationDatabase::Encode(std::vector<AnimationSet>{{"M.qmm", {}}}));
}

class GameTest : public ::testing::Test {
 protected:
  // Leftover folders would let a load succeed that the test expects to fail.
  void SetUp() override {
    qmtest::StartLogAndVfs();
    std::filesystem::remove_all("Data");
    std::filesystem::remove_all("Projects");
  }
  // The game goes before the engine and file system it ran on, and the log last, so the steps
  // before can still write to it.
  void TearDown() override {
    game.reset();
    DestroyEngine();
    ReleaseVfs();
    ReleaseLog();
  }
  // For tests that call LoadProject without InitGame, and so without a window or engine start.
  void CreateDatabaseModules() { game->CreateGameModules(); }
  qmtest::TestDirectory dir;
  std::unique_ptr<Game> game = std::make_unique<Game>();
};
