// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "store_error.h"

namespace tulmira {

namespace {

Descriptor AbrirLectura(const std::filesystem::path& archivo) {
    Descriptor fd(::open(archivo.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valido()) {
        if (errno == ENOENT) {
            throw ErrorAlmacen(TipoError::ArchivoNoEncontrado, archivo.string());
        }
        throw ErrorAlmacen::Sistema(archivo.string(), errno);
    }
    return fd;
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

void AgregarRegistro(const std::filesystem::path& archivo, const Persona& p) {
    const std::string nombre = archivo.string();
    // Encoded before anything is opened, so a refused character creates no file.
    const std::string linea = CodificarLinea(p, nombre);

    // Through a link, the file it leads to is the one created or rolled back.
    const std::filesystem::path real = ResolverEnlaces(archivo, nombre);
    struct stat previo {};
    const bool existia = ::stat(real.c_str(), &previo) == 0;
    constexpr int kModo = O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;
    Descriptor fd(::open(real.c_str(), O_RDWR | kModo, 0666));
    const bool legible = fd.Valido();
    if (!legible && errno == EACCES) {
        fd = Descriptor(::open(real.c_str(), O_WRONLY | kModo, 0666));
    }
    if (!fd.Valido()) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    struct stat antes {};
    if (::fstat(fd.Fd(), &antes) != 0) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }

    // A last line without its line end gets one, so that the new line does not join it.
    std::string datos;
    char ultimo = '\n';
    if (legible && antes.st_size > 0 && ::pread(fd.Fd(), &ultimo, 1, antes.st_size - 1) != 1) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    if (ultimo == '\r') {
        datos = "\n";
    } else if (ultimo != '\n') {
        datos = "\r\n";
    }
    datos += linea;

    int error = EscribirTodo(fd.Fd(), datos.data(), datos.size());
    if (error == 0 && ::fsync(fd.Fd()) != 0) {
        error = errno;
    }
    if (error == 0 && !existia) {
        error = SincronizarDirectorioDe(real);
    }
    if (error != 0) {
        // Cut off whatever part of the line reached the file; a file this call made goes again.
        (void)::ftruncate(fd.Fd(), antes.st_size);
        if (!existia) {
            ::unlink(real.c_str());
        }
        throw ErrorAlmacen::Sistema(nombre, error);
    }
}

}  // namespace tulmira
