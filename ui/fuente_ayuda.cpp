// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/fuente_ayuda.h"

#include <QFontDatabase>
#include <QStringList>
#include <QStringView>

namespace tulmira {

namespace {

// Asked for a family that is not installed, Qt has fontconfig search for stand-ins before the
// first paint, and again for the last of a list of families: the one to use is chosen here.
QString Familia() {
    const QLatin1String tahoma("Tahoma");
    for (const QString& familia : QFontDatabase::families()) {
        // "Family [foundry]" when two foundries have it.
        if (familia.startsWith(tahoma, Qt::CaseInsensitive) &&
            (familia.size() == tahoma.size() ||
             QStringView(familia).sliced(tahoma.size()).startsWith(QLatin1String(" [")))) {
            return QStringLiteral("Tahoma");
        }
    }
    return QStringLiteral("DejaVu Sans");
}

}  // namespace

QFont FuenteAyuda() {
    QFont fuente;
    fuente.setFamilies({Familia()});
    fuente.setPointSizeF(9.75);
    fuente.setWeight(QFont::Normal);
    fuente.setStyleHint(QFont::SansSerif);
    return fuente;
}

}  // namespace tulmira
