// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vcard/vdir.h"

namespace tulmira {

// How the standard streams are named in messages, where a file's name would go.
inline constexpr std::string_view kNombreSalidaEstandar = "salida estándar";
inline constexpr std::string_view kNombreEntradaEstandar = "entrada estándar";

// "Se exportaron N contactos [de «origen»] a «destino»."; the origin only when given.
std::string TextoExportacion(std::size_t contactos, std::string_view destino,
                             std::string_view origen = {});

// The summary of a vdir export: the cards, the files written and left alone, those removed.
std::string TextoExportacionVdir(const ResultadoVdir& resultado, std::string_view directorio);

// An export refused because it would be written over the contact file itself: named by the
// command line as the file given, by the window as the file picked, and on standard output.
std::string TextoDestinoEsDatos(std::string_view destino);
std::string TextoNoExportarADatos(std::string_view destino);
std::string TextoSalidaEsDatos(std::string_view datos);
// The same when the shell's `>` emptied the contact file before the program could read it.
std::string TextoSalidaVaciaDatos(std::string_view datos);

// Standard output refused the summary.
std::string TextoSalidaNoEscrita();

// The memory ran out; claims nothing about what was written.
std::string TextoSinMemoria();

}  // namespace tulmira
