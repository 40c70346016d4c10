// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/archivo_entrada.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "store/cambio.h"
#include "store/error_almacen.h"

namespace tulmira {

namespace {

Descriptor AbrirLectura(const std::filesystem::path& archivo) {
    struct stat estado {};
    return AbrirRegular(archivo, archivo.string(), estado);
}

}  // namespace

ArchivoEntrada::ArchivoEntrada(const std::filesystem::path& archivo)
    : ArchivoEntrada(AbrirLectura(archivo), archivo.string()) {}

ArchivoEntrada::ArchivoEntrada(Descriptor fd, const std::string& nombre)
    : m_fd(std::move(fd)),
      m_buffer(m_fd.Fd(), nombre),
      m_flujo(&m_buffer),
      m_lector(m_flujo, nombre) {
    m_flujo.exceptions(std::ios::badbit);
}

}  // namespace tulmira
