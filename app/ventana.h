// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringList>

namespace tulmira {

// The window lives in a module of its own, loaded only to open it, so that the command line
// starts without loading Qt Widgets and Qt Gui. This is its one entry point: it creates the
// QApplication, shows the window, proposes importing `archivos` if there are any, and returns the
// application's exit status.
using EntradaVentana = int (*)(int& argc, char** argv, const QStringList& archivos);
inline constexpr char kEntradaVentana[] = "TulmiraAbrirVentana";

// Loads the module beside the program and runs the window; prints a Spanish error and returns 1
// when the module cannot be loaded.
int AbrirVentana(int& argc, char** argv, const QStringList& archivos);

}  // namespace tulmira
