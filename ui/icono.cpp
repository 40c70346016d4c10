// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/icono.h"

#include <QCoreApplication>
#include <QPixmap>

namespace tulmira {

namespace {

// XPM is C: the images are compiled in and read by Qt Gui's own XPM reader, with no image plugin.
#include "resources/tulmira-16.xpm"
#include "resources/tulmira-32.xpm"

}  // namespace

QIcon IconoTulmira() {
    // Built once for the application and its window, and let go with the application, which
    // pixmaps must not outlive.
    static QIcon icono;
    if (icono.isNull()) {
        icono.addPixmap(QPixmap(tulmira_16_xpm));
        icono.addPixmap(QPixmap(tulmira_32_xpm));
        qAddPostRoutine([] { icono = QIcon(); });
    }
    return icono;
}

}  // namespace tulmira
