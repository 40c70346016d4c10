// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

// Prints the sizes, one a line, that QIcon::fromTheme finds for Tulmira's icon where the
// desktop looks for icons (XDG_DATA_DIRS), and fails when it finds none.

#include <cstdio>

#include <QGuiApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    QGuiApplication aplicacion(argc, argv);
    // Offscreen has no platform theme, so no theme name and no search paths; set them as X11
    // does without a desktop: hicolor, the theme all others fall back to, in XDG_DATA_DIRS.
    if (QIcon::themeName().isEmpty()) {
        QIcon::setThemeName(QStringLiteral("hicolor"));
        QStringList rutas;
        const QString datos =
            qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
        for (const QString& directorio : datos.split(u':', Qt::SkipEmptyParts)) {
            rutas.append(directorio + QStringLiteral("/icons"));
        }
        QIcon::setThemeSearchPaths(rutas);
    }
    const QIcon icono = QIcon::fromTheme(QStringLiteral("io.github.tulmira.Tulmira"));
    if (icono.isNull()) {
        std::fprintf(stderr, "comprobar_icono: no está en el tema «%s».\n",
                     qPrintable(QIcon::themeName()));
        return 1;
    }
    for (const QSize& tamano : icono.availableSizes()) {
        std::printf("%dx%d\n", tamano.width(), tamano.height());
    }
    return 0;
}
