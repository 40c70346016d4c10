// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <filesystem>

#include "store/persona.h"
#include "store/posix.h"

namespace tulmira {

// What an append put in place, so that it can be taken back while no one else has changed the
// file since.
struct Agregado {
    Identidad resultado;
    std::uint64_t longitudAnterior = 0;
};

// How many records an append may leave in the file.
enum class LimiteRegistros {
    Ninguno,
    Capacidad,  // kCapacidad: a file that already holds as many lines is refused
};

// Appends the record's line: the old content and the line go into a new file that replaces the
// old one whole (see CambiarArchivo), so a failure or a kill at any point leaves the old file byte
// for byte. A last line without its line end gets one first. A missing file is created. With
// LimiteRegistros::Capacidad, a file that already holds kCapacidad lines or more is refused with
// SinCapacidad, nothing changed. Returns what the append needs to be taken back.
Agregado AgregarRegistro(const std::filesystem::path& archivo, const Persona& p,
                         LimiteRegistros limite = LimiteRegistros::Ninguno);

// Puts the file back to its bytes from before the append, through the same atomic replace, only
// if it is still the very file the append left; false, with nothing changed, if it is not. A file
// the append created is left empty, never removed.
bool DeshacerAgregado(const std::filesystem::path& archivo, const Agregado& agregado);

}  // namespace tulmira
