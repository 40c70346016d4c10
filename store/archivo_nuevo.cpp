// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/archivo_nuevo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "store/error_almacen.h"

namespace fs = std::filesystem;

namespace tulmira {

namespace {

std::string Sufijo() {
    static constexpr char kLetras[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generador{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letra(0, sizeof kLetras - 2);
    std::string sufijo(6, ' ');
    for (char& c : sufijo) {
        c = kLetras[letra(generador)];
    }
    return sufijo;
}

// Only a file, or a link, is ever replaced: never a directory, FIFO, device or socket.
void ComprobarReemplazable(const fs::path& destino, const std::string& nombre) {
    struct stat actual {};
    if (::lstat(destino.c_str(), &actual) != 0) {
        if (errno == ENOENT) {
            return;
        }
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    if (S_ISDIR(actual.st_mode)) {
        throw ErrorAlmacen::ConCausa(TipoError::NoEsArchivoRegular, nombre, EISDIR);
    }
    if (!S_ISREG(actual.st_mode) && !S_ISLNK(actual.st_mode)) {
        throw ErrorAlmacen(TipoError::NoEsArchivoRegular, nombre);
    }
}

// A new file beside `destino` that no one else has opened: O_EXCL under a fresh name.
Descriptor CrearOculto(const fs::path& destino, const std::string& nombre, mode_t modo,
                       fs::path& temporal) {
    ComprobarReemplazable(destino, nombre);
    constexpr int kIntentos = 100;
    for (int intento = 0; intento < kIntentos; ++intento) {
        temporal = destino.parent_path() / ("." + destino.filename().string() + "." + Sufijo());
        Descriptor fd(::open(temporal.c_str(),
                             O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, modo));
        if (fd.Valido()) {
            return fd;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    const int error = errno;
    temporal.clear();
    // Named in full: "." would not tell the user which directory it is.
    std::error_code sinRuta;
    const fs::path directorio = fs::absolute(DirectorioDe(destino), sinRuta);
    throw ErrorAlmacen::ConCausa(TipoError::DirectorioNoEscribible,
                                 (sinRuta ? DirectorioDe(destino) : directorio).string(), error);
}

}  // namespace

ArchivoNuevo::ArchivoNuevo(const fs::path& destino, const std::string& nombre,
                           const struct stat* modelo)
    : m_nombre(nombre),
      m_destino(destino),
      m_fd(CrearOculto(destino, nombre, modelo ? 0600 : 0666, m_temporal.ruta)),
      m_buffer(m_fd.Fd(), m_nombre),
      m_flujo(&m_buffer) {
    m_flujo.exceptions(std::ios::badbit);
    if (modelo == nullptr) {
        return;
    }
    struct stat nuevo {};
    if (::fstat(m_fd.Fd(), &nuevo) != 0) {
        throw ErrorAlmacen::Sistema(m_nombre, errno);
    }
    // Group and owner one at a time: a member of the file's group may keep the group even where
    // only root may keep the owner. A replacement that cannot have both is not made.
    if (nuevo.st_gid != modelo->st_gid &&
        ::fchown(m_fd.Fd(), static_cast<uid_t>(-1), modelo->st_gid) != 0) {
        throw ErrorAlmacen::ConCausa(TipoError::PropietarioNoConservado, m_nombre, errno);
    }
    if (nuevo.st_uid != modelo->st_uid &&
        ::fchown(m_fd.Fd(), modelo->st_uid, static_cast<gid_t>(-1)) != 0) {
        throw ErrorAlmacen::ConCausa(TipoError::PropietarioNoConservado, m_nombre, errno);
    }
    // After the chown, which may clear set-id bits.
    if (::fchmod(m_fd.Fd(), modelo->st_mode & 07777) != 0) {
        throw ErrorAlmacen::Sistema(m_nombre, errno);
    }
}

ArchivoNuevo::Oculto::~Oculto() {
    if (!puesto && !ruta.empty()) {
        ::unlink(ruta.c_str());
    }
}

void ArchivoNuevo::Preparar() {
    m_buffer.Vaciar();
    if (::fsync(m_fd.Fd()) != 0) {
        throw ErrorAlmacen::Sistema(m_nombre, errno);
    }
    struct stat puesto {};
    if (::fstat(m_fd.Fd(), &puesto) != 0) {
        throw ErrorAlmacen::Sistema(m_nombre, errno);
    }
    m_puesto = IdentidadDe(puesto);
}

void ArchivoNuevo::Terminar() {
    m_temporal.puesto = true;
    if (const int error = SincronizarDirectorioDe(m_destino); error != 0) {
        throw ErrorAlmacen::Sistema(m_nombre, error);
    }
}

void ArchivoNuevo::Confirmar() {
    Preparar();
    if (::rename(m_temporal.ruta.c_str(), m_destino.c_str()) != 0) {
        throw ErrorAlmacen::Sistema(m_nombre, errno);
    }
    Terminar();
}

bool ArchivoNuevo::ConfirmarSi(const Identidad& esperado) {
    Preparar();
    if (IdentidadActual(m_destino, m_nombre) != esperado) {
        return false;
    }
    if (::rename(m_temporal.ruta.c_str(), m_destino.c_str()) != 0) {
        throw ErrorAlmacen::Sistema(m_nombre, errno);
    }
    Terminar();
    return true;
}

bool ArchivoNuevo::ConfirmarNuevo() {
    Preparar();
    if (::renameat2(AT_FDCWD, m_temporal.ruta.c_str(), AT_FDCWD, m_destino.c_str(),
                    RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) {
            return false;
        }
        throw ErrorAlmacen::Sistema(m_nombre, errno);
    }
    Terminar();
    return true;
}

Descriptor ArchivoNuevo::Releer() {
    if (::lseek(m_fd.Fd(), 0, SEEK_SET) < 0) {
        throw ErrorAlmacen::Sistema(m_nombre, errno);
    }
    // Read back through the descriptor, never by its name, which another program could have
    // changed by now.
    return std::move(m_fd);
}

}  // namespace tulmira
