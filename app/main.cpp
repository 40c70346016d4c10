// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QApplication>

#include "frm_personas.h"
#include "icono.h"

int main(int argc, char* argv[]) {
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
