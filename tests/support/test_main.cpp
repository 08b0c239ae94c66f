// CTest runs every case of a test program as its own process, in parallel, in one
// shared working directory. Each process moves into a scratch directory of its own
// so files written by relative name ("Game.log", fixtures) never collide; the
// directory is removed when every case passed and kept for inspection otherwise.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

namespace {

// Headless by default; a variable already set by the caller wins. Then the variables
// the test program was built with (qm_test's ENV), one NAME=value a line.
void SetTestEnvironment() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Frames back to back, as fast as the machine draws; a test of pacing sets it again.
  setenv("QM_FRAME_PACING", "0", 0);
  std::istringstream lines(QM_TEST_ENV);
  for (std::string line; std::getline(lines, line);) {
    auto eq = line.find('=');
    if (eq != std::string::npos) setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  SetTestEnvironment();
  testing::InitGoogleTest(&argc, argv);
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path home = fs::current_path(ec);
  fs::path scratch = home / ("run." + std::to_string(getpid()));
  bool moved = !ec && fs::create_directories(scratch, ec) && !ec;
  if (moved) fs::current_path(scratch, ec);
  // Saved games and the player's settings stay in the scratch folder, never the real
  // player's (a test that means another folder sets its own).
  if (moved) setenv("XDG_DATA_HOME", (scratch / "player-data").c_str(), 1);
  int status = RUN_ALL_TESTS();
  if (moved) {
    fs::current_path(home, ec);
    if (status == 0) fs::remove_all(scratch, ec);
  }
  return status;
}
