/*
 * Shows errors and asks Yes/No questions by the first of three ways that applies: the installed
 * handler, stderr when the environment suppresses boxes, or a modal QMessageBox.
 */
#include "message_boxes.h"

#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// A function-local static is built on first use, so a handler can be installed at any moment of
// start-up.
MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}

bool BoxesSuppressed() {
  const char* value = std::getenv("QM_NO_MESSAGE_BOXES");
  // Unset, empty and exactly "0" keep the boxes; any other value, such as "1" or "00", suppresses
  // them.
  return value && *value && std::string_view(value) != "0";
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
  Handler() = std::move(handler);
}

void ShowErrorBox(QWidget* parent, const QString& text) {
  if (Handler()) {
    Handler()(BoxKind::Error, text);
    return;
  }
  if (BoxesSuppressed()) {
    std::fprintf(stderr, "Error: %s\n", text.toLocal8Bit().constData());
    return;
  }
  QMessageBox::critical(parent, QStringLiteral("Error"), text);
}

bool AskWarningYesNo(QWidget* parent, const QString& text) {
  if (Handler()) return Handler()(BoxKind::Question, text);
  if (BoxesSuppressed()) {
    std::fprintf(stderr, "Warning: %s (answered No)\n", text.toLocal8Bit().constData());
    return false;
  }
  return QMessageBox::warning(parent, QStringLiteral("Warning"), text, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) == QMessageBox::Yes;
}
