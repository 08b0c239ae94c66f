// Setup's two kinds of message box. Tests install a handler to answer them without
// a modal loop; with QM_NO_MESSAGE_BOXES set the text goes to stderr, nothing waits
// and a question is answered No.
#pragma once

#include <QString>
#include <functional>

class QWidget;

enum class BoxKind { Error, Question };
using MessageBoxHandler = std::function<bool(BoxKind kind, const QString& text)>;

// Replaces the boxes until called again with an empty handler. The handler's answer
// is the reply to a question and is ignored for an error.
void SetMessageBoxHandler(MessageBoxHandler handler);

void ShowErrorBox(QWidget* parent, const QString& text);
// A warning with Yes and No; true for Yes.
bool AskWarningYesNo(QWidget* parent, const QString& text);
