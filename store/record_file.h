// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <istream>
#include <string>

#include "fd_stream.h"
#include "line_format.h"
#include "persona.h"

namespace tulmira {

// A file of records open for reading; closed when it goes out of scope.
class ArchivoEntrada {
public:
    // ArchivoNoEncontrado if the file does not exist; nothing is created.
    explicit ArchivoEntrada(const std::filesystem::path& archivo);
    // Reads an already open file from its current offset; `nombre` is for messages.
    ArchivoEntrada(Descriptor fd, const std::string& nombre);
    ArchivoEntrada(const ArchivoEntrada&) = delete;
    ArchivoEntrada& operator=(const ArchivoEntrada&) = delete;

    bool Fin() { return m_lector.Fin(); }
    Persona Leer() { return m_lector.Leer(); }

private:
    Descriptor m_fd;
    LecturaFd m_buffer;
    std::istream m_flujo;
    LectorRegistros m_lector;
};

// Appends the record's line in one write and fsyncs it. On failure the file is left as it was:
// never a partial line.
void AgregarRegistro(const std::filesystem::path& archivo, const Persona& p);

}  // namespace tulmira
