// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>

#include "app/codigos_salida.h"
#include "app/sin_pantalla.h"
#include "app/ventana.h"
#include "textos/codificacion_local.h"
#include "ui/frm_personas.h"
#include "ui/icono.h"
#include "ui/traduccion_qt.h"
#include "ui/ventana_accesible.h"

extern "C" Q_DECL_EXPORT int TulmiraAbrirVentana(int& argc, char** argv,
                                                 const std::vector<std::string>& archivos) {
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
    tulmira::InstalarTraduccionQt();

    tulmira::frmPersonas ventana;
    ventana.Form_Load();
    ventana.show();
    if (!archivos.empty()) {
        // The bytes QFile::encodeName would give: the program lets through only names Qt reads.
        ventana.ProponerImportacion(
            std::vector<std::filesystem::path>(archivos.begin(), archivos.end()));
    }
    return QApplication::exec();
}
