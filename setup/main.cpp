#include <QApplication>

#include "fm_main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Setup"));
  // Lets the desktop match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("quenmoor-setup"));
  EnterGameFolder(QCoreApplication::applicationDirPath());
  // Left by a Setup that was ended while it saved.
  RemoveStaleTemporaries(".", TfmMain::kGameConfig);
  TfmMain fmMain;
  fmMain.show();
  return app.exec();
}
