// The built Setup as a process: it starts headless, finds its game folder, reports
// what it cannot read and waits for the player.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <filesystem>

#include "fm_main.h"
#include "setup_support.h"

namespace {

// The limit for each single wait, not for a whole test.
constexpr int kTimeoutMs = 30000;

// Runs at most one Setup process per test: InstallSetup places the program, Start launches it, and
// the two Wait methods poll it until their condition holds, it exits or time runs out. Tests that
// call EnterGameFolder directly use the fixture only for its folder.
class SetupProcessTest : public GameFolderTest {
 protected:
  // Setup copied into folder, so that folder is the one of its executable.
  static QString InstallSetup(const QString& folder) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("Setup"));
    // QFile::copy carries the permissions over, so the copy can be executed, and it refuses to
    // overwrite an existing file.
    EXPECT_TRUE(QFile::copy(QStringLiteral(QM_SETUP_PATH), path));
    return path;
  }
  void Start(const QString& program, const QString& workingDir) {
    // Starting from the system environment keeps what the program may need to load, with just two
    // variables added.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QM_NO_MESSAGE_BOXES"), QStringLiteral("1"));
    setup_.setProcessEnvironment(env);
    setup_.setWorkingDirectory(workingDir);
    setup_.start(program, {});
    // ASSERT returns from Start only; the calling test goes on after a failure here.
    ASSERT_TRUE(setup_.waitForStarted(kTimeoutMs));
  }
  // Reads stderr until it holds text or the process ends.
  QByteArray WaitForError(const char* text) {
    QElapsedTimer clock;
    clock.start();
    while (!errors_.contains(text) && clock.elapsed() < kTimeoutMs && setup_.state() == QProcess::Running) {
      // QProcess watches standard output by default, so error text need not end this wait early.
      // The 200 ms slice bounds how long such text stays uncollected.
      setup_.waitForReadyRead(200);
      // Appended, because a message may arrive in pieces and match only once they are joined.
      errors_ += setup_.readAllStandardError();
    }
    return errors_;
  }
  // The process's current folder, once it is the one expected or the time is up.
  QString WaitForCurrentFolder(const QString& expected) {
    // On Linux this link names the process's current folder with symbolic links resolved, so
    // expected must be a canonical path.
    const std::string link = "/proc/" + std::to_string(setup_.processId()) + "/cwd";
    QString current;
    QElapsedTimer clock;
    clock.start();
    do {
      std::error_code ec;
      // With an error code, a process that has gone yields an empty path instead of an exception.
      current = QString::fromStdString(std::filesystem::read_symlink(link, ec).string());
      if (current == expected) break;
      QTest::qWait(50);
    } while (clock.elapsed() < kTimeoutMs && setup_.state() == QProcess::Running);
    return current;
  }
  void TearDown() override {
    // The process must be gone before the base class tears down the folder it runs in. For a test
    // that started none, both calls have no effect.
    setup_.kill();
    setup_.waitForFinished(kTimeoutMs);
    GameFolderTest::TearDown();
  }

  QProcess setup_;
  QByteArray errors_;
};

TEST_F(SetupProcessTest, ReportsWhatIsMissingNamingTheFolder) {
  WriteFile("Projects.cfg", "Projects/Demo.prj\nintro.scn\n");
  WriteProject("Projects/Demo.prj", "The Demo", "Data/Demo.fli");
  Start(InstallSetup(folder_.path()), folder_.path());
  // Setup may name its folder with links resolved, which matters when the temporary folder is
  // itself reached through one.
  const QString folder = QDir::toNativeSeparators(QDir(folder_.path()).canonicalPath());
  const QByteArray expected =
      QStringLiteral("Error: Unable to read the file \"Game.cfg\" in the folder \"%1\".")
          .arg(folder)
          .toLocal8Bit();
  const QByteArray errors = WaitForError(expected.constData());
  EXPECT_TRUE(errors.contains(expected)) << errors.toStdString();
  // Time for a repeat to show, if there were one.
  setup_.waitForReadyRead(500);
  // WaitForError stops at the first match, so later output has to be gathered here before
  // counting.
  errors_ += setup_.readAllStandardError();
  EXPECT_EQ(errors_.count("Game.cfg"), 1) << "reported once: " << errors_.toStdString();
  EXPECT_EQ(setup_.state(), QProcess::Running) << "Setup waits for the player";
  EXPECT_FALSE(QFile::exists("Game.cfg")) << "nothing is written before Ok or Play game";
}

TEST_F(SetupProcessTest, StartedElsewhereItMovesToItsGameFolder) {
  // The game folder is Setup's own; the start is from a folder without a Game.cfg.
  const QString game = QDir(folder_.path()).filePath(QStringLiteral("game"));
  const QString elsewhere = QDir(folder_.path()).filePath(QStringLiteral("elsewhere"));
  QDir().mkpath(elsewhere);
  const QString program = InstallSetup(game);
  WriteFile("game/Projects.cfg", "Projects/Demo.prj\nintro.scn\n");
  WriteProject("game/Projects/Demo.prj", "The Demo", "Data/Demo.fli");
  WriteFile("game/Game.cfg",
            "[\r\n  .FULLSCREEN 0\r\n  .DRIVER 1\r\n  .MULTISAMPLE 0\r\n  .SCREENDEPTH 1\r\n"
            "  .PROJECT \"Projects/Demo.prj\"\r\n  .RUNSCENE \"intro.scn\"\r\n  .LANGUAGE 0\r\n"
            "  .MODELQUALITY 1\r\n  .TEXTUREQUALITY 1\r\n  .TEXTSPEED 1.00\r\n]\r\n");
  Start(program, elsewhere);
  // canonicalPath gives an empty string for a folder that does not exist, so this has to come
  // after the folder is made.
  const QString expected = QDir(game).canonicalPath();
  EXPECT_EQ(WaitForCurrentFolder(expected), expected);
  EXPECT_EQ(setup_.state(), QProcess::Running);
}

TEST_F(SetupProcessTest, GameFolderChoiceFollowsGameCfg) {
  struct Case {
    const char* what;
    bool inCurrent;
    bool inProgramFolder;
    bool moves;
  };
  // The process moves in just one of the four combinations: no Game.cfg in the current folder and
  // one beside the program. A file in the current folder wins even when both have one.
  const Case cases[] = {
      {"started in the game folder", true, true, false},
      {"started elsewhere", false, true, true},
      {"current folder has its own", true, false, false},
      {"neither has one", false, false, false},
  };
  const QString program = QDir(folder_.path()).filePath(QStringLiteral("program"));
  const QString current = QDir(folder_.path()).filePath(QStringLiteral("current"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Files of the row before would change the answer: the first row puts a Game.cfg in current,
    // and the second needs none there.
    EmptyFolder();
    QDir().mkpath(program);
    QDir().mkpath(current);
    if (c.inCurrent) WriteFile("current/Game.cfg", "[\n]\n");
    if (c.inProgramFolder) WriteFile("program/Game.cfg", "[\n]\n");
    ASSERT_TRUE(QDir::setCurrent(current));
    // Called within the test process, so a move changes the test's own current folder; the next
    // check relies on that.
    const QString chosen = EnterGameFolder(program);
    EXPECT_EQ(chosen, QDir::currentPath());
    EXPECT_EQ(QDir(chosen).canonicalPath(), QDir(c.moves ? program : current).canonicalPath());
    // Steps out of program or current before the next round empties the folder around them.
    ASSERT_TRUE(QDir::setCurrent(folder_.path()));
  }
}

// Installed, Setup sits in games/ and its game folder in share/games/quenmoor; a
// folder QM_GAME_FOLDER names comes before either.
TEST_F(SetupProcessTest, InstalledSetupFindsItsGameFolderFromItsOwnPlace) {
  WriteFile("prefix/share/games/quenmoor/Game.cfg", "[\n]\n");
  WriteFile("chosen/Game.cfg", "[\n]\n");
  QDir().mkpath(QStringLiteral("prefix/games"));
  QDir().mkpath(QStringLiteral("elsewhere"));
  // Resolved once here, so the results below can be compared as plain strings.
  const QString root = QDir(folder_.path()).canonicalPath();
  ASSERT_TRUE(QDir::setCurrent(root + "/elsewhere"));
  // From prefix/games the search goes up one level and down into share/games/quenmoor; "elsewhere"
  // has no Game.cfg to hold it back.
  EXPECT_EQ(EnterGameFolder(root + "/prefix/games"), root + "/prefix/share/games/quenmoor");

  // The call above moved the process into the installed folder, which has a Game.cfg, so the start
  // is set back to a folder without one.
  ASSERT_TRUE(QDir::setCurrent(root + "/elsewhere"));
  qputenv("QM_GAME_FOLDER", (root + "/chosen").toLocal8Bit());
  // The installed folder still qualifies here, which shows that the variable takes precedence.
  EXPECT_EQ(EnterGameFolder(root + "/prefix/games"), root + "/chosen");
  // The variable would otherwise stay set for later tests in this process and for any Setup they
  // start.
  qunsetenv("QM_GAME_FOLDER");
  ASSERT_TRUE(QDir::setCurrent(folder_.path()));
}

}  // namespace
