/*
 * Checks how a per-user folder path is chosen from the environment and how such a folder is made.
 * A table drives the path checks: each case sets or clears one XDG variable and HOME through
 * ScopedEnv, then compares the returned string. The variables belong to the whole process, so the
 * guards must live until UserFolder has answered and then restore them for the next test. The
 * folder checks work in a scratch directory under /tmp.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Sets or clears the variables for one test and puts them back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because setenv may invalidate the pointer from getenv. had_ tells a
    // variable that was unset from one that was empty.
    if (const char* old = std::getenv(name)) had_ = true, old_ = old;
    // Null clears the variable, while an empty string sets it to empty; the table has cases for
    // both.
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

struct FolderCase {
  const char* name;
  platform::UserFolderKind kind;
  const char* xdg;   // the kind's XDG variable, null when unset
  const char* home;  // HOME, null when unset
  const char* project;
  const char* expected;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
  *os << c.name;
}

const char* VariableOf(platform::UserFolderKind kind) {
  switch (kind) {
    case platform::UserFolderKind::Config:
      return "XDG_CONFIG_HOME";
    case platform::UserFolderKind::Data:
      return "XDG_DATA_HOME";
    case platform::UserFolderKind::State:
      return "XDG_STATE_HOME";
  }
  return "";
}

class UserFolders : public testing::TestWithParam<FolderCase> {};

TEST_P(UserFolders, FollowTheBaseDirectoryRules) {
  const FolderCase& c = GetParam();
  ScopedEnv xdg(VariableOf(c.kind), c.xdg);
  ScopedEnv home("HOME", c.home);
  EXPECT_EQ(platform::UserFolder(c.kind, c.project), c.expected);
}

using K = platform::UserFolderKind;
// Expected project names follow from slashes turned into underscores and leading dots removed:
// "../../etc" becomes ".._.._etc", then "_.._etc". For ".." nothing is left, and "game" stands in.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserFolders,
    testing::Values(
        FolderCase{"ConfigFromTheVariable", K::Config, "/x/cfg", "/home/p", "", "/x/cfg/quenmoor/"},
        FolderCase{"ConfigFromHome", K::Config, nullptr, "/home/p", "", "/home/p/.config/quenmoor/"},
        FolderCase{"DataFromHome", K::Data, nullptr, "/home/p", "Demo",
                   "/home/p/.local/share/quenmoor/Demo/"},
        FolderCase{"StateFromTheVariable", K::State, "/s/", "/home/p", "Demo", "/s/quenmoor/Demo/"},
        FolderCase{"ARelativeVariableIsIgnored", K::State, "rel", "/home/p", "",
                   "/home/p/.local/state/quenmoor/"},
        FolderCase{"AnEmptyVariableIsIgnored", K::Data, "", "/home/p", "", "/home/p/.local/share/quenmoor/"},
        FolderCase{"NoBaseAtAll", K::Data, nullptr, nullptr, "Demo", ""},
        FolderCase{"AProjectCannotClimbOut", K::Data, "/d", nullptr, "../../etc", "/d/quenmoor/_.._etc/"},
        FolderCase{"AProjectCannotNameAFolderTree", K::Data, "/d", nullptr, "a/b", "/d/quenmoor/a_b/"},
        FolderCase{"AProjectOfDotsOnlyIsRenamed", K::Data, "/d", nullptr, "..", "/d/quenmoor/game/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MakeUserFolder, CreatesMissingParentsPrivatelyAndAcceptsAnExistingOne) {
  // An array and not a pointer to a literal, since mkdtemp writes the chosen name over the X
  // characters.
  char scratch[] = "/tmp/qm_user_folders_XXXXXX";
  ASSERT_NE(mkdtemp(scratch), nullptr);
  const std::string path = std::string(scratch) + "/a/b/c/";
  std::string error;
  ASSERT_TRUE(platform::MakeUserFolder(path, &error)) << error;
  EXPECT_TRUE(platform::MakeUserFolder(path, &error)) << error;
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits; 0700 leaves access to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A file where a folder should be is reported, not taken for the folder.
  const std::string file = std::string(scratch) + "/file";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_FALSE(platform::MakeUserFolder(file + "/sub/", &error));
  EXPECT_NE(error.find("file"), std::string::npos) << error;
  std::filesystem::remove_all(scratch);
}

}  // namespace
