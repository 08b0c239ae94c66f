/*
 * Tests the layer that finds game files below a base directory, and the path helpers that go with
 * it. A name is joined to the base, refused if it leads out of the folder, matched to the disk
 * without regard to letter case or kind of slash, and then opened, read, written or deleted, with
 * openings, failures and refusals logged. A default Vfs takes the current directory as its base
 * when it is constructed, so ScratchDir has to come first in each test that uses one. A failed
 * write must leave the old file as it was.
 */
#include "core/vfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/core_test_support.h"
#include "support/write_failures.h"

namespace {

TEST(Vfs, BaseDirectoryIsTheCurrentOneWithTrailingSlash) {
  ScratchDir dir;
  Vfs vfs;
  EXPECT_EQ(vfs.baseDir(), dir.base());
  EXPECT_EQ(Vfs("/some/where").baseDir(), "/some/where/");
  EXPECT_EQ(Vfs("/some/where/").baseDir(), "/some/where/");
}

struct ResolveCase {
  const char* name;
  const char* resolved;
};

TEST(Vfs, ResolveKeepsAbsoluteNamesAndPrefixesRelativeOnes) {
  // Resolve only joins text: the backslash in "Scenes\Hall.scn" stays, and it is DiskPath that
  // turns it into a slash.
  Vfs vfs("/games/Quest/");
  const ResolveCase cases[] = {
      {"C:\\Data\\x.scn", "C:\\Data\\x.scn"},
      {"d:relative", "d:relative"},
      {"\\\\server\\share\\x", "\\\\server\\share\\x"},
      {"\\root.txt", "\\root.txt"},
      {"/etc/hosts", "/etc/hosts"},
      {"a", "a"},  // one character counts as absolute
      {"", ""},
      {"Scenes/Hall.scn", "/games/Quest/Scenes/Hall.scn"},
      {"Scenes\\Hall.scn", "/games/Quest/Scenes\\Hall.scn"},
      {"1:x", "/games/Quest/1:x"},  // a digit is no drive letter
  };
  for (const ResolveCase& c : cases) EXPECT_EQ(vfs.Resolve(c.name), c.resolved) << c.name;
}

TEST(Vfs, RelativeNameRepeatingTheBaseIsNotDoubled) {
  Vfs vfs("game\\Data/");
  // The base is recognised with either slash and in any letter case. What follows it is then put
  // behind the base in the base's own spelling.
  EXPECT_EQ(vfs.Resolve("GAME/data\\Scenes/Hall.scn"), "game\\Data/Scenes/Hall.scn");
  // The first nine characters match the base, but the next one is "f" and not a separator, so this
  // is another name and gets the base in front.
  EXPECT_EQ(vfs.Resolve("game/Datafile"), "game\\Data/game/Datafile");  // not at a separator
}

TEST(Vfs, MakeRelative) {
  Vfs vfs("/Games/Quest/");
  std::string path = "\\games\\QUEST\\Models/Hero.qmm";
  // The path is changed in place, and only on success: the base goes and the rest keeps its own
  // slashes.
  EXPECT_TRUE(vfs.MakeRelative(path));
  EXPECT_EQ(path, "Models/Hero.qmm");

  std::string other = "/Games/Other/x";
  EXPECT_FALSE(vfs.MakeRelative(other));
  EXPECT_EQ(other, "/Games/Other/x");
  // Shorter than the base, so the comparison must end with the path and not run past it.
  std::string shorter = "/Games/Que";
  EXPECT_FALSE(vfs.MakeRelative(shorter));

  std::string longRest = "/Games/Quest/" + std::string(400, 'r');
  EXPECT_TRUE(vfs.MakeRelative(longRest));
  EXPECT_EQ(longRest.size(), 255u);  // the rest is kept up to 255 characters
}

TEST(Vfs, RelativeNamesUseTheStartDirectoryAfterChdir) {
  ScratchDir dir;
  dir.WriteFile("Scenes/Hall.scn", "hall");
  Vfs vfs;
  // The Vfs already holds its base, so moving the process elsewhere must not change where relative
  // names lead.
  std::filesystem::create_directory("elsewhere");
  std::filesystem::current_path("elsewhere");
  std::FILE* f = vfs.Open("Scenes/Hall.scn", "rb");
  ASSERT_NE(f, nullptr);
  // Zeroed and larger than the four bytes read, so the text is terminated for the string
  // comparison below.
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 4u);
  vfs.Close(f);
  EXPECT_STREQ(buf, "hall");
  // The current directory belongs to the whole process and would otherwise stay changed for what
  // runs next.
  std::filesystem::current_path(dir.path());
}

TEST(Vfs, MatchesDiskNamesIgnoringCase) {
  ScratchDir dir;
  dir.WriteFile("Scenes/Hall.scn", "hall");
  dir.WriteFile("Gfx/Menu/Title.png", "png");
  Vfs vfs;
  // Each component is matched on its own and takes the spelling on the disk, folders included.
  EXPECT_EQ(vfs.DiskPath("SCENES\\hall.SCN"), dir.base() + "Scenes/Hall.scn");
  EXPECT_EQ(vfs.DiskPath("gfx\\MENU\\title.png"), dir.base() + "Gfx/Menu/Title.png");
  EXPECT_TRUE(vfs.Exists("scenes/HALL.scn"));
  EXPECT_FALSE(vfs.Exists("scenes/Kitchen.scn"));
  // A path that only partly exists keeps the rest as written, so new files can be made.
  EXPECT_EQ(vfs.DiskPath("scenes\\New\\a.txt"), dir.base() + "Scenes/New/a.txt");

  // The folder is matched to "Scenes" while the new file keeps the name it was asked for. Without
  // the match the opening would fail, as there is no folder "SCENES".
  std::FILE* f = vfs.Open("SCENES\\new.txt", "wb");
  ASSERT_NE(f, nullptr);
  vfs.Close(f);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "Scenes" / "new.txt"));
}

TEST(Vfs, CaseMatchingIsDeterministicAndSeesNewFiles) {
  ScratchDir dir;
  // Both files can exist side by side only on a file system that tells letter case apart.
  dir.WriteFile("data.txt", "lower");
  dir.WriteFile("DATA.TXT", "upper");
  Vfs vfs;
  // Several entries match: the first in byte order wins, whatever the file system's order.
  EXPECT_EQ(vfs.DiskPath("Data.txt"), dir.base() + "DATA.TXT");
  // The listing is cached; an entry that appears later is still found.
  dir.WriteFile("Late.bin", "late");
  EXPECT_EQ(vfs.DiskPath("LATE.BIN"), dir.base() + "Late.bin");
}

TEST(Vfs, EveryOpenLogsOneLine) {
  ScratchDir dir;
  CreateLog(true, true);
  dir.WriteFile("Present.txt", "x");
  Vfs vfs;
  std::FILE* f = vfs.Open("present.txt", "rb");
  vfs.Close(f);
  EXPECT_EQ(vfs.Open("Absent.txt", "rb"), nullptr);
  EXPECT_TRUE(vfs.Exists("Present.txt"));  // silent
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  // The line shows the name as asked for behind the base, "present.txt", and not the disk's
  // "Present.txt".
  EXPECT_EQ(lines[0], "[VFS]: Opening file: " + dir.base() + "present.txt");
  EXPECT_EQ(lines[1], "[VFS]: Error opening file: " + dir.base() + "Absent.txt");
}

TEST(Vfs, DirectoriesDoNotOpenAsFiles) {
  ScratchDir dir;
  CreateLog(true, true);
  dir.WriteFile("Scenes/Hall.scn", "x");
  Vfs vfs;
  // On Linux fopen opens a directory for reading without an error and only the read fails, so the
  // VFS has to check for one itself.
  EXPECT_EQ(vfs.Open("scenes", "rb"), nullptr);
  EXPECT_FALSE(vfs.Exists("Scenes"));
  std::vector<unsigned char> out;
  EXPECT_FALSE(vfs.ReadAll("Scenes", &out));
  // One line from Open and one from ReadAll; Exists logs nothing for a name inside the folder.
  EXPECT_EQ(CountLinesStartingWith("[VFS]: Error opening file: "), 2);
}

TEST(Vfs, OpenWNarrowsTheNameAndLogsItAsGiven) {
  ScratchDir dir;
  CreateLog(true, true);
  dir.WriteFile("Wide.txt", "w");
  Vfs vfs;
  std::FILE* f = vfs.OpenW(L"wide.TXT", "rb");
  ASSERT_NE(f, nullptr);
  vfs.Close(f);
  // Unlike Open, the wide form logs the name without the base in front.
  EXPECT_EQ(LogLines(), std::vector<std::string>({"[VFS]: Opening file: wide.TXT"}));
}

TEST(Vfs, ExistsAndDelete) {
  ScratchDir dir;
  dir.WriteFile("Saves/Slot1.sav", "s");
  Vfs vfs;
  EXPECT_FALSE(vfs.Delete("Saves"));  // directories are not files
  EXPECT_FALSE(vfs.Delete("Saves/none.sav"));
  EXPECT_TRUE(vfs.Delete("saves\\slot1.SAV"));
  EXPECT_FALSE(vfs.Exists("Saves/Slot1.sav"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "Saves"));
}

TEST(Vfs, ReadAllReadsTheWholeFile) {
  ScratchDir dir;
  std::string bytes(100000, '\0');
  // The values repeat every 256 bytes and take in each byte value, so a reader that stopped at a
  // zero or changed line ends would be noticed.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  dir.WriteFile("blob.bin", bytes);
  dir.WriteFile("empty.bin", "");
  Vfs vfs;
  std::vector<unsigned char> out;
  ASSERT_TRUE(vfs.ReadAll("BLOB.bin", &out));
  EXPECT_EQ(std::string(out.begin(), out.end()), bytes);
  // out still holds the 100000 bytes of the read before, so an empty file has to clear it.
  ASSERT_TRUE(vfs.ReadAll("empty.bin", &out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(vfs.ReadAll("none.bin", &out));
}

// A game folder with a file inside, one beside it and a link to a shared folder, as
// distributions build them.
class VfsGameFolder : public ::testing::Test {
 protected:
  // The base used by the tests is Game, one level below the scratch directory, so Secret.txt and
  // Shared lie outside it. The two files named Top.txt differ in content, which shows which of
  // them a name has reached.
  void SetUp() override {
    CreateLog(true, true);
    dir.WriteFile("Game/Gfx/Inside.png", "inside");
    dir.WriteFile("Game/Top.txt", "top");
    dir.WriteFile("Secret.txt", "secret");
    dir.WriteFile("Shared/Tex.png", "shared");
    dir.WriteFile("Shared/Top.txt", "shared top");
    std::filesystem::create_directory_symlink(dir.path() / "Shared", dir.path() / "Game/Linked");
  }
  // A failed read gives a marker text, so it cannot be taken for an empty file.
  std::string Read(Vfs& vfs, const std::string& name) {
    std::vector<unsigned char> out;
    return vfs.ReadAll(name, &out) ? std::string(out.begin(), out.end()) : "<refused or missing>";
  }
  ScratchDir dir;
};

TEST_F(VfsGameFolder, NamesThatLeaveTheFolderAreRefusedBeforeAnyOpen) {
  Vfs vfs(dir.base() + "Game/");
  const std::string outside = dir.base() + "Secret.txt";
  // The third name goes down into Gfx, back up to Game and then one level further, which is where
  // it leaves the folder. The check has to follow the whole name and not just look at its start.
  const std::string refused[] = {
      outside,                    // absolute
      "../Secret.txt",            // climbs out
      "Gfx\\..\\..\\Secret.txt",  // climbs out further in, with backslashes
      "Linked/../../Secret.txt",  // ".." after a link counts by name, not where it led
      "C:\\Secret.txt",
      "\\\\server\\share\\Secret.txt",
  };
  for (const std::string& name : refused) {
    // A new log for each name, so that the lines compared below belong to this name alone.
    ReleaseLog();
    CreateLog(true, true);
    EXPECT_EQ(Read(vfs, name), "<refused or missing>") << name;
    EXPECT_EQ(vfs.Open(name, "rb"), nullptr) << name;
    EXPECT_FALSE(vfs.Exists(name)) << name;
    EXPECT_FALSE(vfs.WriteAll(name, std::span<const std::uint8_t>())) << name;
    EXPECT_FALSE(vfs.Delete(name)) << name;
    const std::string line = "[VFS]: ERROR File outside the game folder refused: " + name;
    // Read, Open, Exists, WriteAll and Delete each log one refusal. That includes Exists, which is
    // otherwise silent.
    EXPECT_EQ(LogLines(), std::vector<std::string>(5, line)) << "one refusal per call and no open";
  }
  // The file outside is still there with its content, so neither the write nor the delete reached
  // it.
  EXPECT_EQ(ReadBytes(outside), "secret");
}

TEST_F(VfsGameFolder, DotDotInsideAndLinksAreFollowed) {
  Vfs vfs(dir.base() + "Game/");
  EXPECT_EQ(Read(vfs, "Gfx/../Gfx/./Inside.png"), "inside");
  EXPECT_EQ(Read(vfs, "gfx\\..\\TOP.txt"), "top");
  EXPECT_EQ(Read(vfs, "Linked/Tex.png"), "shared") << "a link inside the folder leads where it points";
  // An absolute name is not refused for being absolute: what counts is whether it lies inside the
  // base.
  EXPECT_EQ(Read(vfs, dir.base() + "Game/Top.txt"), "top") << "the folder's own path written out";
  // Folded by name: the ".." goes back to the game folder, not the link's parent.
  EXPECT_EQ(Read(vfs, "Linked/../Top.txt"), "top");
  EXPECT_EQ(CountLinesStartingWith("[VFS]: ERROR"), 0);
}

TEST_F(VfsGameFolder, ThePlayersNamesAndAToolsAreTakenAsGiven) {
  const std::string outside = dir.base() + "Secret.txt";
  Vfs game(dir.base() + "Game/");
  // The permission is for this one spelling. The relative name below leads to the same file and is
  // still refused.
  game.AllowPlayerName(outside);
  EXPECT_EQ(Read(game, outside), "secret");
  EXPECT_EQ(Read(game, "../Secret.txt"), "<refused or missing>") << "only the very name the player gave";
  // VfsNames::Any turns the folder check off for this Vfs, while relative names still start from
  // its base.
  Vfs tool(dir.base() + "Game/", VfsNames::Any);
  EXPECT_EQ(Read(tool, "../Secret.txt"), "secret");
}

TEST(Vfs, ModuleLogsInitAndShutDown) {
  ScratchDir dir;
  CreateLog(true, true);
  ASSERT_TRUE(CreateVfs());
  Vfs* first = GetVfs();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->baseDir(), dir.base());
  ASSERT_TRUE(CreateVfs());
  // The pointer stays valid across a second CreateVfs, so holders of the first one need not fetch
  // it again.
  EXPECT_EQ(GetVfs(), first);  // a second creation changes nothing
  ReleaseVfs();
  EXPECT_EQ(GetVfs(), nullptr);
  // Both creations log their Init line, although only the first makes an object; the single
  // release logs the one ShutDown.
  EXPECT_EQ(CountLinesStartingWith("[VFS]: Init"), 2);
  EXPECT_EQ(CountLinesStartingWith("[VFS]: ShutDown"), 1);
}

// The span does not own the bytes. A temporary string lives until the end of the full expression,
// so Bytes("new") may stand in a call's arguments but must not be kept in a variable.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// What the folder holds besides the given names: a save must leave no temporary behind.
std::vector<std::string> Leftovers(const std::filesystem::path& dir, std::vector<std::string> expected) {
  std::vector<std::string> extra;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    // Game.log is the log that CreateLog puts into the scratch directory, and is no leftover of a
    // save.
    if (name != "Game.log" && std::find(expected.begin(), expected.end(), name) == expected.end()) {
      extra.push_back(name);
    }
  }
  return extra;
}

TEST(VfsWriteAll, WritesNewFilesAndReplacesOldOnesWhole) {
  ScratchDir dir;
  CreateLog(true, true);
  dir.WriteFile("Saves/Old.sav", std::string(5000, 'o'));
  // A mode that new files do not usually get, so the check below shows that the old file's
  // permissions are carried over.
  std::filesystem::permissions(dir.path() / "Saves/Old.sav", std::filesystem::perms(0640));
  dir.WriteFile("target.sav", "linked");
  // The link's target is relative to the folder the link is in, so it leads to target.sav in the
  // scratch directory. Replacing the link itself would leave that file with its old content.
  std::filesystem::create_symlink("../target.sav", dir.path() / "Saves/Link.sav");
  Vfs vfs;

  // The game's names: backslashes and any letter case, the file's own name kept.
  ASSERT_TRUE(vfs.WriteAll("SAVES\\New.sav", Bytes("new")));
  EXPECT_EQ(ReadBytes(dir.path() / "Saves/New.sav"), "new");
  ASSERT_TRUE(vfs.WriteAll("saves/old.SAV", Bytes("short")));
  EXPECT_EQ(ReadBytes(dir.path() / "Saves/Old.sav"), "short") << "the old, longer content is gone";
  EXPECT_EQ(std::filesystem::status(dir.path() / "Saves/Old.sav").permissions(),
            std::filesystem::perms(0640));
  ASSERT_TRUE(vfs.WriteAll("Saves/Link.sav", Bytes("through")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "Saves/Link.sav")) << "the link stays a link";
  EXPECT_EQ(ReadBytes(dir.path() / "target.sav"), "through");
  // Writing no bytes must still create the file.
  ASSERT_TRUE(vfs.WriteAll("Saves/Empty.sav", {}));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "Saves/Empty.sav"));
  // Read back through the same VFS: its listing knows the new files.
  std::vector<unsigned char> out;
  EXPECT_TRUE(vfs.ReadAll("saves/new.sav", &out));

  EXPECT_EQ(Leftovers(dir.path() / "Saves", {"New.sav", "Old.sav", "Link.sav", "Empty.sav"}),
            std::vector<std::string>{});
  EXPECT_EQ(CountLinesStartingWith("[VFS]: Opening file: " + dir.base() + "SAVES\\New.sav"), 1);
}

TEST(VfsWriteAll, AFullDiskIsAFailureWithItsReason) {
  ScratchDir dir;
  CreateLog(true, true);
  // The device lies outside any game folder, so the Vfs has to take names as given.
  Vfs vfs({}, VfsNames::Any);
  // Small enough to sit in the stream's buffer: the failure shows only at the close.
  EXPECT_FALSE(vfs.WriteAll(qmtest::kFullDevice, Bytes("a few bytes")));
  // One MiB is more than the stream's buffer holds, so here the failure shows during the write.
  // Both ways must log the same line.
  EXPECT_FALSE(vfs.WriteAll(qmtest::kFullDevice, Bytes(std::string(1 << 20, 'x'))));
  EXPECT_EQ(CountLinesStartingWith("[VFS]: Error writing file: /dev/full (No space left on device)"), 2);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full")) << "the device was written, not replaced";
}

TEST(VfsWriteAll, AFailedWriteLeavesTheOldFileAsItWas) {
  ScratchDir dir;
  CreateLog(true, true);
  const std::string old(100, 'o');
  dir.WriteFile("Game.sav", old);
  Vfs vfs;
  {
    // Past the limit the write fails half way, as on a disk that fills up.
    qmtest::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.applied());
    EXPECT_FALSE(vfs.WriteAll("Game.sav", Bytes(std::string(1 << 20, 'n'))));
  }
  EXPECT_EQ(ReadBytes(dir.path() / "Game.sav"), old);
  EXPECT_EQ(Leftovers(dir.path(), {"Game.sav"}), std::vector<std::string>{});
  EXPECT_EQ(CountLinesStartingWith("[VFS]: Error writing file: " + dir.base() + "Game.sav (File too large)"),
            1);

  // Neither a folder nor a missing folder is a file to write.
  EXPECT_FALSE(vfs.WriteAll(".", Bytes("x")));
  // A missing folder is not created by a write. The failure comes at the opening, so it is logged
  // as an opening error with its reason.
  EXPECT_FALSE(vfs.WriteAll("Missing/Game.sav", Bytes("x")));
  EXPECT_EQ(
      CountLinesStartingWith("[VFS]: Error opening file: " + dir.base() + "Missing/Game.sav (No such file"),
      1);
}

TEST(VfsWriteAll, AReadOnlyFolderOrFileIsRefusedAndKept) {
  ScratchDir dir;
  CreateLog(true, true);
  dir.WriteFile("Locked/Game.sav", "old");
  dir.WriteFile("Kept.sav", "kept");
  std::filesystem::permissions(dir.path() / "Kept.sav", std::filesystem::perms(0444));
  // Permissions do not hold back the superuser, so the refusals below could not be seen and the
  // test is skipped.
  if (!qmtest::MakeFolderReadOnly(dir.path() / "Locked")) {
    GTEST_SKIP() << "running as the superuser, who writes into read-only folders and files anyway";
  }
  Vfs vfs;
  // Here it is the folder that forbids the write, for a file that exists as well as for a new one.
  EXPECT_FALSE(vfs.WriteAll("Locked/Game.sav", Bytes("new")));
  EXPECT_FALSE(vfs.WriteAll("Locked/Other.sav", Bytes("new")));
  // A rename over a read-only file succeeds on POSIX if the folder is writable, so a save that
  // replaces files has to look at the file's own permission too.
  EXPECT_FALSE(vfs.WriteAll("Kept.sav", Bytes("new"))) << "a read-only file is not replaced";
  // Nothing can be removed from a folder while it is read-only, so it is unlocked once the writes
  // are done.
  qmtest::MakeFolderWritable(dir.path() / "Locked");
  EXPECT_EQ(ReadBytes(dir.path() / "Locked/Game.sav"), "old");
  EXPECT_EQ(ReadBytes(dir.path() / "Kept.sav"), "kept");
  EXPECT_EQ(Leftovers(dir.path() / "Locked", {"Game.sav"}), std::vector<std::string>{});
  EXPECT_EQ(CountLinesStartingWith("[VFS]: Error opening file: " + dir.base() +
                                   "Locked/Game.sav (Permission denied)"),
            1);
}

struct PathCase {
  const char* path;
  const char* title;
  const char* directory;
  const char* fileName;
  const char* extension;
};

TEST(PathHelpers, SplitPaths) {
  // The title ends at the first dot of the last component and the extension starts after its last
  // dot: "Model.lod.qmm" gives "Model" and "qmm". The directory keeps its final separator, so
  // directory and file name joined give the path again.
  const PathCase cases[] = {
      {"Projects\\Demo.prj", "Demo", "Projects\\", "Demo.prj", "prj"},
      {"Data/Model.lod.qmm", "Model", "Data/", "Model.lod.qmm", "qmm"},
      {"a.b/c", "c", "a.b/", "c", ""},
      {"plain", "plain", "", "plain", ""},
      {"dir\\sub/file.txt", "file", "dir\\sub/", "file.txt", "txt"},
      {"trailing/", "", "trailing/", "", ""},
      {".hidden", "", "", ".hidden", "hidden"},
      {"", "", "", "", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(GetFileTitle(std::string(c.path)), c.title) << c.path;
    EXPECT_EQ(GetDirectory(std::string(c.path)), c.directory) << c.path;
    EXPECT_EQ(GetFileName(std::string(c.path)), c.fileName) << c.path;
    EXPECT_EQ(GetExtension(std::string(c.path)), c.extension) << c.path;
    // The same splits through the forms that write into a caller's buffer, which must agree with
    // the string forms.
    char buffer[64];
    GetFileTitle(c.path, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.title) << c.path;
    GetDirectory(c.path, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.directory) << c.path;
  }
}

TEST(PathHelpers, ResultsThatDoNotFitWriteNothing) {
  // The buffer is exactly full: four letters and the terminator. A result is written whole or not
  // at all, never cut short.
  char buffer[5] = "keep";
  GetFileTitle("Data/Model.qmm", buffer, sizeof buffer);  // "Model" needs 6
  EXPECT_STREQ(buffer, "keep");
  GetFileName("Data/Model.qmm", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "keep");
  // "qmm" needs four bytes with its terminator and fits.
  GetExtension("Data/Model.qmm", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "qmm");
  // The smallest buffer that holds "Model": five letters and the terminator.
  char exact[6];
  GetFileTitle("Data/Model.qmm", exact, sizeof exact);
  EXPECT_STREQ(exact, "Model");
}

struct ExtensionCase {
  const char* path;
  const char* extension;
  const char* result;
};

TEST(PathHelpers, ChangeExtension) {
  // The dot before the new extension is optional, and an empty one or a lone dot takes the old
  // extension away. Only the last extension is replaced, so "hero.lod.qmm" keeps its ".lod".
  const ExtensionCase cases[] = {
      {"model.qmm", ".cmo", "model.cmo"},
      {"model.qmm", "cmo", "model.cmo"},
      {"model.qmm", "", "model"},
      {"model.qmm", ".", "model"},
      {"model", "cmo", "model.cmo"},
      {"model", "", "model"},
      {"Models\\hero.lod.qmm", "cmo", "Models\\hero.lod.cmo"},
      // Only a dot of the last component starts an extension.
      {"a.b/c", "x", "a.b/c.x"},
      {"./Data/model", ".cmo", "./Data/model.cmo"},
      {"../Data\\model", "", "../Data\\model"},
  };
  for (const ExtensionCase& c : cases) {
    EXPECT_EQ(ChangeExtension(std::string(c.path), std::string(c.extension)), c.result) << c.path;
    char buffer[64];
    // The buffer form changes the path in place, so each case starts from a fresh copy.
    std::snprintf(buffer, sizeof buffer, "%s", c.path);
    ChangeExtension(buffer, sizeof buffer, c.extension);
    EXPECT_STREQ(buffer, c.result) << c.path;
  }
  // "model.qmm" fills the ten bytes with its terminator, while "model.longer" would need thirteen.
  char small[10] = "model.qmm";
  ChangeExtension(small, sizeof small, "longer");  // would not fit: unchanged
  EXPECT_STREQ(small, "model.qmm");
}

}  // namespace
