/*
 * Checks the readers and the writer of the text and binary files Setup shares with the game,
 * mostly on strings held in memory. Settings go through FormatGameConfig and back through
 * ParseGameConfig, first whole and then with renamed keys, damage and another locale, while the
 * argument getters are also tried on single lines. The projects list and the head of a project
 * file are parsed from bytes built here. The last test alone touches the disk, with a folder tree
 * it makes and removes itself.
 */
#include "game_files.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// Builds a string as a project file stores it: a four-byte count, lowest byte first, then the
// bytes with no terminator. "The Demo" becomes 08 00 00 00 and eight letters.
std::string LengthPrefixed(const std::string& text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  std::string out{char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff), char((n >> 24) & 0xff)};
  return out + text;
}

TEST(SetupGameConfig, WritesTheTwelveLinesWithCrLf) {
  SetupSettings s;
  s.fullscreen = 0;
  s.driver = 1;
  s.multisample = 3;
  s.depth = 0;
  s.language = 2;
  s.modelQuality = 2;
  s.texQuality = 0;
  s.textSpeedValue = 1.75;
  EXPECT_EQ(FormatGameConfig(s, "Projects/Demo.prj", "intro.scn"),
            "[\r\n"
            "  .FULLSCREEN 0\r\n"
            "  .DRIVER 1\r\n"
            "  .MULTISAMPLE 3\r\n"
            "  .SCREENDEPTH 0\r\n"
            "  .PROJECT \"Projects/Demo.prj\"\r\n"
            "  .RUNSCENE \"intro.scn\"\r\n"
            "  .LANGUAGE 2\r\n"
            "  .MODELQUALITY 2\r\n"
            "  .TEXTUREQUALITY 0\r\n"
            "  .TEXTSPEED 1.75\r\n"
            "]\r\n");
}

TEST(SetupGameConfig, ReadsBackByLinePositionWhateverTheKeys) {
  SetupSettings written;
  written.fullscreen = 0;
  written.driver = 1;
  written.multisample = 4;
  written.depth = 0;
  written.language = 5;
  written.modelQuality = 0;
  written.texQuality = 2;
  written.textSpeedValue = 0.25;
  SetupSettings read;
  const GameConfigText text = ParseGameConfig(FormatGameConfig(written, "P\\Game.prj", "s.scn"), &read);
  EXPECT_TRUE(text.badLines.empty());
  EXPECT_EQ(text.projectPath, "P\\Game.prj");
  EXPECT_TRUE(SameSettings(read, written));

  // Keys are not looked at; plain LF line ends read the same.
  SetupSettings other;
  // Position alone decides the meaning: "g 3" is the eighth line, so 3 becomes the language, and
  // "j 2.00" on the eleventh becomes the text speed.
  const GameConfigText renamed = ParseGameConfig(
      "[\n a 0\n b 1\n c 0\n d 0\n e \"x.prj\"\n f \"y\"\n g 3\n h 2\n i 2\n j 2.00\n]\n", &other);
  EXPECT_TRUE(renamed.badLines.empty());
  EXPECT_EQ(renamed.projectPath, "x.prj");
  EXPECT_EQ(other.language, 3);
  EXPECT_EQ(other.textSpeedValue, 2.0);
}

TEST(SetupGameConfig, DamagedLinesKeepTheirValuesAndAreNamed) {
  SetupSettings s;
  const GameConfigText text = ParseGameConfig("[\r\n  .FULLSCREEN yes\r\n  .DRIVER 1\r\n", &s);
  EXPECT_EQ(s.fullscreen, 1) << "an unreadable value keeps the default";
  EXPECT_EQ(s.driver, 1);
  EXPECT_EQ(text.badLines, (std::vector<int>{2, 4, 5, 6, 8, 9, 10, 11}));
}

TEST(SetupGameConfig, ArgumentsComeFromTheEndOfTheLine) {
  EXPECT_EQ(GetArgumentAsInteger("  .DRIVER 1"), 1);
  // Blanks and a carriage return after the number are skipped, so a line cut only at its LF still
  // reads.
  EXPECT_EQ(GetArgumentAsInteger("  .DRIVER -3 \r"), -3);
  EXPECT_EQ(GetArgumentAsInteger("  .DRIVER"), std::nullopt) << "a key alone is not a number";
  EXPECT_EQ(GetArgumentAsInteger("  .DRIVER 1x"), std::nullopt);
  // Eleven digits exceed a 32-bit int; the result is no value, not a wrapped or clamped one.
  EXPECT_EQ(GetArgumentAsInteger("  .DRIVER 99999999999"), std::nullopt);
  EXPECT_EQ(GetArgumentAsDouble("  .TEXTSPEED 1.25"), 1.25);
  EXPECT_EQ(GetArgumentAsDouble("  .TEXTSPEED 1,25"), std::nullopt);
  // Common number parsers accept "nan" and "inf", so the refusal of values that are not finite
  // needs its own check.
  EXPECT_EQ(GetArgumentAsDouble("  .TEXTSPEED nan"), std::nullopt);
  EXPECT_EQ(GetArgumentAsDouble("  .TEXTSPEED inf"), std::nullopt);
  EXPECT_EQ(GetArgumentAsString("  .PROJECT \"My Games\\A.prj\""), "My Games\\A.prj")
      << "spaces inside the quotes belong to the value";
  EXPECT_EQ(GetArgumentAsString("  .PROJECT \"\""), "");
  EXPECT_EQ(GetArgumentAsString("  .PROJECT A.prj"), std::nullopt);
  // One quote cannot serve as both the opening and the closing one.
  EXPECT_EQ(GetArgumentAsString("\""), std::nullopt);
}

TEST(SetupGameConfig, PointAndCommaLocalesWriteAndReadAPoint) {
  for (const char* name : {"C", "de_DE.UTF-8"}) {
    // A locale that is not installed is passed over, so on such a machine only "C" is exercised.
    if (!std::setlocale(LC_ALL, name)) continue;
    SetupSettings s;
    s.textSpeedValue = 1.25;
    const std::string text = FormatGameConfig(s, "", "");
    // Under a comma locale, printf-style output would give "1,25", which the reader refuses.
    EXPECT_NE(text.find("  .TEXTSPEED 1.25\r\n"), std::string::npos) << name;
    SetupSettings back;
    ParseGameConfig(text, &back);
    EXPECT_EQ(back.textSpeedValue, 1.25) << name;
  }
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

TEST(SetupProjects, PairsOfLinesAndTheUnpairedLastIsIgnored) {
  // Five lines with mixed line ends make two pairs; "C.prj" has no scene line after it and is
  // dropped.
  const auto projects = ParseProjectsList("A.prj\r\nscene1\r\nB.prj\nscene2\nC.prj\n");
  ASSERT_EQ(projects.size(), 2u);
  EXPECT_EQ(projects[0], (std::pair<std::string, std::string>{"A.prj", "scene1"}));
  EXPECT_EQ(projects[1], (std::pair<std::string, std::string>{"B.prj", "scene2"}));
  EXPECT_TRUE(ParseProjectsList("").empty());
  EXPECT_EQ(ParseProjectsList("A.prj\nscene").size(), 1u) << "a last line without its end still counts";
}

TEST(SetupProjects, HeadOfAProjectFile) {
  const std::string good =
      LengthPrefixed("The Demo") + LengthPrefixed("Data/Text.fli") + LengthPrefixed("E.edb");
  const auto head = ParseProjectHead(good);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->title, "The Demo");
  EXPECT_EQ(head->stringDatabase, "Data/Text.fli");

  struct Bad {
    const char* what;
    std::string data;
  };
  // Read lowest byte first, these bytes are a count of 2147483647, far beyond the three bytes that
  // follow it. The explicit length 4 fixes the size; for the "count cut short" row below it is
  // essential, since a plain literal would end at its zero byte.
  const std::string huge("\xff\xff\xff\x7f", 4);
  const Bad bad[] = {
      {"empty", ""},
      {"count cut short", std::string("\x08\x00", 2)},
      {"title cut short", LengthPrefixed("The Demo").substr(0, 7)},
      {"no second string", LengthPrefixed("The Demo")},
      {"absurd count", huge + "abc"},
      {"count just over the cap",
       LengthPrefixed(std::string(kMaxProjectString + 1, 'x')) + LengthPrefixed("")},
  };
  for (const Bad& b : bad) EXPECT_FALSE(ParseProjectHead(b.data)) << b.what;
  // The cap is inclusive: exactly kMaxProjectString bytes pass, one more fails above. An empty
  // second string is valid, unlike a missing one.
  EXPECT_TRUE(ParseProjectHead(LengthPrefixed(std::string(kMaxProjectString, 'x')) + LengthPrefixed("")));
}

TEST(SetupProjects, GamePathsIgnoreCaseAndBackslashes) {
  namespace fs = std::filesystem;
  // The random suffix keeps test runs at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("setup_paths_" + std::to_string(std::random_device{}()));
  fs::create_directories(root / "Data" / "Text");
  std::ofstream(root / "Data" / "Text" / "Strings_SP.fli") << "x";
  const std::string base = root.string();
  EXPECT_TRUE(GameFileExists(base + "/Data/Text/Strings_SP.fli"));
  // Only the part below base changes case and separators, so the match must come from looking
  // names up in each folder and not from opening the path as written.
  EXPECT_TRUE(GameFileExists(base + "\\data\\TEXT\\strings_sp.FLI"));
  EXPECT_FALSE(GameFileExists(base + "/Data/Text/Strings_FR.fli"));
  EXPECT_FALSE(GameFileExists(base + "/Data/Text")) << "a folder is not a file";
  EXPECT_FALSE(GameFileExists(""));
  fs::remove_all(root);
}

}  // namespace
