// The installed game: `cmake --install` into a prefix of its own, made read-only, and
// played by an ordinary user (under root, as in CI, the user "nobody") who has nothing
// of the game yet. The player's files land in that user's XDG folders and nothing is
// written under the prefix.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fm_main.h"
#include "fm_settings.h"
#include "message_boxes.h"

namespace {

namespace fs = std::filesystem;

// An upper bound only: the wait polls the log and goes on as soon as the yard shows, so a quick
// run never spends the 120 seconds.
constexpr auto kYardTimeout = std::chrono::seconds(120);

// A file that is missing or can't be opened reads as an empty string, which lets callers poll a
// log before the game has created it. Binary mode keeps line ends such as \r\n as they are on
// disk.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file and folder under root with its size and time of change.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> Snapshot(const fs::path& root) {
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::error_code ec;
    // Folders count as size 0, so for them only the time tells. Adding or removing a file still
    // shows twice: as a key in the map and as a new time on its parent folder.
    const auto size = entry.is_regular_file() ? entry.file_size() : 0;
    files[entry.path().string()] = {size, fs::last_write_time(entry.path(), ec)};
  }
  return files;
}

class InstalledGame : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path temp = fs::temp_directory_path();
    // mkdtemp replaces the XXXXXX in this very string, so the buffer must be writable and holds
    // the real path afterwards.
    std::string pattern = (temp / "qm_installed_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    prefix_ = root_ / "prefix";
    // The output goes beside the prefix, not into it, so SetUp can print it when the install
    // failed.
    const std::string command = "cmake --install \"" QM_BINARY_DIR "\" --prefix \"" + prefix_.string() +
                                "\" > \"" + (root_ / "install.out").string() + "\" 2>&1";
    // Only remembered here; SetUp turns it into a failure of each case, with the install's output
    // as the message.
    installed_ = std::system(command.c_str()) == 0;
    // Read-only for everyone, the way a package manager leaves it.
    for (const auto& entry : fs::recursive_directory_iterator(prefix_))
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::remove);
    fs::permissions(prefix_, fs::perms::owner_write, fs::perm_options::remove);
    // mkdtemp leaves the folder to its owner alone. Others need read and execute here, or a game
    // running as "nobody" could reach neither the prefix nor its home.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // The home lies next to the prefix, so the player's own files never appear in a Snapshot of
    // the prefix.
    player_ = root_ / "home";
    fs::create_directory(player_);
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      ASSERT_NE(nobody, nullptr);
      uid_ = nobody->pw_uid;
      gid_ = nobody->pw_gid;
      // Root has just created the home, so it must be handed over before the player can make
      // folders in it.
      ASSERT_EQ(::chown(player_.c_str(), uid_, gid_), 0);
    } else {
      uid_ = ::geteuid();
      gid_ = ::getegid();
    }
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    // Removing a file takes write permission on its folder, so an ordinary user must get the bits
    // back before remove_all can empty the prefix.
    for (const auto& entry : fs::recursive_directory_iterator(prefix_, ec))
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    fs::permissions(prefix_, fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  void SetUp() override { ASSERT_TRUE(installed_) << ReadFile(root_ / "install.out"); }

  // Starts body in a child process as the player, with a home of their own and no XDG
  // variables (the defaults under the home count). With asRoot a superuser stays one.
  template <class Body>
  static pid_t StartAsThePlayer(Body body, bool asRoot = false) {
    // The parent gets the child's pid at once and must wait for it. The child never returns from
    // here: every path ends in _exit, or the copy would carry on with the tests and remove the
    // folders in its own teardown.
    const pid_t child = ::fork();
    if (child != 0) return child;
    // The order matters: groups first, the user last, because after setuid the process no longer
    // has the right to change its groups.
    if (::geteuid() == 0 && !asRoot &&
        (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0))
      ::_exit(125);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "QM_GAME_FOLDER"})
      ::unsetenv(variable);
    ::setenv("HOME", player_.c_str(), 1);
    // Made after the change of user, so the player owns it, and closed to everyone else as a
    // runtime folder has to be.
    const fs::path run = player_ / "run";
    std::error_code ec;
    fs::create_directories(run, ec);
    fs::permissions(run, fs::perms::owner_all, ec);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QM_NO_MESSAGE_BOXES", "1", 1);
    if (::chdir(player_.c_str()) != 0) ::_exit(126);
    ::_exit(body());
  }
  static int ExitStatus(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    // Death by a signal becomes 128 plus its number: a game simply killed by SIGTERM (15) gives
    // 143. An expected 0 therefore proves that the game handled the stop request and exited by
    // itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The installed game, started from the player's home straight into the yard; once
  // its log shows the yard, a stop request ends it. Returns its exit status.
  static int PlayIntoTheYard(bool asRoot = false) {
    const pid_t game = StartAsThePlayer(
        [] {
          const std::string program = (prefix_ / "games" / "quenmoor").string();
          std::string args[] = {program, "*windowed", "*scene", "Farm"};
          char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
          ::execv(argv[0], argv);
          // Reached only when execv failed, since on success the game replaces this process.
          return 127;
        },
        asRoot);
    const auto deadline = std::chrono::steady_clock::now() + kYardTimeout;
    int status = 0;
    while (ReadFile(StateLog()).find("Scenes/Farm_Yard.png") == std::string::npos) {
      if (::waitpid(game, &status, WNOHANG) == game || std::chrono::steady_clock::now() > deadline) {
        ::kill(game, SIGKILL);
        ::waitpid(game, &status, 0);
        // Ending before the yard shows and running out of time both give -1, which no real exit
        // status (0 to 255) can equal.
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(game, SIGTERM);
    return ExitStatus(game);
  }

  static fs::path StateLog() { return player_ / ".local" / "state" / "quenmoor" / "Demo" / "Game.log"; }
  static fs::path ConfigCopy() { return player_ / ".config" / "quenmoor" / "Game.cfg"; }

  // Shared by all cases of the suite, the home included: what one case leaves there, the next one
  // finds.
  static inline fs::path root_, prefix_, player_;
  static inline uid_t uid_ = 0;
  static inline gid_t gid_ = 0;
  static inline bool installed_ = false;
};

TEST_F(InstalledGame, PlaysFromAReadOnlyPrefixWithTheLogInThePlayersStateFolder) {
  const auto before = Snapshot(prefix_);
  EXPECT_EQ(PlayIntoTheYard(), 0) << ReadFile(StateLog());
  const std::string log = ReadFile(StateLog());
  for (const char* step : {"[COMMAND LINE]: *windowed *scene Farm", "Scenes/Farm.scn", "Scenes/Farm_Yard.png",
                           "[VFS]: ShutDown"})
    EXPECT_NE(log.find(step), std::string::npos) << step << "\n" << log;
  EXPECT_NE(log.find("[VFS]: Opening file: " + (prefix_ / "share/games/quenmoor/Game.cfg").string()),
            std::string::npos)
      << "the game folder's own settings, the player having none yet:\n"
      << log;
  EXPECT_EQ(Snapshot(prefix_), before) << "something was written under the prefix";
  // Holds only while no earlier case has saved settings in the shared home, so this case has to
  // run before the Setup one.
  EXPECT_FALSE(fs::exists(ConfigCopy())) << "the game never writes Game.cfg";

  // --help tells the player the same.
  const fs::path help = player_ / "help.txt";
  EXPECT_EQ(ExitStatus(StartAsThePlayer([&] {
              const std::string program = (prefix_ / "games" / "quenmoor").string();
              // The reopened stdout stays open across execv, so the program's help lands in the
              // file. 124 tells a failed reopen from a failed start, 127.
              if (!std::freopen(help.c_str(), "w", stdout)) return 124;
              std::string args[] = {program, "--help"};
              char* argv[] = {args[0].data(), args[1].data(), nullptr};
              ::execv(argv[0], argv);
              return 127;
            })),
            0);
  const std::string text = ReadFile(help);
  const std::string game = (prefix_ / "share/games/quenmoor").string();
  // Each line is searched with its newline, so extra text at its end fails too. <project> is
  // printed literally, where a real run has a folder such as Demo.
  for (const std::string& line :
       {"  game folder    " + game + " (installed or not writable: the player's files go to the XDG folders)",
        "  Game.cfg       " + ConfigCopy().string() + ", else " + game + "/Game.cfg",
        "  Game.log       " + (player_ / ".local/state/quenmoor/<project>/Game.log").string()})
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n" << text;
}

TEST_F(InstalledGame, SetupSavesThePlayersCopyAndTheGamePlaysWithIt) {
  const auto before = Snapshot(prefix_);
  // Setup's own forms, found their game folder from the installed program's place.
  const int saved = ExitStatus(StartAsThePlayer([] {
    // QApplication lives only in the child. A gtest failure there would not reach the parent, so
    // the outcome travels as the exit status: 2 for the wrong runtime, 1 for a message box or a
    // form left open, 0 for success.
    int argc = 1;
    char name[] = "quenmoor-setup";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    int boxes = 0;
    SetMessageBoxHandler([&](BoxKind, const QString& text) {
      std::fprintf(stderr, "box: %s\n", text.toLocal8Bit().constData());
      ++boxes;
      return true;
    });
    const QString programs = QString::fromStdString((prefix_ / "games").string());
    EnterGameFolder(programs);
    TfmMain main;
    // As installed: Setup beside the runtime, which is the one it starts.
    main.SetProgramFolder(programs);
    if (main.FindRuntime() != programs + "/quenmoor") return 2;
    main.show();
    QCoreApplication::processEvents();
    TfmSettings& settings = *main.settingsForm();
    settings.show();
    QCoreApplication::processEvents();
    settings.findChild<QComboBox*>(QStringLiteral("cmbLanguage"))->setCurrentText(QStringLiteral("Spanish"));
    // Index 1 is the entry that the game's log later reports as OPENGL.
    settings.findChild<QComboBox*>(QStringLiteral("cmbDriver"))->setCurrentIndex(1);
    settings.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    return boxes == 0 && !settings.isVisible() ? 0 : 1;
  }));
  // Stops here on failure, as everything below needs the saved copy.
  ASSERT_EQ(saved, 0);
  const std::string copy = ReadFile(ConfigCopy());
  EXPECT_NE(copy.find("  .LANGUAGE 2\r\n"), std::string::npos) << copy;
  EXPECT_NE(copy.find("  .PROJECT \"Projects/Demo.prj\"\r\n"), std::string::npos) << copy;
  // Compared before the game starts as well as after it, so a change can be laid to Setup or to
  // the game.
  EXPECT_EQ(Snapshot(prefix_), before) << "Setup wrote under the prefix";

  EXPECT_EQ(PlayIntoTheYard(), 0) << ReadFile(StateLog());
  const std::string log = ReadFile(StateLog());
  // The counterpart of the first case: with a copy in the player's config folder, the game opens
  // that one.
  EXPECT_NE(log.find("[VFS]: Opening file: " + ConfigCopy().string()), std::string::npos) << log;
  for (const char* step : {"LANGUAGE: Spanish", "[ENGINE]: Init [Driver = OPENGL]", "Scenes/Farm_Yard.png"})
    EXPECT_NE(log.find(step), std::string::npos) << step << "\n" << log;
  EXPECT_EQ(Snapshot(prefix_), before) << "something was written under the prefix";
}

// The superuser may write anywhere, but an installed game folder is every user's: a game
// played by root keeps its log in root's own folders too.
TEST_F(InstalledGame, TheInstalledGameFolderStaysUntouchedForTheSuperuserToo) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root; the other cases cover an ordinary user";
  // Hands the shared home to root, after which an ordinary player could no longer create files in
  // it; this case belongs last.
  ASSERT_EQ(::chown(player_.c_str(), 0, 0), 0);
  const auto before = Snapshot(prefix_);
  EXPECT_EQ(PlayIntoTheYard(/*asRoot=*/true), 0) << ReadFile(StateLog());
  EXPECT_NE(ReadFile(StateLog()).find("Scenes/Farm_Yard.png"), std::string::npos) << ReadFile(StateLog());
  EXPECT_EQ(Snapshot(prefix_), before) << "root's game wrote under the prefix";
}

}  // namespace
