#include <QApplication>

#include "fm_main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Setup"));
  TfmMain fmMain;
  fmMain.show();
  return app.exec();
}
