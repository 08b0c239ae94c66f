// qmtool scene build on hand-edited sources: numbers that are not finite, references
// to things that do not exist, cells path finding cannot walk, over-long names, and a
// disk that fills up while the result is written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qmtool_run.h"
#include "render/light.h"
#include "support/log_support.h"
#include "world/scene_data.h"
#include "world/scene_loader.h"

namespace {

using qmtest::RunQmtool;
using qmtest::WriteFile;

// One camera (its position on line 4), a network of four points (0-3, a 10 x 10
// square) and a good cell; extra is appended from line 21 on.
std::string Scene(const std::string& extra, const std::string& camera = "position = 0 100 -200") {
  // The line numbers hold only while camera is a single line; a longer one pushes everything after
  // it down. The corners 0 3 2 1 go round the square in order, through (0, 0), (0, 10), (10, 10)
  // and (10, 0) in x and z, so this cell gives no cause for a warning.
  return "format = scene\n[camera]\nname = Main\n" + camera +
         "\n[network]\nname = Yard\n"
         "[point]\nnumber = 0\nposition = 0 0 0\n[point]\nnumber = 1\nposition = 10 0 0\n"
         "[point]\nnumber = 2\nposition = 10 0 10\n[point]\nnumber = 3\nposition = 0 0 10\n"
         "[cell]\ncorners = 0 3 2 1\n" +
         extra;
}

TEST(SceneFilesTest, NonFiniteNumbersAndLongNamesAreRefusedWithTheirLine) {
  struct Case {
    std::string source;
    const char* error;
  };
  const std::vector<Case> cases = {
      {Scene("", "position = nan nan nan"), "line 4: 'nan' is not a finite number"},
      {Scene("", "position = 0 inf 0"), "line 4: 'inf' is not a finite number"},
      {Scene("", "fov = -infinity\nposition = 0 0 0"), "line 4: '-infinity' is not a finite number"},
      {Scene("", "position = 0 1e39 0"), "line 4: '1e39' is not a finite number"},
      {Scene("[point]\nnumber = 4\nposition = 1 NaN 2\n"), "line 23: 'NaN' is not a finite number"},
      {Scene("[point]\nname = " + std::string(1024, 'c') + "\nposition = 0 0 0\n"),
       "line 22: 'name' is 1024 bytes long; at most 1023 fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    WriteFile("bad.scene", c.source);
    // Clears the way for the check at the end of the loop: a bad.scn found there can only come
    // from this run.
    std::filesystem::remove("bad.scn");
    const qmtest::ToolRun run = RunQmtool("scene build bad.scene bad.scn");
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists("bad.scn"));
  }
}

TEST(SceneFilesTest, DanglingReferencesAndUnwalkableCellsAreReported) {
  WriteFile("odd.scene", Scene("[cell]\nnumber = 5\ncorners = 0 999 2\n"                   // 21-23
                               "[point]\nnumber = 2\nposition = 5 0 5\n"                   // 24-26
                               "[cell]\nnumber = 6\ncamera = 3\ncorners = 0 1 2\n"         // 27-30
                               "[cell]\nnumber = 7\ncorners = 1\n"                         // 31-33
                               "[cell]\nnumber = 8\ncorners = 0 1 1 2\n"                   // 34-36
                               "[cell]\nnumber = 9\ncorners = 0 1 1\n"                     // 37-39
                               "[area]\nname = Door\ncamera = 1\nlow = 0 0\nhigh = 1 1\n"  // 40-44
                               "[placement]\nentity = Hero\nnetwork = 7\npoint = 0\n"      // 45-48
                               "[placement]\nentity = Maid\nnetwork = 0\npoint = 42\n"));  // 49-52
  const qmtest::ToolRun run = RunQmtool("scene build odd.scene odd.scn");
  EXPECT_EQ(run.status, 0) << run.output;
  // Each message is searched for separately, so their order does not matter. The ones about a
  // cell's shape name the cell by its number instead of a line.
  for (const char* warning : {
           "line 24: point number 2 given twice in network Yard",
           "line 21: cell corner names point 999, which network Yard does not have",
           "line 27: no camera 3 (cameras count from 0; the scene has 1)",
           "line 40: no camera 1",
           "line 45: no network number 7",
           "line 49: network Yard has no point number 42",
           "cell 7 of network Yard has 1 corner(s); a cell needs 3",
           "cell 8 of network Yard names corner 1 twice",
       }) {
    EXPECT_NE(run.output.find(std::string("odd.scene: warning: ") + warning), std::string::npos)
        << warning << "\n"
        << run.output;
  }

  // Points 0, 1 and 4 lie at x = 0, 10 and 20, all with z = 0. The new cell has three different
  // corners, so neither the corner count nor the check for repeated corners catches it, yet it
  // encloses no area. It has no number of its own and is reported as cell 1, after the square,
  // which is cell 0.
  WriteFile("line.scene", Scene("[point]\nnumber = 4\nposition = 20 0 0\n[cell]\ncorners = 0 1 4\n"));
  const qmtest::ToolRun line = RunQmtool("scene build line.scene line.scn");
  EXPECT_EQ(line.status, 0) << line.output;
  EXPECT_NE(line.output.find("cell 1 of network Yard has all its corners on one line"), std::string::npos)
      << line.output;
  EXPECT_EQ(line.output.find("cell 0 "), std::string::npos) << "the square is fine\n" << line.output;
}

// A misspelled entity would only be missing in the game: with the entity database the
// build refuses it and says which name was meant; without one it says it cannot check.
TEST(SceneFilesTest, PlacementsAreCheckedAgainstTheEntityDatabase) {
  WriteFile("Entities.qmt", "format = entities\n[entity]\nname = Hero\n[entity]\nname = Maid\n");
  // The two placements must fare differently: Heroo is one letter off and stops the build, while
  // maid differs from the database only in case and must not be mentioned.
  WriteFile("placed.scene", Scene("[placement]\nentity = Heroo\nnetwork = 0\npoint = 1\n"
                                  "[placement]\nentity = maid\nnetwork = 0\npoint = 2\n"));
  qmtest::ToolRun run = RunQmtool("scene build placed.scene placed.scn --entities Entities.qmt");
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("placed.scene: placement of entity Heroo, which Entities.qmt does not have (did you mean "
                            "Hero?)"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("maid"), std::string::npos) << "names compare ignoring case\n" << run.output;
  // Has to be checked before the next run, which writes to the same name and succeeds.
  EXPECT_FALSE(std::filesystem::exists("placed.scn"));

  // Heroo is still in the source, but with no database to compare against the build goes through.
  // The note counts both placements, the correct one included.
  run = RunQmtool("scene build placed.scene placed.scn");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("the names of the 2 placed entities are not checked"), std::string::npos) << run.output;
}

TEST(SceneFilesTest, AByteOrderMarkIsNoPartOfTheSource) {
  // The mark comes right before the word format on the first line; read as part of that line, it
  // would make the key three bytes longer and unknown.
  WriteFile("bom.scene", "\xEF\xBB\xBF" + Scene(""));
  const qmtest::ToolRun run = RunQmtool("scene build bom.scene bom.scn");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists("bom.scn"));
}

// Files built before the checks may hold a point that is not a number and a cell of two
// corners: they load as before, with a warning from the game and from the dump.
TEST(SceneFilesTest, OldFilesWithUnwalkablePartsLoadWithAWarning) {
  // A source with nan is refused, so the old file is made in two steps: a valid scene is built,
  // then its decoded data is damaged and encoded again. Cell 1 has its corners on one line here,
  // which does not fail the build.
  WriteFile("good.scene", Scene("[point]\nnumber = 4\nposition = 20 0 0\n[cell]\nnumber = 1\ncorners = 0 1 4\n"));
  ASSERT_EQ(RunQmtool("scene build good.scene good.scn").status, 0);
  std::ifstream in("good.scn", std::ios::binary);
  const std::vector<std::uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SceneData scene;
  ASSERT_EQ(DecodeScene(good, &scene).error, SceneDecodeError::None);
  // Index 4 is the point added after the square's 0 to 3, and index 1 the cell added after the
  // square. The ASSERT above ends the test if decoding failed, so these indexes are not used on an
  // empty scene.
  scene.networks[0].points[4].position = {NAN, NAN, NAN};
  scene.networks[0].cells[1].corners = {0, 4};
  // The encoder must pass the broken values through unchanged, or the dump and the loader below
  // would have nothing to warn about.
  const std::vector<std::uint8_t> old = EncodeScene(scene);
  qmtest::WriteFile("old.scn", std::string(old.begin(), old.end()));

  const qmtest::ToolRun dump = RunQmtool("scene dump old.scn");
  EXPECT_EQ(dump.status, 0) << dump.output;
  EXPECT_NE(dump.output.find("old.scn: warning: point 4 () of network Yard has the position nan nan nan, which is "
                             "not a number"),
            std::string::npos)
      << dump.output;
  EXPECT_NE(dump.output.find("old.scn: warning: cell 1 of network Yard has 2 corner(s); a cell needs 3"),
            std::string::npos)
      << dump.output;

  qmtest::StartLogAndVfs();
  // Declared before the loader, which is handed its address, so that it is destroyed after it.
  LightSet lights;
  SceneLoader loader;
  loader.SetLightSet(&lights);
  ASSERT_TRUE(loader.LoadSceneFromMemory(old, "old.scn", std::nullopt)) << qmtest::LogText();
  const std::string log = qmtest::LogText();
  // The dump names each bad part, while the game's log gives one total per network. A total of 1
  // also shows that the intact points and the square are not counted.
  EXPECT_NE(log.find("WARNING Path network Yard: 1 points have a position that is not a number."), std::string::npos)
      << log;
  EXPECT_NE(log.find("WARNING Path network Yard: 1 cells have fewer than three corners and cannot be walked."),
            std::string::npos)
      << log;
}

TEST(SceneFilesTest, AFullDiskFailsTheCommandWithTheReason) {
  WriteFile("good.scene", Scene(""));
  WriteFile("Good.po",
            "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
            "msgctxt \"TXTA01\"\nmsgid \"Open it\"\nmsgstr \"\"\n");
  // The device opens normally and fails only when data is written, and with buffered output that
  // may show up as late as the flush or close, so the tool must notice errors there too. The
  // captured output goes to qmtool.txt on the ordinary disk and stays readable.
  for (const char* command : {"scene build good.scene /dev/full", "build Good.po /dev/full"}) {
    const qmtest::ToolRun run = RunQmtool(command);
    EXPECT_NE(run.status, 0) << command << "\n" << run.output;
    EXPECT_NE(run.output.find("cannot write /dev/full (No space left on device)"), std::string::npos)
        << command << "\n"
        << run.output;
  }
}

}  // namespace
