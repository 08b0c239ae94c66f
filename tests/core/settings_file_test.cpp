/*
 * Exercises a settings file: a bracketed list of dotted names with values, loaded from disk or
 * from text, read by type with a fallback, changed and saved. Loading keeps simple values that
 * nobody asks about, so a save does not lose what another part stored in the same file. A text
 * that fails to load gives no values.
 */
#include "core/settings_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/core_test_support.h"
#include "core/module.h"
#include "core/vfs.h"

namespace {

class SettingsFileTest : public testing::Test {
 protected:
  // The member dir is constructed before SetUp runs, so the log and the VFS start inside the
  // scratch directory.
  void SetUp() override {
    CreateLog(true, true);
    CreateVfs();
  }
  void TearDown() override { ReleaseVfs(); }
  ScratchDir dir;
};

TEST_F(SettingsFileTest, AMissingFileIsEmptyAndASavedOneReadsBackWithTheOtherNamesItHeld) {
  SettingsFile file;
  EXPECT_TRUE(file.Load("Settings.cfg")) << "no file yet is no error";
  EXPECT_FALSE(file.Has(".VOLUME"));
  EXPECT_FLOAT_EQ(file.GetFloat(".VOLUME", 0.75f), 0.75f);

  // Another part's values, written before.
  std::ofstream("Settings.cfg") << "[\n  .SLOT \"Yard\"\n  .SLOTS 3\n  .NEST [ .A 1 ]\n]\n";
  ASSERT_TRUE(file.Load("Settings.cfg"));
  file.SetFloat(".volume", 0.5f);
  file.SetBool(".FULLSCREEN", true);
  file.SetString(".NOTE", "say \"hi\"\n");
  ASSERT_TRUE(file.Save("Settings.cfg"));
  // The nested list .NEST is not written back. The float comes out with six decimals and the bool
  // as 1, which GetBool reads as true again.
  EXPECT_EQ(ReadBytes("Settings.cfg"),
            "[\n  .SLOT \"Yard\"\n  .SLOTS 3\n  .volume 0.500000\n  .FULLSCREEN 1\n  .NOTE \"say hi\"\n]\n")
      << "new names after the old, a string without what would end its token";

  SettingsFile again;
  ASSERT_TRUE(again.Load("Settings.cfg"));
  EXPECT_FLOAT_EQ(again.GetFloat(".VOLUME", 1), 0.5f) << "names ignore case";
  EXPECT_TRUE(again.GetBool(".FULLSCREEN", false));
  EXPECT_EQ(again.GetString(".SLOT"), "Yard");
  EXPECT_EQ(again.GetInt(".SLOTS", 0), 3);
  EXPECT_EQ(again.GetInt(".SLOT", -7), -7) << "a string is no number";
}

struct ValueCase {
  const char* text;
  bool loads;
  float volume;  // with the fallback 1
  bool fullscreen;
};

TEST_F(SettingsFileTest, ValuesReadAsGameCfgReadsThem) {
  const ValueCase cases[] = {
      {"[ .VOLUME 0.25 .FULLSCREEN 1 ]", true, 0.25f, true},
      {"[ .FULLSCREEN 2 ]", true, 1.0f, false},            // only 1 is true
      {"[ .VOLUME \"loud\" ]", true, 1.0f, false},         // another kind: the fallback
      {"[ .VOLUME 0.5 .VOLUME 0.1 ]", true, 0.5f, false},  // the first counts
      {"[ .VOLUME 0.5", false, 1.0f, false},               // unclosed
      {"", false, 1.0f, false},                            // nothing at all
  };
  for (const ValueCase& c : cases) {
    // A new object for each case, so that no value of an earlier text can answer for a later one.
    SettingsFile file;
    EXPECT_EQ(file.LoadFromText(c.text), c.loads) << c.text;
    EXPECT_FLOAT_EQ(file.GetFloat(".VOLUME", 1.0f), c.volume) << c.text;
    EXPECT_EQ(file.GetBool(".FULLSCREEN", false), c.fullscreen) << c.text;
  }
}

TEST_F(SettingsFileTest, AFileThatIsNoDocumentIsReportedAndGivesNoValues) {
  // The stray parenthesis spoils the whole document: even .VOLUME, which stands before it, is not
  // kept.
  std::ofstream("Settings.cfg") << "[ .VOLUME 0.5 ( ]";
  SettingsFile file;
  EXPECT_FALSE(file.Load("Settings.cfg"));
  EXPECT_FALSE(file.Has(".VOLUME"));
  EXPECT_EQ(CountLinesStartingWith("[SETTINGS]: WARNING Unable to read the settings file: "), 1);
}

}  // namespace
