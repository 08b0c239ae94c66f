// qmtool bake on the demo's menu set: the pictures and depth files are the same bytes
// on every run (the software device draws them, whatever the machine and its timing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "qmtool_run.h"

namespace {

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(QmtoolBake, TwoBakesGiveTheSameBytes) {
  const std::string source = std::string(QM_SOURCE_DIR) + "/demo/gfx/Menu.scene";
  for (const char* out : {"first", "second"}) {
    const qmtest::ToolRun run = qmtest::RunQmtool("bake " + source + " " + out);
    ASSERT_EQ(run.status, 0) << run.output;
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator("first")) {
    const std::filesystem::path name = entry.path().filename();
    const std::string a = Bytes(entry.path()), b = Bytes(std::filesystem::path("second") / name);
    EXPECT_FALSE(a.empty()) << name;
    EXPECT_TRUE(a == b) << name << " differs between the two bakes";
    ++files;
  }
  EXPECT_GE(files, 6) << "a picture and a depth file per camera";
}

// A misspelled set is named with the camera and the source line that name it; a bake
// needs no desktop session, so nothing else is printed.
TEST(QmtoolBake, AMissingSetNamesItsCameraAndLine) {
  qmtest::WriteFile("room.scene", "format = scene\nproject = Test\n[camera]\nname = Main\nposition = 0 100 -200\n"
                                  "render = Scenes/Room.png\ndepth = Scenes/Room.zbf\nset = rooom.obj\n");
  const std::string command = "env -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER " + std::string(QMTOOL_PATH);
  const int status = std::system((command + " bake room.scene out > bake.txt 2>&1").c_str());
  EXPECT_NE(status, 0);
  const std::string output = Bytes("bake.txt");
  EXPECT_EQ(output, "room.scene:8: the set of camera Main: rooom.obj:0: cannot open (no such file)\n");
}

}  // namespace
