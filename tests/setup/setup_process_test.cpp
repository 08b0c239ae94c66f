// The built Setup as a process in a game folder: it starts headless, reads the
// folder it runs in, reports what it cannot read and waits for the player.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include "setup_support.h"

namespace {

class SetupProcessTest : public GameFolderTest {};

TEST_F(SetupProcessTest, RunsFromTheGameFolderAndReportsWhatIsMissing) {
  WriteFile("Projects.cfg", "Projects/Demo.prj\nintro.scn\n");
  WriteProject("Projects/Demo.prj", "The Demo", "Data/Demo.fli");
  QProcess setup;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QM_NO_MESSAGE_BOXES"), QStringLiteral("1"));
  setup.setProcessEnvironment(env);
  setup.setWorkingDirectory(folder_.path());
  setup.start(QStringLiteral(QM_SETUP_PATH), {});
  ASSERT_TRUE(setup.waitForStarted(10000));

  QByteArray errors;
  QElapsedTimer clock;
  clock.start();
  while (!errors.contains("Game.cfg") && clock.elapsed() < 15000 && setup.state() == QProcess::Running) {
    setup.waitForReadyRead(200);
    errors += setup.readAllStandardError();
  }
  // Time for a repeat to show, if there were one.
  setup.waitForReadyRead(500);
  errors += setup.readAllStandardError();
  EXPECT_TRUE(errors.contains("Error: Unable to read the file \"Game.cfg\".")) << errors.toStdString();
  EXPECT_EQ(errors.count("Game.cfg"), 1) << "reported once: " << errors.toStdString();
  EXPECT_EQ(setup.state(), QProcess::Running) << "Setup waits for the player";
  EXPECT_FALSE(QFile::exists("Game.cfg")) << "nothing is written before Ok or Play game";
  setup.kill();
  setup.waitForFinished(10000);
}

}  // namespace
