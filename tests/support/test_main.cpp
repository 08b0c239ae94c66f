// CTest runs every case of a test program as its own process, in parallel, in one
// shared working directory. Each process moves into a scratch directory of its own
// so files written by relative name ("Game.log", fixtures) never collide; the
// directory is removed when every case passed and kept for inspection otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path home = fs::current_path(ec);
  fs::path scratch = home / ("run." + std::to_string(getpid()));
  bool moved = !ec && fs::create_directories(scratch, ec) && !ec;
  if (moved) fs::current_path(scratch, ec);
  int status = RUN_ALL_TESTS();
  if (moved) {
    fs::current_path(home, ec);
    if (status == 0) fs::remove_all(scratch, ec);
  }
  return status;
}
