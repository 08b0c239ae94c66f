/*
 * Exercises the Preferences object from text to getters and back. Most tests write a small
 * bracketed config to the working directory, load it through the VFS and compare what the getters
 * return, including for malformed, missing or oddly typed values. Later tests cover the exact text
 * Save produces, loading from a string, and the descriptor table behind the settings. The last two
 * work on process-wide state, namely the current language with its log lines and the single shared
 * Preferences instance, so they depend on the order of create and release calls.
 */
#include "app/preferences.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/log.h"
#include "core/vfs.h"

namespace {

// Keeps one VFS alive for a whole suite, because Load and Save are called with it in place. The
// parameterized suite derived from this one is a suite of its own, so it runs the same creation
// and release again.
class PreferencesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CreateVfs(); }
  static void TearDownTestSuite() { ReleaseVfs(); }

  // Writes a Game.cfg-shaped document holding body and returns its name.
  static std::string WriteConfig(const std::string& body) {
    // Gives each config its own name within the process: prefs_0.cfg, then prefs_1.cfg, and so on.
    // The files stay in the working directory, and a later run truncates and rewrites them.
    static int counter = 0;
    std::string name = "prefs_" + std::to_string(counter++) + ".cfg";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller hands the name to Load.
    std::ofstream(name, std::ios::binary) << "[\n" << body << "\n]\n";
    return name;
  }

  static std::string ReadFile(const std::string& name) {
    // A file that cannot be opened yields an empty string, not an error, so a comparison with
    // expected text fails visibly.
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(PreferencesTest, DriverAloneKeepsEveryOtherDefault) {
  Preferences p;
  // One key is enough for a successful load; absent keys are no error.
  ASSERT_TRUE(p.Load(WriteConfig("  .DRIVER 1")));
  EXPECT_EQ(p.GetDriver(), 1);
  EXPECT_FALSE(p.IsFullscreen());
  EXPECT_EQ(p.GetMultisampleCount(), 0);
  EXPECT_EQ(p.GetColorBits(), 32);
  EXPECT_EQ(p.GetLanguage(), 0);
  EXPECT_STREQ(GetLanguageName(p.GetLanguage()), "Development");
  EXPECT_EQ(p.GetModelQuality(), 1);
  EXPECT_EQ(p.GetTextureQuality(), 1);
  EXPECT_FLOAT_EQ(p.GetTextSpeed(), 1.0f);
  EXPECT_EQ(p.GetProjectPath(), "");
  EXPECT_EQ(p.GetRunScene(), "");
  EXPECT_EQ(p.GetWidth(), 640);
  EXPECT_EQ(p.GetHeight(), 480);
}

// One row of the value table. The name becomes part of the generated test name, so it must be
// unique and made of letters, digits or underscores. The body goes between the brackets that
// WriteConfig adds, and check runs on the loaded object.
struct ValueCase {
  const char* name;
  const char* body;
  std::function<void(const Preferences&)> check;
};

class PreferenceValueTest : public PreferencesTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(PreferenceValueTest, ReadsAsStored) {
  Preferences p;
  ASSERT_TRUE(p.Load(WriteConfig(GetParam().body))) << GetParam().body;
  GetParam().check(p);
}

// Bad values never fail the load; the outcome depends on the setting. Multisample maps a stored
// index to a count, so 3 gives 8 and 4 gives 16, while 7 and -1 fall back to 0. Driver and
// language numbers are returned unchecked, so 7 and 9 survive. A word reads as -1 for the driver,
// 0 for the text speed and false for the switch, which is true for 1 but not for 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferenceValueTest,
    testing::Values(
        ValueCase{"FullscreenOneIsTrue", ".FULLSCREEN 1",
                  [](const Preferences& p) { EXPECT_TRUE(p.IsFullscreen()); }},
        ValueCase{"FullscreenTwoIsFalse", ".FULLSCREEN 2",
                  [](const Preferences& p) { EXPECT_FALSE(p.IsFullscreen()); }},
        ValueCase{"FullscreenWordIsFalse", ".FULLSCREEN yes",
                  [](const Preferences& p) { EXPECT_FALSE(p.IsFullscreen()); }},
        ValueCase{"Multisample3Is8", ".MULTISAMPLE 3",
                  [](const Preferences& p) { EXPECT_EQ(p.GetMultisampleCount(), 8); }},
        ValueCase{"Multisample4Is16", ".MULTISAMPLE 4",
                  [](const Preferences& p) { EXPECT_EQ(p.GetMultisampleCount(), 16); }},
        ValueCase{"Multisample7IsNone", ".MULTISAMPLE 7",
                  [](const Preferences& p) { EXPECT_EQ(p.GetMultisampleCount(), 0); }},
        ValueCase{"MultisampleNegativeIsNone", ".MULTISAMPLE -1",
                  [](const Preferences& p) { EXPECT_EQ(p.GetMultisampleCount(), 0); }},
        ValueCase{"ScreenDepth0Is16", ".SCREENDEPTH 0",
                  [](const Preferences& p) { EXPECT_EQ(p.GetColorBits(), 16); }},
        ValueCase{"ScreenDepth5Is32", ".SCREENDEPTH 5",
                  [](const Preferences& p) { EXPECT_EQ(p.GetColorBits(), 32); }},
        ValueCase{"DriverOutOfRangeKept", ".DRIVER 7",
                  [](const Preferences& p) { EXPECT_EQ(p.GetDriver(), 7); }},
        ValueCase{"DriverWordReadsMinusOne", ".DRIVER OPENGL",
                  [](const Preferences& p) { EXPECT_EQ(p.GetDriver(), -1); }},
        ValueCase{"DriverRealTruncated", ".DRIVER 1.75",
                  [](const Preferences& p) { EXPECT_EQ(p.GetDriver(), 1); }},
        ValueCase{"TextSpeed3NotClamped", ".TEXTSPEED 3",
                  [](const Preferences& p) { EXPECT_FLOAT_EQ(p.GetTextSpeed(), 3.0f); }},
        ValueCase{"TextSpeedWordIsZero", ".TEXTSPEED fast",
                  [](const Preferences& p) { EXPECT_FLOAT_EQ(p.GetTextSpeed(), 0.0f); }},
        ValueCase{"LanguageOutOfRangeKept", ".LANGUAGE 9",
                  [](const Preferences& p) { EXPECT_EQ(p.GetLanguage(), 9); }},
        ValueCase{"KeysIgnoreCase", ".fullScreen 1\n.Driver 1\n.textspeed 0.5\n.project \"Demo.prj\"",
                  [](const Preferences& p) {
                    EXPECT_TRUE(p.IsFullscreen());
                    EXPECT_EQ(p.GetDriver(), 1);
                    EXPECT_FLOAT_EQ(p.GetTextSpeed(), 0.5f);
                    EXPECT_EQ(p.GetProjectPath(), "Demo.prj");
                  }},
        ValueCase{"ProjectBeginningWithLetterRead", ".PROJECT \"Projects\\Demo.prj\"",
                  [](const Preferences& p) { EXPECT_EQ(p.GetProjectPath(), "Projects\\Demo.prj"); }},
        ValueCase{"ProjectBeginningWithDotLeftEmpty", ".PROJECT \".\\Projects\\Demo.prj\"",
                  [](const Preferences& p) { EXPECT_EQ(p.GetProjectPath(), ""); }},
        ValueCase{"RunSceneNotStringTakesProjectText", ".PROJECT \"Demo.prj\"\n.RUNSCENE 5",
                  [](const Preferences& p) { EXPECT_EQ(p.GetRunScene(), "Demo.prj"); }},
        ValueCase{"BlockAndListValuesReadAsNonNumbers",
                  ".FULLSCREEN ( 1 )\n.DRIVER [ .X 1 ]\n.TEXTSPEED ( 2 )",
                  [](const Preferences& p) {
                    // Nested values are skipped as a whole, so the keys after them are still
                    // found, and each setting then reads as it would for a word.
                    EXPECT_FALSE(p.IsFullscreen());
                    EXPECT_EQ(p.GetDriver(), -1);
                    EXPECT_FLOAT_EQ(p.GetTextSpeed(), 0.0f);
                  }},
        ValueCase{"FirstOfRepeatedKeyWins", ".DRIVER 1\n.DRIVER 0",
                  [](const Preferences& p) { EXPECT_EQ(p.GetDriver(), 1); }}),
    [](const testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

TEST_F(PreferencesTest, NonStringNodeWithNoEarlierStringClearsTheValue) {
  Preferences p;
  // The earlier value makes the result meaningful: an empty string afterwards shows that Load
  // overwrote it. With a string earlier in the document, the same entry would have taken that text
  // instead.
  p.SetRunScene("Hall");
  ASSERT_TRUE(p.Load(WriteConfig(".RUNSCENE 5")));
  EXPECT_EQ(p.GetRunScene(), "");
}

TEST_F(PreferencesTest, MissingKeysKeepValuesSetBefore) {
  Preferences p;
  // A key absent from the document leaves the member alone, unlike a key present with a value of
  // the wrong type.
  p.SetProjectPath("Projects\\Demo.prj");
  p.SetTextSpeed(0.25f);
  ASSERT_TRUE(p.Load(WriteConfig(".DRIVER 1")));
  EXPECT_EQ(p.GetProjectPath(), "Projects\\Demo.prj");
  EXPECT_FLOAT_EQ(p.GetTextSpeed(), 0.25f);
}

TEST_F(PreferencesTest, DocumentWithoutBracketLoadsDefaults) {
  // Without the opening bracket the load still succeeds but no key is taken: the driver stays 0
  // although the text says 1.
  std::ofstream("nobracket.cfg") << ".DRIVER 1\n.FULLSCREEN 1\n";
  Preferences p;
  ASSERT_TRUE(p.Load("nobracket.cfg"));
  EXPECT_EQ(p.GetDriver(), 0);
  EXPECT_FALSE(p.IsFullscreen());
}

TEST_F(PreferencesTest, MissingOrBrokenFileFails) {
  Preferences p;
  EXPECT_FALSE(p.Load("does_not_exist.cfg"));
  // Neither the string nor the bracket is closed, which fails the load.
  std::ofstream("truncated.cfg") << "[\n  .PROJECT \"Demo.prj\n";
  EXPECT_FALSE(p.Load("truncated.cfg"));
  // Creates a file of zero length. It is rejected, whereas text that merely lacks the bracket is
  // accepted.
  std::ofstream("empty.cfg");
  EXPECT_FALSE(p.Load("empty.cfg"));
}

TEST_F(PreferencesTest, LongStringCutAt1023) {
  Preferences p;
  // The overlong string is shortened, not refused: of 3000 characters the first 1023 remain and
  // Load still returns true.
  ASSERT_TRUE(p.Load(WriteConfig(".PROJECT \"" + std::string(3000, 'p') + "\"")));
  EXPECT_EQ(p.GetProjectPath(), std::string(1023, 'p'));
}

TEST_F(PreferencesTest, SaveWritesTheSetupShape) {
  Preferences p;
  p.SetFullscreen(true);
  p.SetProjectPath("Projects\\Demo.prj");
  p.SetTextSpeed(0.5f);
  ASSERT_TRUE(p.Save("saved.cfg"));
  // Every setting is written, defaults included, in descriptor order. Enumerations are stored as
  // indices, so SCREENDEPTH 1 stands for the 32 colour bits checked below, and the float has six
  // decimals.
  EXPECT_EQ(ReadFile("saved.cfg"),
            "[\n"
            "  .FULLSCREEN 1\n"
            "  .DRIVER 0\n"
            "  .MULTISAMPLE 0\n"
            "  .SCREENDEPTH 1\n"
            "  .PROJECT \"Projects\\Demo.prj\"\n"
            "  .RUNSCENE \"\"\n"
            "  .LANGUAGE 0\n"
            "  .MODELQUALITY 1\n"
            "  .TEXTUREQUALITY 1\n"
            "  .TEXTSPEED 0.500000\n"
            "]\n");

  // A fresh object, so the values that differ from the defaults can only have come from the file.
  Preferences back;
  ASSERT_TRUE(back.Load("saved.cfg"));
  EXPECT_TRUE(back.IsFullscreen());
  EXPECT_EQ(back.GetProjectPath(), "Projects\\Demo.prj");
  EXPECT_EQ(back.GetRunScene(), "");
  EXPECT_FLOAT_EQ(back.GetTextSpeed(), 0.5f);
  EXPECT_EQ(back.GetColorBits(), 32);
}

TEST_F(PreferencesTest, TextInMemoryReadsLikeAFile) {
  Preferences p;
  // Line breaks are not needed between entries. The number given for RUNSCENE picks up the
  // preceding string, just as it does when read from a file.
  ASSERT_TRUE(p.LoadFromText("[ .DRIVER 1 .PROJECT \"Demo.prj\" .RUNSCENE 5 ]"));
  EXPECT_EQ(p.GetDriver(), 1);
  EXPECT_EQ(p.GetRunScene(), "Demo.prj");
  EXPECT_FALSE(p.LoadFromText(""));
}

TEST_F(PreferencesTest, SaveFailsWhenFileCannotBeOpened) {
  Preferences p;
  // Save does not create the missing directory; it reports failure.
  EXPECT_FALSE(p.Save("no_such_dir/Game.cfg"));
}

TEST(PreferencesTable, DescriptorsInFileOrderWithKinds) {
  Preferences p;
  const auto& s = p.settings();
  // Asserted, not just expected, because the loop below indexes two ten-entry arrays by the
  // descriptor's position.
  ASSERT_EQ(s.size(), 10u);
  const char* names[] = {".FULLSCREEN", ".DRIVER",   ".MULTISAMPLE",  ".SCREENDEPTH",    ".PROJECT",
                         ".RUNSCENE",   ".LANGUAGE", ".MODELQUALITY", ".TEXTUREQUALITY", ".TEXTSPEED"};
  std::uint32_t codes[] = {kSettingBoolean,     kSettingEnumeration, kSettingEnumeration, kSettingEnumeration,
                           kSettingFileName,    kSettingFileName,    kSettingEnumeration, kSettingEnumeration,
                           kSettingEnumeration, kSettingFloat};
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(s[i].name, names[i]) << "descriptor " << i;
    // The flag bit is masked off so that only the kind is compared.
    EXPECT_EQ(s[i].code & ~kSettingFlag, codes[i]) << s[i].name;
  }
  // A choice's position is the stored id, so French at position 3 matches language 3 in the log
  // test below.
  EXPECT_EQ(s[6].choices,
            (std::vector<std::string>{"Development", "English", "Spanish", "French", "German", "Italian"}));
  // std::get throws if the descriptor holds another kind of setting, which would also fail the
  // test.
  EXPECT_EQ(std::get<FileNameSetting*>(s[4].value)->filter, "*.prj");
  EXPECT_EQ(std::get<FileNameSetting*>(s[5].value)->filter, "*.scn");
}

TEST(Languages, TableAndCurrentLanguageLine) {
  const char* suffixes[] = {"", "_EK", "_SP", "_FR", "_GE", "_IT"};
  // The expected array has six entries, so a new language needs a suffix here too, and the
  // out-of-range check on id 6 must move.
  for (int id = 0; id < kLanguageCount; ++id) EXPECT_STREQ(GetLanguageSuffix(id), suffixes[id]) << id;
  EXPECT_EQ(GetLanguageSuffix(6), nullptr);
  EXPECT_EQ(GetLanguageName(-1), nullptr);

  CreateLog(true, true);
  SetCurrentLanguage(3);
  // An unknown id is still stored as the current language; only its log line differs, showing the
  // number in place of a name.
  SetCurrentLanguage(42);
  EXPECT_EQ(GetCurrentLanguage(), 42);
  // The log is released before the file is read back, so that the comparison sees finished output.
  ReleaseLog();
  std::ifstream in("Game.log", std::ios::binary);
  std::stringstream log;
  log << in.rdbuf();
  // Compares the whole file, so any additional log line breaks the test. The tag's spelling and
  // the CR LF endings are part of the expected text.
  EXPECT_EQ(log.str(), "[LANGUGE]: LANGUAGE: French\r\n[LANGUGE]: LANGUAGE: Unknown (42)\r\n");
}

TEST(PreferencesModule, CreatedOnceReleasedToNull) {
  // Holds only if nothing earlier in the process has left an instance behind.
  EXPECT_EQ(GetPreferences(), nullptr);
  Preferences* first = CreatePreferences();
  ASSERT_NE(first, nullptr);
  first->SetTextSpeed(2.0f);
  // A second create call returns the existing object instead of replacing it. After the release
  // below, this pointer must not be used.
  EXPECT_EQ(CreatePreferences(), first);
  EXPECT_EQ(GetPreferences(), first);
  ReleasePreferences();
  EXPECT_EQ(GetPreferences(), nullptr);
}

}  // namespace
