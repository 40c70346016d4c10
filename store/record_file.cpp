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

ArchivoEntrada::ArchivoEntrada(Descriptor fd, std::string nombre)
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

    struct stat previo {};
    const bool existia = ::stat(archivo.c_str(), &previo) == 0;
    Descriptor fd(
        ::open(archivo.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
    if (!fd.Valido()) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    struct stat antes {};
    if (::fstat(fd.Fd(), &antes) != 0) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }

    int error = EscribirTodo(fd.Fd(), linea.data(), linea.size());
    if (error == 0 && ::fsync(fd.Fd()) != 0) {
        error = errno;
    }
    if (error == 0 && !existia) {
        error =
            SincronizarDirectorio(archivo.has_parent_path() ? archivo.parent_path().string() : ".");
    }
    if (error != 0) {
        if (existia) {
            // Cut off whatever part of the line reached the file.
            (void)::ftruncate(fd.Fd(), antes.st_size);
        } else {
            ::unlink(archivo.c_str());
        }
        throw ErrorAlmacen::Sistema(nombre, error);
    }
}

}  // namespace tulmira
