// Every writer of a game file on a full disk and in a read-only folder: the save fails
// with its own message and an existing file keeps its content.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/preferences.h"
#include "core/settings_file.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "support/test_directory.h"
#include "support/write_failures.h"
#include "world/project.h"

namespace {

// One row per writer, and both tests below walk the whole table, so a new writer is covered in
// both by adding its row.
struct SaveCase {
  // Also the name of the writer's old file inside "Locked/", so each must be unique and hold no
  // slash.
  const char* what;
  std::function<bool(const std::string& path)> save;
  const char* message;  // the log line that begins the saver's own report
};

// Each lambda builds a fresh saver per call, so no row depends on what an earlier one left in
// memory.
const SaveCase kSaves[] = {
    {"animation database", [](const std::string& p) { return AnimationDatabase().Save(p); },
     "[BDD_ANIMS]: ERROR: Cannot create animations data base file."},
    {"entity database", [](const std::string& p) { return EntityManager().Save(p); },
     "[ENTITY_MANAGER]: ERROR: Cannot create entity file."},
    {"script database", [](const std::string& p) { return ScriptDatabase().SaveDatabase(p); },
     "[SCRIPT_MANAGER]: ERROR Unable to open file."},
    {"project", [](const std::string& p) { return Project().Save(p); },
     "[GAME]: ERROR Unable to create the project file: "},
    {"preferences", [](const std::string& p) { return Preferences().Save(p); },
     "[PREFERENCES]: ERROR Unable to write the preferences file: "},
    {"player's settings",
     [](const std::string& p) {
       SettingsFile file;
       file.SetFloat(".VOLUME", 0.5f);
       return file.Save(p);
     },
     "[SETTINGS]: ERROR Unable to write the settings file: "},
};

class Saves : public testing::Test {
 protected:
  // Saving is a tool's work: it writes where its user says.
  void SetUp() override { qmtest::StartLogAndVfs(VfsNames::Any); }
  // The VFS reports its write errors through the log, so the log is released last.
  void TearDown() override {
    ReleaseVfs();
    ReleaseLog();
  }
  qmtest::TestDirectory dir;
};

TEST_F(Saves, AFullDiskFailsWithTheSaversMessage) {
  for (const SaveCase& c : kSaves) {
    // The "[VFS]" line is the same for every writer. Without clearing, the first writer's line
    // would satisfy the check for all the others.
    qmtest::ClearLogText();
    EXPECT_FALSE(c.save(qmtest::kFullDevice)) << c.what << " reported success on a full disk";
    const std::string log = qmtest::LogText();
    // /dev/full opens like a normal file and refuses the bytes, so this exercises a failure after
    // the open.
    EXPECT_NE(log.find("[VFS]: Error writing file: /dev/full (No space left on device)"), std::string::npos)
        << c.what << ":\n"
        << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ":\n" << log;
  }
}

TEST_F(Saves, AReadOnlyFolderKeepsTheOldFile) {
  std::filesystem::create_directories("Locked");
  // The old files must exist before the folder is locked, since nothing can be created in it
  // afterwards.
  for (const SaveCase& c : kSaves) qmtest::WriteBytes(std::string("Locked/") + c.what, {});
  if (!qmtest::MakeFolderReadOnly("Locked")) {
    GTEST_SKIP() << "running as the superuser, who writes into read-only folders anyway";
  }
  for (const SaveCase& c : kSaves) {
    qmtest::ClearLogText();
    EXPECT_FALSE(c.save(std::string("Locked/") + c.what)) << c.what;
    EXPECT_NE(qmtest::LogText().find(c.message), std::string::npos) << c.what << ":\n" << qmtest::LogText();
    // The old files were made with no bytes, so anything a saver wrote shows as a size above 0. A
    // deleted file fails too, because file_size throws.
    EXPECT_EQ(std::filesystem::file_size(std::string("Locked/") + c.what), 0u)
        << c.what << " changed the old file";
  }
  // The checks in the loop are EXPECTs, which do not return, so the folder is opened again even
  // after a failed one.
  qmtest::MakeFolderWritable("Locked");
}

}  // namespace
