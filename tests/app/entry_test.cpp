// An exception that reaches the top of the runtime ends it with one ERROR line that
// says why, "Game.log" closed and status 1, instead of an abort.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <system_error>

#include "app/entry.h"
#include "core/log.h"

namespace {

// Passes callables to RunGuarded and checks how it ends. The exception cases run in a child
// process, where each starts the log through Started() and then throws; the parent judges the exit
// status and the log file left behind. A normal return is checked in the test's own process.
struct TopLevelCase {
  const char* name;
  int (*run)(int, char**);
  const char* line;
};

class TopLevelExceptionTest : public testing::TestWithParam<TopLevelCase> {};

TEST_P(TopLevelExceptionTest, EndsWithItsReasonInAClosedLogAndStatusOne) {
  // A log left by an earlier case could otherwise be read as this one's.
  std::remove("Game.log");
  // The child has to exit by itself, since a return from RunGuarded fails the check; the empty
  // pattern accepts any stderr output.
  EXPECT_EXIT(RunGuarded(GetParam().run, 0, nullptr), testing::ExitedWithCode(1), "");
  std::ifstream in("Game.log", std::ios::binary);
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_EQ(log.str(), std::string("[GAME]: started\r\n") + GetParam().line + "\r\n");
}

int Started() {
  CreateLog(true, true);
  WriteLog(L"GAME", L"started");
  return 0;
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, TopLevelExceptionTest,
    testing::Values(
        TopLevelCase{"OutOfMemory",
                     [](int, char**) -> int {
                       Started();
                       throw std::bad_alloc();
                     },
                     "[GAME]: ERROR Out of memory (std::bad_alloc): the game ends."},
        TopLevelCase{"ThreadNotStarted",
                     [](int, char**) -> int {
                       Started();
                       // what() joins the two parts as "thread: Resource temporarily unavailable",
                       // the text expected in brackets below.
                       throw std::system_error(
                           std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
                     },
                     "[GAME]: ERROR The system refused a request (thread: Resource temporarily unavailable): "
                     "the game ends."},
        TopLevelCase{"AnythingElse",
                     [](int, char**) -> int {
                       Started();
                       // An int is no std::exception, so there is no what() to quote.
                       throw 42;
                     },
                     "[GAME]: ERROR Unexpected failure (an unknown exception): the game ends."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TopLevel, ANormalRunKeepsItsStatus) {
  // 1 + 2 = 3 shows that argc arrives and differs from the failure status 1.
  EXPECT_EQ(RunGuarded([](int argc, char**) { return argc + 2; }, 1, nullptr), 3);
}

}  // namespace
