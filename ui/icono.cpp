// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/icono.h"

#include <cstdint>

#include <QCoreApplication>
#include <QPixmap>

#include "resources/tulmira_16.h"
#include "resources/tulmira_32.h"

namespace tulmira {

namespace {

// Over the XPMs' pixels as the build left them, read where they lie. Kept as ARGB32, the format
// the window's icon is sent to the X server in, rather than the premultiplied one the pixmap
// would take, which Qt would have to convert back for each size.
QPixmap Imagen(const std::uint32_t* pixeles, int lado) {
    const QImage imagen(reinterpret_cast<const uchar*>(pixeles), lado, lado,
                        static_cast<qsizetype>(lado) * 4, QImage::Format_ARGB32);
    return QPixmap::fromImage(imagen, Qt::NoFormatConversion);
}

}  // namespace

QIcon IconoTulmira() {
    // Built once for the application and its window, and let go with the application, which
    // pixmaps must not outlive.
    static QIcon icono;
    if (icono.isNull()) {
        icono.addPixmap(Imagen(tulmira_16, tulmira_16_lado));
        icono.addPixmap(Imagen(tulmira_32, tulmira_32_lado));
        qAddPostRoutine([] { icono = QIcon(); });
    }
    return icono;
}

}  // namespace tulmira
