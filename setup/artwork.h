// The launcher's pictures, painted at run time so the program needs no image plug-in:
// the moor at dusk on the main window, and the window icon (the same motif as the
// installed quenmoor-setup.svg).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

QPixmap DrawBanner(QSize size);
QIcon DrawAppIcon();
