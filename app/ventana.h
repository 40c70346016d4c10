// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

namespace tulmira {

// The window lives in a module of its own, loaded only to open it, so that the command line
// starts without loading Qt at all. This is its one entry point: it creates the QApplication,
// shows the window, proposes importing `archivos` if there are any, and returns the
// application's exit status. The names are the files' bytes, UTF-8 as Qt names files; both sides
// are built together, so standard C++ types may cross.
using EntradaVentana = int (*)(int& argc, char** argv, const std::vector<std::string>& archivos);
inline constexpr char kEntradaVentana[] = "TulmiraAbrirVentana";

// Loads the module beside the program and runs the window; prints a Spanish error and returns 1
// when the module cannot be loaded.
int AbrirVentana(int& argc, char** argv, const std::vector<std::string>& archivos);

}  // namespace tulmira
