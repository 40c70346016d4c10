// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QApplication>

#include "frm_personas.h"
#include "icono.h"
#include "ventana.h"

namespace {

// Until the window's import dialog is merged, files given to the window are only opened with it.
template <typename Ventana>
void Proponer(Ventana& ventana, const QStringList& archivos) {
    if constexpr (requires { ventana.ProponerImportacion(archivos); }) {
        ventana.ProponerImportacion(archivos);
    }
}

}  // namespace

extern "C" Q_DECL_EXPORT int TulmiraAbrirVentana(int& argc, char** argv,
                                                 const QStringList& archivos) {
    static_assert(std::is_same_v<decltype(&TulmiraAbrirVentana), tulmira::EntradaVentana>);
    QApplication aplicacion(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tulmira"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tulmira"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tulmira.Tulmira"));
    QApplication::setWindowIcon(tulmira::IconoTulmira());

    tulmira::frmPersonas ventana;
    ventana.Form_Load();
    ventana.show();
    if (!archivos.isEmpty()) {
        Proponer(ventana, archivos);
    }
    return QApplication::exec();
}
