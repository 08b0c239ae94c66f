// The demo's content as the tools built it into the game folder: every story script
// compiles, every script the script database names is there, and every text the
// scripts, the scene, the entities and the project name resolves in English and in
// Spanish.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/module.h"
#include "core/vfs.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "databases/string_manager.h"
#include "scripting/script.h"
#include "support/log_support.h"
#include "support/test_directory.h"
#include "world/project.h"
#include "world/scene_data.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGame = QM_GAME_DIR;
const fs::path kScripts = kGame / "Scripts" / "Demo";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> DemoScripts() {
  std::vector<fs::path> scripts;
  for (const auto& entry : fs::directory_iterator(kScripts)) {
    if (entry.path().extension() == ".sc") scripts.push_back(entry.path());
  }
  return scripts;
}

class DemoContent : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseLog();
    CreateLog(true, true);
    CreateModule<Vfs>(nullptr, nullptr, kGame.string() + "/");
  }
  void TearDown() override {
    ReleaseVfs();
    ReleaseLog();
  }
  qmtest::TestDirectory dir;
};

TEST_F(DemoContent, EveryStoryScriptCompilesAndEveryNamedScriptExists) {
  const std::vector<fs::path> scripts = DemoScripts();
  ASSERT_GT(scripts.size(), 20u) << "the story's scripts are in " << kScripts;
  for (const fs::path& path : scripts) {
    Script script;
    ASSERT_TRUE(script.Open());
    EXPECT_TRUE(script.Load(path.string())) << path.filename() << ": " << script.GetLastMessage();
  }

  ScriptDatabase database;
  ASSERT_TRUE(database.OpenDatabase("Data/Demo/Scripts.sdb")) << qmtest::LogText();
  for (const ScriptRecord& record : database.records()) {
    EXPECT_TRUE(fs::exists(kScripts / record.file)) << record.name << " names " << record.file;
  }
  // Every image area's action of the farm has a script, else a click on it would only
  // start the verb's default.
  SceneData scene;
  const std::string bytes = ReadText(kGame / "Scenes" / "Farm.scn");
  ASSERT_TRUE(DecodeScene({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, &scene).ok());
  for (const SceneData::Area& area : scene.areas) {
    for (std::uint32_t verb = 0; verb < 4; ++verb) {
      if (area.actions[verb].empty()) continue;
      EXPECT_NE(database.FindScriptFile(verb, area.actions[verb]), nullptr)
          << area.name << " on camera " << area.camera << ": " << area.actions[verb];
    }
  }
}

TEST_F(DemoContent, EveryTextTheGameShowsResolvesInEnglishAndSpanish) {
  // Text identifiers: two letters of a section, four of a string, as the scripts quote
  // them; the scene's areas, the entities and the project's menus and verbs name theirs.
  std::set<std::string> ids;
  const std::regex quoted("\"([A-Z]{2}[A-Z0-9]{2}[0-9]{2})\"");
  for (const fs::path& path : DemoScripts()) {
    const std::string text = ReadText(path);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator();
         ++it) {
      ids.insert((*it)[1]);
    }
  }
  const std::size_t fromScripts = ids.size();
  ASSERT_GT(fromScripts, 40u);

  SceneData scene;
  const std::string bytes = ReadText(kGame / "Scenes" / "Farm.scn");
  ASSERT_TRUE(DecodeScene({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, &scene).ok());
  for (const SceneData::Area& area : scene.areas) ids.insert(area.textId.Id());
  EntityManager entities;
  ASSERT_TRUE(entities.Load("Data/Demo/Entities.edb")) << qmtest::LogText();
  for (int i = 0; i < entities.Count(); ++i) ids.insert(entities.GetTextId(i).Id());
  Project project;
  ASSERT_TRUE(project.Load("Projects/Demo.prj")) << qmtest::LogText();
  for (const TextRef& ref : project.verbTexts) ids.insert(ref.Id());
  for (const TextRef& ref : project.menuTexts) ids.insert(ref.Id());
  for (const TextRef& ref : project.pauseTexts) ids.insert(ref.Id());
  EXPECT_GT(ids.size(), fromScripts);

  for (const char* file : {"Data/Demo/Text.fli", "Data/Demo/Text_SP.fli"}) {
    StringManager strings;
    ASSERT_TRUE(strings.Open(file)) << qmtest::LogText();
    for (const std::string& id : ids) {
      TextRef ref = TextRef::FromId(id);
      const char* text = strings.Lookup(ref);
      EXPECT_TRUE(text && *text) << id << " has no text in " << file;
    }
  }
}

}  // namespace
