// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/traduccion_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tulmira {

void InstalarTraduccionQt() {
    static bool instalada = false;
    if (instalada || QCoreApplication::instance() == nullptr) {
        return;
    }
    // The application object is the parent, so it deletes the translator at its own end.
    auto* traduccion = new QTranslator(QCoreApplication::instance());
    if (traduccion->load(QStringLiteral("qtbase_es"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(traduccion)) {
        // Set only on success, so a call that came too early or failed to load can be repeated.
        instalada = true;
    } else {
        delete traduccion;
    }
}

}  // namespace tulmira
