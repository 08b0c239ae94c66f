/*
 * Pins down how a raw command line becomes the windowed flag, project and scene, and how argv
 * becomes such a line. A table feeds ParseCommandLine one line per test, and each row states the
 * three results, so a switch that spills into another field fails too. JoinCommandLine builds the
 * line from separate arguments, while AsksForUsage is handed argv itself.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The name becomes part of the test's name through the lambda at the end of the table, so it must
// be unique and made of letters, digits or underscores.
struct LineCase {
  const char* name;
  std::string line;
  bool windowed;
  std::string project;
  std::string scene;
};

class CommandLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, ParsesSwitches) {
  const LineCase& c = GetParam();
  CommandLineOptions options = ParseCommandLine(c.line);
  EXPECT_EQ(options.windowed, c.windowed) << "line: " << c.line;
  EXPECT_EQ(options.project, c.project) << "line: " << c.line;
  EXPECT_EQ(options.scene, c.scene) << "line: " << c.line;
}

// The two sides of the length limit: 1023 characters are kept whole, 1024 drop the value
// altogether instead of cutting it.
const std::string kLongValue(1024, 'a');
const std::string kLongestKept(1023, 'a');

// A value starts after the keyword and one separator character and runs to the next star. Spaces
// right before that star go, but a tab stops the trimming: "Demo.prj\t *windowed" leaves
// "Demo.prj\t".
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    testing::Values(
        LineCase{"Empty", "", false, "", ""}, LineCase{"WindowedOnly", "*windowed", true, "", ""},
        LineCase{"ProjectThenScene", "*project Projects\\Demo.prj *scene Hall", false, "Projects\\Demo.prj",
                 "Hall"},
        LineCase{"SceneThenWindowed", "*scene Hall *windowed", true, "", "Hall"},
        LineCase{"AnyOrder", "*windowed *scene Hall *project Demo.prj", true, "Demo.prj", "Hall"},
        LineCase{"SpacesBeforeStarDropped", "*project My Game.prj    *windowed", true, "My Game.prj", ""},
        LineCase{"TrailingSpacesKeptAtEnd", "*scene Hall  ", false, "", "Hall  "},
        LineCase{"OnlySpacesBeforeStarDropped", "*project Demo.prj\t *windowed", true, "Demo.prj\t", ""},
        LineCase{"AnySeparatorCharacter", "*project=Demo.prj", false, "Demo.prj", ""},
        LineCase{"KeywordEndsLine", "*windowed *project", true, "", ""},
        LineCase{"KeywordAndSeparatorEndLine", "*project ", false, "", ""},
        LineCase{"EmptyBeforeStar", "*project *scene Hall", false, "", "Hall"},
        LineCase{"FoundInsideText", "-x foo*windowedbar", true, "", ""},
        LineCase{"FirstOccurrenceWins", "*scene One *scene Two", false, "", "One"},
        LineCase{"SwitchesAreCaseSensitive", "*WINDOWED *Project Demo.prj", false, "", ""},
        LineCase{"ValueOf1024Ignored", "*project " + kLongValue, false, "", ""},
        LineCase{"ValueOf1023Kept", "*project " + kLongestKept + " *windowed", true, kLongestKept, ""},
        LineCase{"LongValueDoesNotHideOthers", "*project " + kLongValue + " *scene Hall", false, "", "Hall"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// The program's name is left out and no quotes are added.
TEST(JoinCommandLine, ArgumentsAfterTheProgramJoinedBySingleSpaces) {
  std::vector<std::string> args{"./Quenmoor", "*project", "My Game.prj", "*windowed"};
  std::vector<char*> argv;
  // The pointers borrow the strings' buffers, so args must stay unchanged while argv is in use.
  for (std::string& a : args) argv.push_back(a.data());
  EXPECT_EQ(JoinCommandLine(int(argv.size()), argv.data()), "*project My Game.prj *windowed");
  EXPECT_EQ(JoinCommandLine(1, argv.data()), "");
}

// A help switch right after *project or *scene is that switch's value; after *windowed, which
// takes none, it still counts.
TEST(AsksForUsage, HelpSwitchesAnywhereButAsAValue) {
  struct Case {
    std::vector<std::string> args;
    bool asks;
  };
  const Case cases[] = {
      {{"--help"}, true},
      {{"-h"}, true},
      {{"*windowed", "--help"}, true},
      {{}, false},
      {{"*windowed"}, false},
      {{"--HELP"}, false},
      {{"-help"}, false},
      {{"*project", "-h"}, false},  // a project file of that name
      {{"*scene", "--help"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"./Quenmoor"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    EXPECT_EQ(AsksForUsage(int(argv.size()), argv.data()), c.asks)
        << JoinCommandLine(int(argv.size()), argv.data());
  }
}

}  // namespace
