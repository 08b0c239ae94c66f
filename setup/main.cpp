/*
 * Runs Setup from argument check to event loop. The first recognised argument prints its text and
 * ends the program with 0; this loop passes over unknown ones. Otherwise the game folder is
 * entered, leftovers of interrupted saves are removed, and the window is built and shown.
 */
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "fm_main.h"

#ifndef QM_VERSION
#define QM_VERSION "0"
#endif

int main(int argc, char** argv) {
  // Answered before any display is needed.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs("Quenmoor Setup " QM_VERSION "\n", stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(
          "Usage: quenmoor-setup [--help | --version]\n"
          "\n"
          "Chooses the game's project, its language and video settings, saves them to\n"
          "Game.cfg and starts the game. Game.cfg is the game folder's when the player may\n"
          "write there, else $XDG_CONFIG_HOME/quenmoor/Game.cfg (~/.config/quenmoor/).\n"
          "\n"
          "Environment:\n"
          "  QM_GAME_FOLDER       the game folder, before any other\n"
          "  QM_NO_MESSAGE_BOXES  1: message boxes go to stderr\n",
          stdout);
      return 0;
    }
  }
  // applicationDirPath() and every widget need an application object, so it is created before
  // both.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Setup"));
  // Lets the desktop match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quenmoor.Quenmoor.Setup"));
  EnterGameFolder(QCoreApplication::applicationDirPath());
  // Left by a Setup that was ended while it saved.
  RemoveStaleTemporaries(".", TfmMain::kGameConfig);
  // An empty result means there is no second folder to clean up.
  if (const std::string own = PlayerConfigFolder(); !own.empty())
    RemoveStaleTemporaries(own, TfmMain::kGameConfig);
  TfmMain fmMain;
  fmMain.show();
  return app.exec();
}
