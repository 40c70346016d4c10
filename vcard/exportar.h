// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "vcard/escritor.h"

namespace tulmira {

// Every record of `datos` in file order, however many, as one vCard stream on `salida`; the file
// is only read, never sorted or rewritten. Returns the number of cards. A missing or malformed
// `datos` and a failing `salida` (named `nombreSalida`) throw ErrorAlmacen; every line is read
// before the first card goes out, so that a malformed one leaves `salida` untouched.
std::size_t ExportarFlujo(const std::filesystem::path& datos, std::ostream& salida,
                          const std::string& nombreSalida, const OpcionesVcard& opciones = {});

// The same into `destino` (through its links), written beside it and put in its place whole, so
// a failure leaves whatever was there. A file replaced keeps its mode, owner and group, since an
// export holds the contacts too; a new file gets the mode the umask gives. Anything but a regular
// file is refused, as is a file this user could not open for writing. A name that leads to a
// descriptor of this process (/dev/stdout, /dev/fd/N) is written through it, as a stream. The
// hidden files an earlier export was killed in the middle of are removed (BorrarAbandonados).
// Returns nothing, and writes nothing, when `destino` is `datos` itself.
std::optional<std::size_t> ExportarArchivo(const std::filesystem::path& datos,
                                           const std::filesystem::path& destino,
                                           const OpcionesVcard& opciones = {});

}  // namespace tulmira
