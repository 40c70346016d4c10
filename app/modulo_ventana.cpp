// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <cstdio>

#include <QApplication>
#include <QFile>

#include "app/codigos_salida.h"
#include "app/sin_pantalla.h"
#include "app/ventana.h"
#include "textos/codificacion_local.h"
#include "ui/frm_personas.h"
#include "ui/icono.h"
#include "ui/traduccion_qt.h"
#include "ui/ventana_accesible.h"

extern "C" Q_DECL_EXPORT int TulmiraAbrirVentana(int& argc, char** argv,
                                                 const QStringList& archivos) {
    static_assert(std::is_same_v<decltype(&TulmiraAbrirVentana), tulmira::EntradaVentana>);
    // Before QApplication, which aborts when it finds no display.
    if (const std::optional<std::string> sinPantalla = tulmira::SinPantalla(argc, argv)) {
        std::fputs(tulmira::TextoLocal(*sinPantalla).c_str(), stderr);
        return tulmira::kSalidaError;
    }
    QApplication aplicacion(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tulmira"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tulmira"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tulmira.Tulmira"));
    QApplication::setWindowIcon(tulmira::IconoTulmira());
    // Process-wide, and in place before the window exists.
    tulmira::InstalarVentanaAccesible();

    tulmira::frmPersonas ventana;
    ventana.Form_Load();
    ventana.show();
    // Qt's texts are first needed for a menu or a dialog, which the loop opens: read as it
    // starts, before it handles anything else, they no longer keep the window from the screen.
    QMetaObject::invokeMethod(&aplicacion, &tulmira::InstalarTraduccionQt, Qt::QueuedConnection);
    if (!archivos.isEmpty()) {
        std::vector<std::filesystem::path> rutas;
        for (const QString& archivo : archivos) {
            rutas.emplace_back(QFile::encodeName(archivo).toStdString());
        }
        ventana.ProponerImportacion(rutas);
    }
    return QApplication::exec();
}
