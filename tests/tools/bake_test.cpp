// qmtool bake on the demo's menu set: the pictures and depth files are the same bytes
// on every run (the software device draws them, whatever the machine and its timing).
#include <gtest/gtest.h>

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

}  // namespace
