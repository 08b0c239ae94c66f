// qmtool build and dump against the runtime's own readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "databases/string_manager.h"
#include "support/test_directory.h"
#include "world/project.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kQmtool = QM_BINARY_DIR "/tools/qmtool/qmtool";
const std::string kDemo = QM_SOURCE_DIR "/demo/project/";

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int Qm(const std::string& args) {
  return std::system((kQmtool + " " + args).c_str());
}

// build source -> a; dump a -> text; build text -> b; a and b must be the same bytes.
Bytes BuildDumpBuild(const std::string& source, const std::string& name, const std::string& textExt) {
  EXPECT_EQ(Qm(source + " " + name), 0) << "build " << source;
  Bytes first = ReadBytes(name);
  std::string text = name + textExt;
  EXPECT_EQ(Qm("dump " + name + " > " + text), 0);
  std::string again = name + ".again";
  EXPECT_EQ(Qm("build " + text + " " + again), 0) << "build of the dump " << text;
  EXPECT_EQ(ReadBytes(again), first) << name << ": the dump does not build back into the same file";
  return first;
}

TEST(Qmtool, DemoSourcesRoundTripThroughTheRuntimeReaders) {
  qmtest::TestDirectory dir;
  Bytes prj = BuildDumpBuild("build " + kDemo + "Demo.qmt", "Demo.prj", ".qmt");
  Project project;
  ASSERT_TRUE(project.LoadFromMemory(prj));
  EXPECT_EQ(project.title, "Quenmoor Demo");
  EXPECT_EQ(project.stringDatabase, "Data/Demo/Text.fli");
  EXPECT_EQ(project.verbTexts[3].Id(), "UIVB04");
  EXPECT_EQ(project.verbTexts[3].cacheIndex, -1);
  EXPECT_TRUE(project.hasPauseTexts());
  EXPECT_EQ(project.pauseTexts[2].Id(), "UIPA03");
  EXPECT_TRUE(project.hasInterfaceTexts());
  EXPECT_EQ(project.connectorText.Id(), "UICO01");
  EXPECT_FLOAT_EQ(project.menuColour.r, 0.9f);
  EXPECT_EQ(project.introVideo, "Videos/Vennacre0001.mpg");

  Bytes fli = BuildDumpBuild("build " + kDemo + "Text_SP.po", "Text_SP.fli", ".po");
  std::vector<StringRecord> strings;
  ASSERT_TRUE(StringManager::Decode(fli, &strings));
  ASSERT_GE(strings.size(), 11u);
  EXPECT_EQ(strings[0].id, "UIVB01");
  EXPECT_EQ(strings[0].text, "mirar");
  bool found = false;
  for (const StringRecord& s : strings)
    found = found || (s.id == "UIMN03" && s.text ==
                                              "Cr\xE9"
                                              "ditos");
  EXPECT_TRUE(found) << "UTF-8 in the PO file becomes Latin-1 in the database";

  Bytes edb = BuildDumpBuild("build " + kDemo + "Entities.qmt", "Entities.edb", ".qmt");
  std::vector<EntityRecord> entities;
  ASSERT_TRUE(EntityManager::Decode(edb, &entities));
  ASSERT_EQ(entities.size(), 6u);
  EXPECT_EQ(entities[1].name, "Farmer");
  EXPECT_EQ(entities[0].pickable, 0u);
  EXPECT_EQ(entities[4].name, "Rope");
  EXPECT_EQ(entities[4].model, "Models/Rope.qmm") << "the rope stands in the barn until it is taken";

  Bytes adb = BuildDumpBuild("build " + kDemo + "Animations.qmt", "Animations.adb", ".qmt");
  std::vector<AnimationSet> sets;
  ASSERT_TRUE(AnimationDatabase::Decode(adb, &sets));
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_FALSE(sets[1].entries[3].loop);
  EXPECT_TRUE(sets[1].entries[0].loop);

  Bytes sdb = BuildDumpBuild("build " + kDemo + "Scripts.qmt", "Scripts.sdb", ".qmt");
  ScriptDatabase scripts;
  ASSERT_TRUE(scripts.OpenFromMemory(sdb));
  ASSERT_NE(scripts.FindScriptFile(kScriptVerbDefault, "look"), nullptr);
  EXPECT_EQ(*scripts.FindScriptFile(kScriptScene, "FARM"), "Farm.sc");
}

TEST(Qmtool, AwkwardTextsSurviveTheRoundTrip) {
  qmtest::TestDirectory dir;
  std::ofstream("odd.qmt") << "format = entities\n"
                              "[entity]\n"
                              "name = \"Old \\\"Tom\\\"\"\n"
                              "text = -\n"
                              "model = \"\"\n"
                              "pickable = 7\n"
                              "colour = 0.1 0.2 0.3 0.5\n"
                              "icon = \"tab\\there\\x01#\"\n"
                              "useOperations = 3\n"
                              "[entity]\n"
                              "name = Café\n";
  Bytes edb = BuildDumpBuild("build odd.qmt", "odd.edb", ".qmt");
  const Bytes dump = ReadBytes("odd.edb.qmt");
  EXPECT_NE(std::string(dump.begin(), dump.end()).find("colour = 0.1 0.2 0.3 0.5\n"), std::string::npos)
      << "floats are dumped in their shortest form";
  std::vector<EntityRecord> e;
  ASSERT_TRUE(EntityManager::Decode(edb, &e));
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].name, "Old \"Tom\"");
  EXPECT_TRUE(e[0].textId.IsNone());
  EXPECT_EQ(e[0].icon, "tab\there\x01#");
  EXPECT_EQ(e[0].pickable, 7u);
  EXPECT_EQ(e[1].name, "Caf\xE9");
  EXPECT_EQ(e[1].useOperations, 1u) << "defaults for keys left out";

  // The identifier as the key, continued strings, escapes.
  std::ofstream("keys.po") << "msgid \"UIVB01\"\nmsgstr \"two \"\n\"lines\\n\"\n\n"
                              "# a comment\nmsgid \"UIVB02\"\nmsgstr \"\\\"q\\\"\"\n";
  Bytes fli = BuildDumpBuild("build keys.po", "keys.fli", ".po");
  std::vector<StringRecord> s;
  ASSERT_TRUE(StringManager::Decode(fli, &s));
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].text, "two lines\n");
  EXPECT_EQ(s[1].text, "\"q\"");

  // A project without quit-box texts ends after optionsImage.
  std::ofstream("short.qmt") << "format = project\ntitle = T\noptionsImage = Gfx/O.png\n";
  Bytes prj = BuildDumpBuild("build short.qmt", "short.prj", ".qmt");
  Project p;
  ASSERT_TRUE(p.LoadFromMemory(prj));
  EXPECT_FALSE(p.hasPauseTexts());
  EXPECT_FALSE(p.hasInterfaceTexts());

  // An interface text asked for as none is written, with the quit-box texts before it.
  std::ofstream("none.qmt") << "format = project\ntitle = T\npausedText = -\n";
  ASSERT_TRUE(p.LoadFromMemory(BuildDumpBuild("build none.qmt", "none.prj", ".qmt")));
  EXPECT_TRUE(p.hasPauseTexts());
  EXPECT_TRUE(p.hasInterfaceTexts());
  EXPECT_TRUE(p.pausedText.IsNone());
}

TEST(Qmtool, BadSourcesAreRefused) {
  qmtest::TestDirectory dir;
  const char* bad[] = {
      "format = entities\n[entity]\nname = A\ncolour = 1 2\n",  // colour needs four numbers
      "format = entities\n[entity]\nname = A\nweight = 3\n",    // unknown key
      "format = entities\n[thing]\nname = A\n",                 // wrong section
      "format = scripts\nscript = lok Guard x.sc\n",            // unknown kind
      "format = project\nverbTexts = ABCDEF\n",                 // four texts needed
      "format = project\ntitle = \"unterminated\n",
      "name = A\n",  // no format
      "format = animations\n[set]\nmodel = M\nanimation = IDLE a.anm sometimes\n",
  };
  int i = 0;
  for (const char* text : bad) {
    std::string name = "bad" + std::to_string(i++) + ".qmt";
    std::ofstream(name) << text;
    EXPECT_NE(Qm("build " + name + " out.bin 2>/dev/null"), 0) << text;
  }
  std::ofstream("bad.po") << "msgctxt \"TOOLONG1\"\nmsgid \"x\"\nmsgstr \"\"\n";
  EXPECT_NE(Qm("build bad.po out.fli 2>/dev/null"), 0);
  std::ofstream("garbage.edb") << "QMENTITYBDD\x01";
  EXPECT_NE(Qm("dump garbage.edb > /dev/null 2>&1"), 0);
}

TEST(Qmtool, DumpPrintsGameCfgThroughTheFbsReader) {
  qmtest::TestDirectory dir;
  ASSERT_EQ(Qm("dump " + kDemo + "Game.cfg > cfg.txt"), 0);
  std::ifstream in("cfg.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(".DRIVER 0"), std::string::npos) << text;
  EXPECT_NE(text.find(".PROJECT \"Projects/Demo.prj\""), std::string::npos) << text;
}

}  // namespace
