// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/archivo_entrada.h"

namespace tulmira {

namespace {

Descriptor AbrirLectura(const std::filesystem::path& archivo, SiFalta siFalta) {
    struct stat estado {};
    return AbrirRegular(archivo, archivo.string(), estado, siFalta);
}

}  // namespace

ArchivoEntrada::ArchivoEntrada(const std::filesystem::path& archivo, SiFalta siFalta)
    : ArchivoEntrada(AbrirLectura(archivo, siFalta), archivo.string()) {}

// The members' declaration order matters: m_buffer takes its descriptor number from m_fd, since
// `fd` has already been moved from.
ArchivoEntrada::ArchivoEntrada(Descriptor fd, const std::string& nombre)
    : m_fd(std::move(fd)),
      m_buffer(m_fd.Fd(), nombre),
      m_flujo(&m_buffer),
      m_lector(m_flujo, nombre) {
    // Without badbit here, istream would swallow an exception thrown by m_buffer and a failed read
    // could pass for the end.
    m_flujo.exceptions(std::ios::badbit);
}

std::optional<std::vector<Persona>> LeerALoSumo(ArchivoEntrada& entrada, std::size_t maximo) {
    // Reserved, not filled: each slot is written once, from its line; nothing for no records.
    std::vector<Persona> registros;
    if (!entrada.Fin()) {
        registros.reserve(maximo);
    }
    while (!entrada.Fin()) {
        if (registros.size() == maximo) {
            entrada.Leer();
            return std::nullopt;
        }
        registros.push_back(entrada.Leer());
    }
    return registros;
}

}  // namespace tulmira
