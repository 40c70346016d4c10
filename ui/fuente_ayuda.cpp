// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/fuente_ayuda.h"

#include <QFontDatabase>
#include <QStringList>

namespace tulmira {

namespace {

// Asked for a family that is not installed, Qt has fontconfig search for stand-ins before the
// first paint, and again for the last of a list of families: the one to use is chosen here. The
// family is looked up by its name (case aside, whatever its foundries), not found in the list of
// every family, which Qt would build only for this.
QString Familia() {
    const QString tahoma = QStringLiteral("Tahoma");
    return QFontDatabase::styles(tahoma).isEmpty() ? QStringLiteral("DejaVu Sans") : tahoma;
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
