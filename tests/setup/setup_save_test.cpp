// Saving "Game.cfg": whole or not at all, whatever stops the write.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "game_files.h"
#include "support/write_failures.h"

namespace {

namespace fs = std::filesystem;

const std::string kOld = "[\r\n  .DRIVER 1\r\n  .PROJECT \"Projects/Demo.prj\"\r\n]\r\n";
const std::string kNew = "[\r\n" + std::string(400, ' ') + "  .DRIVER 0\r\n]\r\n";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Game.cfg.setup-", 0) == 0) found.push_back(name);
  }
  return found;
}

// A scratch folder under the system's temporary folder, which every user may reach:
// some cases run as another user.
class SetupSaveTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "setup_save_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    game_ = root_ / "game";
    fs::create_directory(game_);
    WriteFile(game_ / "Game.cfg", kOld);
  }
  void TearDown() override {
    qmtest::MakeFolderWritable(game_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path root_;
  fs::path game_;
};

// Runs ReplaceFileWhole in a child process as an ordinary user: the superuser writes
// into folders that are not writable, so under root (as in CI) the child becomes
// "nobody", who owns the file but not the folder. Returns the child's error text, or
// "saved" when the write succeeded.
std::string SaveAsOrdinaryUser(const fs::path& game, std::string* how) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  if (uid == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) return "no user nobody";
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    if (::chown((game / "Game.cfg").c_str(), uid, gid) != 0) return "chown failed";
    *how = "as nobody";
  } else {
    *how = "as this user";
  }
  qmtest::MakeFolderReadOnly(game);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    std::string result;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
      result = "could not drop to nobody";
    } else {
      std::string error;
      result = ReplaceFileWhole(game.string(), "Game.cfg", kNew, &error) ? "saved" : error;
    }
    (void)!::write(out[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string result;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) result.append(buffer, std::size_t(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  qmtest::MakeFolderWritable(game);
  return result;
}

TEST_F(SetupSaveTest, ReplacesTheFileAndKeepsItsPermissions) {
  fs::permissions(game_ / "Game.cfg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::string error;
  ASSERT_TRUE(ReplaceFileWhole(game_.string(), "Game.cfg", kNew, &error)) << error;
  EXPECT_EQ(ReadFile(game_ / "Game.cfg"), kNew);
  EXPECT_EQ(fs::status(game_ / "Game.cfg").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(Temporaries(game_).empty());
}

// Every way the write can fail leaves the old file whole, no temporary, and says why.
TEST_F(SetupSaveTest, FailedWritesKeepTheOldFileAndSayWhy) {
  {
    SCOPED_TRACE("the disk fills up");
    qmtest::FileSizeLimit limit(64);
    ASSERT_TRUE(limit.applied());
    std::string error;
    EXPECT_FALSE(ReplaceFileWhole(game_.string(), "Game.cfg", kNew, &error));
    EXPECT_EQ(error, "File too large");
  }
  EXPECT_EQ(ReadFile(game_ / "Game.cfg"), kOld);
  EXPECT_TRUE(Temporaries(game_).empty());

  {
    SCOPED_TRACE("a writable file in a folder that is not");
    std::string how;
    const std::string result = SaveAsOrdinaryUser(game_, &how);
    SCOPED_TRACE(how);
    EXPECT_EQ(result, "the folder is not writable (Permission denied)");
  }
  EXPECT_EQ(ReadFile(game_ / "Game.cfg"), kOld) << "never written in place";
  EXPECT_TRUE(Temporaries(game_).empty());

  {
    SCOPED_TRACE("a folder where the file should be");
    fs::create_directory(root_ / "other");
    fs::create_directory(root_ / "other" / "Game.cfg");
    std::string error;
    EXPECT_FALSE(ReplaceFileWhole((root_ / "other").string(), "Game.cfg", kNew, &error));
    EXPECT_EQ(error, "Is a directory");
    EXPECT_TRUE(Temporaries(root_ / "other").empty());
  }
}

// A writer killed at any moment leaves the old file or the new one, never a part; what
// it leaves behind is swept at the next start.
TEST_F(SetupSaveTest, KilledWhileSavingLeavesAWholeFile) {
  std::mt19937 random(12345);
  int swept = 0;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      for (int i = 0;; ++i) {
        ReplaceFileWhole(game_.string(), "Game.cfg", i % 2 ? kOld : kNew);
        if (i == 0) (void)!::write(ready[1], "x", 1);
      }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // A varying head start puts the kill at varying points of the save.
    volatile unsigned sink = 0;
    for (unsigned spin = random() % 2000000; spin > 0; --spin) sink = spin;
    (void)sink;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string text = ReadFile(game_ / "Game.cfg");
    EXPECT_TRUE(text == kOld || text == kNew) << "a part of " << text.size() << " bytes";
    swept += RemoveStaleTemporaries(game_.string(), "Game.cfg");
    EXPECT_TRUE(Temporaries(game_).empty());
  }
  RecordProperty("temporaries_swept", swept);
}

TEST_F(SetupSaveTest, SweepRemovesOnlyOurOwnIdleTemporaries) {
  for (const char* name : {"Game.cfg.setup-abc123", "Game.cfg.setup-held00", "Game.cfg.backup",
                           "Game.cfg.setup-toolong", "Other.cfg.setup-abc123"})
    WriteFile(game_ / name, "x");
  fs::create_directory(game_ / "Game.cfg.setup-folder");
  // A Setup still writing holds its temporary locked.
  const int held = ::open((game_ / "Game.cfg.setup-held00").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // flock() locks of two opens of one file exclude each other, within one process too.
  EXPECT_EQ(RemoveStaleTemporaries(game_.string(), "Game.cfg"), 1);
  ::close(held);
  EXPECT_FALSE(fs::exists(game_ / "Game.cfg.setup-abc123"));
  for (const char* kept : {"Game.cfg.setup-held00", "Game.cfg.backup", "Game.cfg.setup-toolong",
                           "Other.cfg.setup-abc123", "Game.cfg.setup-folder", "Game.cfg"})
    EXPECT_TRUE(fs::exists(game_ / kept)) << kept;
}

}  // namespace
