// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

#include "app/codigos_salida.h"
#include "vcard/escritor.h"

namespace tulmira {

enum class Accion {
    // With `archivos`, it then proposes importing them.
    AbrirVentana,
    // Print the texts and end with the status, without a window.
    Terminar,
    // These run without a window and end; `archivos` holds the one file or directory, or for
    // ImportarVcard the files ("-" is the standard stream).
    ExportarVcard,
    ExportarVdir,
    ImportarVcard,
    ImportarVdir,
    SincronizarVdir,
};

// What the command line asks for.
struct Orden {
    Accion accion = Accion::AbrirVentana;
    int codigo = kSalidaBien;
    // UTF-8 text.
    std::string salida;
    std::string error;
    // As typed, UTF-8 text (BytesDelNombre gives their bytes); for the window, their bytes, which
    // are UTF-8 as Qt names files.
    std::vector<std::string> archivos;
    VersionVcard version = VersionVcard::V30;
};

// The bytes the system gives and takes for a name the command line holds, as they were typed.
std::string BytesDelNombre(const std::string& nombre);

// The arguments as UTF-8 text, the program's first. Qt's own options (-style, -platform,
// -session, ...) are accepted and left for QApplication.
Orden AnalizarLineaOrdenes(const std::vector<std::string>& argumentos);
// The same from main's own arguments, read in the locale's encoding, refusing one whose bytes
// the locale cannot read; for the window, also a file Qt cannot name (not UTF-8).
Orden AnalizarLineaOrdenes(int argc, char* argv[]);

// Prints the order's texts and returns its exit status, or kSalidaError when standard
// output cannot take them.
int Responder(const Orden& orden);

}  // namespace tulmira
