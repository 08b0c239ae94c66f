#include "core/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/core_test_support.h"

namespace {

TEST(Log, CallsBeforeCreationAndAfterReleaseWriteNothing) {
  ScratchDir dir;
  WriteLog(L"GAME", L"before %d", 1);
  WriteLogA("SYSTEM", "before %d", 1);
  EXPECT_FALSE(std::filesystem::exists("Game.log"));

  CreateLog(true, true);
  WriteLog(L"GAME", L"during");
  ReleaseLog();
  WriteLog(L"GAME", L"after");
  ShowError(L"after %ls", L"release");  // the box still shows; only the line is lost
  EXPECT_EQ(LogLines(), std::vector<std::string>({"[GAME]: during"}));
}

TEST(Log, DisabledLogCreatesNothing) {
  ScratchDir dir;
  CreateLog(false, true);
  EXPECT_EQ(GetLog(), nullptr);
  WriteLog(L"GAME", L"nothing");
  EXPECT_FALSE(std::filesystem::exists("Game.log"));
}

TEST(Log, LinesEndInCrLfAndEachRunStartsEmpty) {
  ScratchDir dir;
  CreateLog(true, true);
  WriteLog(L"VFS", L"Opening file: %ls", L"/x/Game.cfg");
  WriteLogA("COMMAND LINE", "%s", "*windowed");
  ReleaseLog();
  EXPECT_EQ(ReadBytes("Game.log"), "[VFS]: Opening file: /x/Game.cfg\r\n[COMMAND LINE]: *windowed\r\n");

  CreateLog(true, true);
  EXPECT_EQ(ReadBytes("Game.log"), "");
  WriteLog(L"GAME", L"second run");
  EXPECT_EQ(LogLines(), std::vector<std::string>({"[GAME]: second run"}));
}

// The file holds every line the moment it is logged (nothing waits in a buffer for the
// release), and stderr sees the lines only when QM_DEBUG_OUTPUT asks for them.
TEST(Log, LinesReachTheFileAtOnceAndStderrOnlyWhenAsked) {
  struct Case {
    const char* echo;  // QM_DEBUG_OUTPUT, or none
    bool echoed;
  };
  for (const Case& c : {Case{nullptr, false}, Case{"0", false}, Case{"", false}, Case{"1", true}}) {
    ScratchDir dir;
    if (c.echo) {
      setenv("QM_DEBUG_OUTPUT", c.echo, 1);
    } else {
      unsetenv("QM_DEBUG_OUTPUT");
    }
    testing::internal::CaptureStderr();
    CreateLog(true, true);
    WriteLog(L"GAME", L"first");
    EXPECT_EQ(ReadBytes("Game.log"), "[GAME]: first\r\n") << "written before the next line";
    WriteLogA("GAME", "second %d", 2);
    EXPECT_EQ(LogLines(), std::vector<std::string>({"[GAME]: first", "[GAME]: second 2"}));
    ReleaseLog();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("[GAME]: second 2\n") != std::string::npos, c.echoed)
        << "QM_DEBUG_OUTPUT=" << (c.echo ? c.echo : "(unset)") << ", stderr: " << err;
  }
  unsetenv("QM_DEBUG_OUTPUT");
}

TEST(Log, PathIsCurrentDirectoryWithForwardSlash) {
  ScratchDir dir;
  CreateLog(true, true);
  ASSERT_NE(GetLog(), nullptr);
  EXPECT_EQ(GetLog()->path(), dir.path().wstring() + L"/Game.log");
}

TEST(Log, FileLandsInADirectoryWithNonAsciiName) {
  ScratchDir dir;
  std::filesystem::path accented = dir.path() / "Caf\xc3\xa9 \xe9t\xe9";  // UTF-8 and Latin-1 bytes
  std::filesystem::create_directory(accented);
  std::filesystem::current_path(accented);
  CreateLog(true, true);
  WriteLog(L"GAME", L"here");
  ASSERT_TRUE(GetLog()->fileEnabled());
  EXPECT_EQ(ReadBytes(accented / "Game.log"), "[GAME]: here\r\n");
  std::filesystem::current_path(dir.path());
}

TEST(Log, LongMessagesAndLinesAreCut) {
  ScratchDir dir;
  CreateLog(true, true);
  // The whole line, break included, holds at most 2047 characters: 2046 before CR LF.
  std::wstring exact(2047, L'm');
  WriteLog(L"T", L"%ls", exact.c_str());
  std::wstring longer(5000, L'x');
  WriteLog(L"T", L"%ls", longer.c_str());
  std::string narrow(3000, 'n');
  WriteLogA("T", "%s", narrow.c_str());
  // The narrow message buffer holds 1023 characters, so the line stays whole.
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[T]: " + std::string(2041, 'm'));
  EXPECT_EQ(lines[1], "[T]: " + std::string(2041, 'x'));
  EXPECT_EQ(lines[2], "[T]: " + std::string(1023, 'n'));
}

TEST(Log, ShowErrorLogsItsTextAsData) {
  ScratchDir dir;
  CreateLog(true, true);
  ShowError(L"Disk %ls full %d", L"100%s%d", 3);
  ShowError(L"50%% off");
  EXPECT_EQ(LogLines(), std::vector<std::string>({"[ERROR]: Disk 100%s%d full 3", "[ERROR]: 50% off"}));
}

TEST(Log, WideAndNarrowArgumentsAndLatin1Text) {
  ScratchDir dir;
  CreateLog(true, true);
  WriteLog(L"FBS", L"Loading fbs file: %ls / %hs", L"Game.cfg", "narrow");
  WriteLog(L"TOKENIZER", L"ERROR: %ls", L"No se pueden procesar textos de tama\u00f1o 0");
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[FBS]: Loading fbs file: Game.cfg / narrow");
  EXPECT_EQ(lines[1],
            "[TOKENIZER]: ERROR: No se pueden procesar textos de tama\xf1o 0");  // 8-bit in the file
}

TEST(Log, NarrowGameTextAbove127IsWidenedByteForByte) {
  // The C library's wide printf refuses such bytes in the C locale; the line must still
  // read as written.
  ScratchDir dir;
  CreateLog(true, true);
  const char* path = "Gfx/Caf\xe9/Ni\xf1o.png";
  WriteLog(L"IMAGE", L"Loading image: %hs", path);
  WriteLog(L"IMAGE", L"[%5.3hs] %d %s %lc %c %ls %.2f %zu %x %%", "\xe9t\xe9!", -7, "s\xfc", L'w', 0xe9,
           L"wide", 2.5, std::size_t(42), 255u);
  WriteLog(L"IMAGE", L"%-*hs|%.*s|", 6, "\xe0z", 2, "\xe0zc");
  ShowError(L"Unable to load %hs", path);
  EXPECT_EQ(LogLines(), std::vector<std::string>({
                            "[IMAGE]: Loading image: Gfx/Caf\xe9/Ni\xf1o.png",
                            "[IMAGE]: [  \xe9t\xe9] -7 s\xfc w \xe9 wide 2.50 42 ff %",
                            "[IMAGE]: \xe0z    |\xe0z|",
                            "[ERROR]: Unable to load Gfx/Caf\xe9/Ni\xf1o.png",
                        }));
}

// A run that learns where its log goes only from its settings loses none of the lines
// it wrote before.
TEST(Log, PendingLogHoldsItsLinesUntilItsFileIsPlaced) {
  ScratchDir dir;
  CreatePendingLog();
  WriteLogTextA("COMMAND LINE", "*windowed");
  WriteLog(L"VFS", L"Opening file: %ls", L"Game.cfg");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing is written before the place is known";
  std::filesystem::create_directory("state");
  ASSERT_TRUE(PlaceLogFile("state/Game.log"));
  WriteLog(L"GAME", L"after");
  ReleaseLog();
  EXPECT_EQ(ReadBytes("state/Game.log"),
            "[COMMAND LINE]: *windowed\r\n[VFS]: Opening file: Game.cfg\r\n[GAME]: after\r\n");

  // A place that cannot be made leaves the run going without a file.
  CreatePendingLog();
  WriteLog(L"GAME", L"held");
  EXPECT_FALSE(PlaceLogFile("missing/Game.log"));
  EXPECT_FALSE(GetLog()->fileEnabled());
  WriteLog(L"GAME", L"still running");
  ReleaseLog();
  EXPECT_FALSE(std::filesystem::exists("missing"));
}

TEST(Log, UnwritableDirectoryKeepsTheRunGoing) {
  // Root ignores permission bits, so make the directory vanish instead: the file
  // cannot be created either way.
  ScratchDir dir;
  std::filesystem::create_directory("gone");
  std::filesystem::current_path("gone");
  std::filesystem::remove(dir.path() / "gone");
  CreateLog(true, true);
  ASSERT_NE(GetLog(), nullptr);
  EXPECT_FALSE(GetLog()->fileEnabled());
  WriteLog(L"GAME", L"still running");
  ShowError(L"still %ls", L"running");
  std::filesystem::current_path(dir.path());
  EXPECT_FALSE(std::filesystem::exists("Game.log"));
}

}  // namespace
