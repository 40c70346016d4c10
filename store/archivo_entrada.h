// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/flujo_fd.h"
#include "store/formato_linea.h"
#include "store/persona.h"
#include "store/posix.h"

namespace tulmira {

// A file of records open for reading; closed when it goes out of scope.
class ArchivoEntrada {
public:
    // ArchivoNoEncontrado if the file does not exist, or with SiFalta::Vacio no records; nothing
    // is created.
    explicit ArchivoEntrada(const std::filesystem::path& archivo, SiFalta siFalta = SiFalta::Error);
    // Reads an already open file from its current offset, or no descriptor as a missing file
    // that holds no records; `nombre` is for messages.
    ArchivoEntrada(Descriptor fd, const std::string& nombre);
    ArchivoEntrada(const ArchivoEntrada&) = delete;
    ArchivoEntrada& operator=(const ArchivoEntrada&) = delete;

    bool Fin() { return m_lector.Fin(); }
    Persona Leer() { return m_lector.Leer(); }
    std::string_view LeerLinea() { return m_lector.LeerLinea(); }
    bool FormaEscrita() const { return m_lector.FormaEscrita(); }
    const std::string& Nombre() const { return m_lector.Archivo(); }

private:
    Descriptor m_fd;
    LecturaFd m_buffer;
    std::istream m_flujo;
    LectorRegistros m_lector;
};

// The records left to read, at most `maximo`, a table's size that is reserved whole. When there
// are more, the next one is still read, so that a malformed line there throws, and then refused:
// nothing is returned.
std::optional<std::vector<Persona>> LeerALoSumo(ArchivoEntrada& entrada, std::size_t maximo);

}  // namespace tulmira
