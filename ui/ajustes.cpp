// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/ajustes.h"

#include <QSettings>

namespace tulmira {

namespace {

constexpr char kClaveDirectorio[] = "sincronizacion/directorio";

// Named here rather than by the application's names, which only the program sets.
constexpr char kOrganizacion[] = "tulmira";
constexpr char kAplicacion[] = "tulmira";

}  // namespace

QString DirectorioSincronizacion() {
    const QSettings ajustes(QSettings::NativeFormat, QSettings::UserScope,
                            QString::fromLatin1(kOrganizacion), QString::fromLatin1(kAplicacion));
    return ajustes.value(QString::fromLatin1(kClaveDirectorio)).toString();
}

bool RecordarDirectorioSincronizacion(const QString& directorio) {
    QSettings ajustes(QSettings::NativeFormat, QSettings::UserScope,
                      QString::fromLatin1(kOrganizacion), QString::fromLatin1(kAplicacion));
    ajustes.setValue(QString::fromLatin1(kClaveDirectorio), directorio);
    // Written now rather than when destroyed, which says nothing of a failure.
    ajustes.sync();
    return ajustes.status() == QSettings::NoError;
}

QString ArchivoAjustes() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromLatin1(kOrganizacion), QString::fromLatin1(kAplicacion))
        .fileName();
}

}  // namespace tulmira
