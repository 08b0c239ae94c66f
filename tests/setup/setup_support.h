// What every Setup test needs: one QApplication, a scratch game folder as the current
// directory, small writers for the shared files, and message boxes that answer
// themselves.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "message_boxes.h"

// fontconfig keeps a few blocks for the life of the process; that is not ours to fix.
// Included by one source file per test program.
extern "C" __attribute__((used)) inline const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}

inline QApplication& EnsureApp() {
  static int argc = 1;
  static char name[] = "setup_tests";
  static char* argv[] = {name, nullptr};
  // Headless unless the caller chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct RecordedBox {
  BoxKind kind;
  QString text;
};

class GameFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    ASSERT_TRUE(folder_.isValid());
    previous_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder_.path()));
    // Never the player's own copy of Game.cfg.
    qputenv("XDG_CONFIG_HOME", QDir(folder_.path()).filePath(QStringLiteral(".xdg-config")).toLocal8Bit());
    SetMessageBoxHandler([this](BoxKind kind, const QString& text) {
      boxes_.push_back({kind, text});
      return answerYes_;
    });
  }
  void TearDown() override {
    SetMessageBoxHandler({});
    QDir::setCurrent(previous_);
  }

  // Removes everything in the scratch folder but keeps the folder, the current directory.
  void EmptyFolder() {
    QDir dir(folder_.path());
    for (const QFileInfo& entry : dir.entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden)) {
      if (entry.isDir() && !entry.isSymLink())
        QDir(entry.filePath()).removeRecursively();
      else
        QFile::remove(entry.filePath());
    }
  }

  static void WriteFile(const std::string& path, const std::string& bytes) {
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) QDir().mkpath(QString::fromStdString(path.substr(0, slash)));
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string LengthPrefixed(const std::string& text) {
    const auto n = static_cast<std::uint32_t>(text.size());
    std::string out{char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff), char((n >> 24) & 0xff)};
    return out + text;
  }
  // A project file as the runtime reads it; Setup looks only at the first two strings.
  static void WriteProject(const std::string& path, const std::string& title, const std::string& fli) {
    WriteFile(path, LengthPrefixed(title) + LengthPrefixed(fli) + LengthPrefixed("Data/Entities.edb") +
                        LengthPrefixed("") + LengthPrefixed("") + std::string(96, '\0'));
  }
  // Two projects: "The Demo" with English and Spanish strings, "Second Tale" with
  // only its base database.
  void WriteStandardGame() {
    WriteFile("Projects.cfg", "Projects/Demo.prj\r\nintro.scn\r\nProjects/Second.prj\r\nstart.scn\r\n");
    WriteProject("Projects/Demo.prj", "The Demo", "Data/Demo.fli");
    WriteProject("Projects/Second.prj", "Second Tale", "Data/Second.fli");
    for (const char* fli : {"Data/Demo.fli", "Data/Demo_EK.fli", "Data/Demo_SP.fli", "Data/Second.fli"})
      WriteFile(fli, "FLI");
  }

  QTemporaryDir folder_;
  QString previous_;
  std::vector<RecordedBox> boxes_;
  bool answerYes_ = true;
};
