// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <istream>
#include <string>

#include "store/flujo_fd.h"
#include "store/formato_linea.h"
#include "store/persona.h"
#include "store/posix.h"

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
    bool FormaEscrita() const { return m_lector.FormaEscrita(); }

private:
    Descriptor m_fd;
    LecturaFd m_buffer;
    std::istream m_flujo;
    LectorRegistros m_lector;
};

}  // namespace tulmira
