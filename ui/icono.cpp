// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/icono.h"

namespace tulmira {

QIcon IconoTulmira() {
    QIcon icono;
    icono.addFile(QStringLiteral(":/icons/tulmira-16.xpm"), QSize(16, 16));
    icono.addFile(QStringLiteral(":/icons/tulmira-32.xpm"), QSize(32, 32));
    return icono;
}

}  // namespace tulmira
