// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>

#include "app/ventana.h"
#include "app/vigilancia_pantalla.h"
#include "ui/frm_personas.h"
#include "ui/icono.h"
#include "ui/traduccion_qt.h"
#include "ui/ventana_accesible.h"

extern "C" Q_DECL_EXPORT int TulmiraAbrirVentana(int& argc, char** argv,
                                                 const std::vector<std::string>& archivos) {
    static_assert(std::is_same_v<decltype(&TulmiraAbrirVentana), tulmira::EntradaVentana>);
    // QApplication aborts when it finds no display: this says so in Spanish instead.
    tulmira::VigilanciaPantalla vigilancia(argc, argv);
    QApplication aplicacion(argc, argv);
    vigilancia.Terminar();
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
    if (!archivos.empty()) {
        // The bytes QFile::encodeName would give: the program lets through only names Qt reads.
        ventana.ProponerImportacion(
            std::vector<std::filesystem::path>(archivos.begin(), archivos.end()));
    }
    return QApplication::exec();
}
