// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "store/error_almacen.h"

namespace tulmira {

Descriptor& Descriptor::operator=(Descriptor&& otro) noexcept {
    if (this != &otro) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = otro.Soltar();
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

int Descriptor::Soltar() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

int EscribirTodo(int fd, const char* datos, std::size_t n) {
    while (n > 0) {
        const ssize_t escrito = ::write(fd, datos, n);
        if (escrito < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        datos += escrito;
        n -= static_cast<std::size_t>(escrito);
    }
    return 0;
}

std::size_t LeerHasta(int fd, char* datos, std::size_t n, const std::string& nombre) {
    ssize_t leido = 0;
    do {
        leido = ::read(fd, datos, n);
    } while (leido < 0 && errno == EINTR);
    if (leido < 0) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    return static_cast<std::size_t>(leido);
}

std::filesystem::path DirectorioDe(const std::filesystem::path& archivo) {
    return archivo.has_parent_path() ? archivo.parent_path() : std::filesystem::path(".");
}

Descriptor AbrirDirectorioDe(const std::filesystem::path& archivo) {
    return Descriptor(::open(DirectorioDe(archivo).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

int SincronizarDirectorioDe(const std::filesystem::path& archivo) {
    const Descriptor dir = AbrirDirectorioDe(archivo);
    if (!dir.Valido()) {
        return errno;
    }
    return ::fsync(dir.Fd()) == 0 ? 0 : errno;
}

std::filesystem::path ResolverEnlaces(std::filesystem::path ruta, const std::string& nombre) {
    constexpr int kMaximoSaltos = 40;  // as the kernel's own limit
    for (int salto = 0; salto < kMaximoSaltos; ++salto) {
        struct stat estado {};
        if (::lstat(ruta.c_str(), &estado) != 0) {
            if (errno == ENOENT) {
                return ruta;
            }
            throw ErrorAlmacen::Sistema(nombre, errno);
        }
        if (!S_ISLNK(estado.st_mode)) {
            return ruta;
        }
        std::error_code error;
        std::filesystem::path destino = std::filesystem::read_symlink(ruta, error);
        if (error) {
            throw ErrorAlmacen::Sistema(nombre, error.value());
        }
        ruta = destino.is_absolute() ? destino : ruta.parent_path() / destino;
    }
    throw ErrorAlmacen::Sistema(nombre, ELOOP);
}

Descriptor AbrirRegular(const std::filesystem::path& ruta, const std::string& nombre,
                        struct stat& estado, SiFalta siFalta) {
    Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valido()) {
        const int error = errno;
        if (error == ENOENT) {
            if (siFalta == SiFalta::Vacio) {
                return fd;
            }
            throw ErrorAlmacen(TipoError::ArchivoNoEncontrado, nombre);
        }
        // A socket cannot even be opened (ENXIO): still, say what it is.
        if (::stat(ruta.c_str(), &estado) == 0 && !S_ISREG(estado.st_mode)) {
            throw ErrorAlmacen(TipoError::NoEsArchivoRegular, nombre);
        }
        throw ErrorAlmacen::Sistema(nombre, error);
    }
    if (::fstat(fd.Fd(), &estado) != 0) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    ComprobarRegular(estado, nombre);
    return fd;
}

void ComprobarRegular(const struct stat& estado, const std::string& nombre) {
    if (S_ISDIR(estado.st_mode)) {
        throw ErrorAlmacen::ConCausa(TipoError::NoEsArchivoRegular, nombre, EISDIR);
    }
    if (!S_ISREG(estado.st_mode)) {
        throw ErrorAlmacen(TipoError::NoEsArchivoRegular, nombre);
    }
}

Descriptor AbrirSinEnlace(const std::filesystem::path& ruta, struct stat& estado) {
    Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valido()) {
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO || errno == EACCES ||
            errno == EPERM) {
            return {};
        }
        throw ErrorAlmacen::Sistema(ruta.string(), errno);
    }
    if (::fstat(fd.Fd(), &estado) != 0) {
        throw ErrorAlmacen::Sistema(ruta.string(), errno);
    }
    return S_ISREG(estado.st_mode) ? std::move(fd) : Descriptor();
}

void ComprobarEscritura(const std::filesystem::path& ruta, const std::string& nombre) {
    if (::faccessat(AT_FDCWD, ruta.c_str(), W_OK, AT_EACCESS) != 0) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
}

std::optional<struct stat> EstadoDe(const std::filesystem::path& ruta, const std::string& nombre) {
    struct stat estado {};
    if (::stat(ruta.c_str(), &estado) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    return estado;
}

bool MismoArchivo(const std::filesystem::path& ruta, const struct stat& estado) {
    struct stat otro {};
    return ::stat(ruta.c_str(), &otro) == 0 && otro.st_dev == estado.st_dev &&
           otro.st_ino == estado.st_ino;
}

bool EsArchivoRegular(const std::filesystem::path& ruta) {
    struct stat estado {};
    return ::stat(ruta.c_str(), &estado) == 0 && S_ISREG(estado.st_mode);
}

void CrearDirectorioSiFalta(const std::filesystem::path& directorio, const std::string& nombre) {
    if (::mkdir(directorio.c_str(), 0777) != 0 && errno != EEXIST) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
}

std::vector<std::filesystem::path> EntradasDe(const std::filesystem::path& directorio,
                                              const std::string& nombre) {
    std::vector<std::filesystem::path> entradas;
    std::error_code error;
    for (std::filesystem::directory_iterator entrada(directorio, error), fin;
         !error && entrada != fin; entrada.increment(error)) {
        entradas.push_back(entrada->path());
    }
    if (error) {
        throw ErrorAlmacen::Sistema(nombre, error.value());
    }
    return entradas;
}

void BorrarArchivo(const std::filesystem::path& ruta) {
    if (::unlink(ruta.c_str()) != 0) {
        throw ErrorAlmacen::Sistema(ruta.string(), errno);
    }
}

std::optional<Identidad> IdentidadActual(const std::filesystem::path& ruta,
                                         const std::string& nombre) {
    struct stat estado {};
    if (::lstat(ruta.c_str(), &estado) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    return IdentidadDe(estado);
}

Identidad IdentidadDe(const struct stat& estado) {
    return {estado.st_dev, estado.st_ino, estado.st_size, estado.st_mtim.tv_sec,
            estado.st_mtim.tv_nsec};
}

}  // namespace tulmira
