// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <csignal>

#include <QApplication>

#include "frm_personas.h"
#include "icono.h"
#include "linea_ordenes.h"

int main(int argc, char* argv[]) {
    // Past a file-size limit a write then fails with EFBIG, which is reported, instead of the
    // signal killing the program half-way.
    std::signal(SIGXFSZ, SIG_IGN);

    const tulmira::Orden orden = tulmira::AnalizarLineaOrdenes(tulmira::Argumentos(argc, argv));
    if (orden.accion == tulmira::Accion::Terminar) {
        return tulmira::Responder(orden);
    }

    QApplication aplicacion(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tulmira"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tulmira"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tulmira.Tulmira"));
    QApplication::setWindowIcon(tulmira::IconoTulmira());

    tulmira::frmPersonas ventana;
    ventana.Form_Load();
    ventana.show();
    return QApplication::exec();
}
