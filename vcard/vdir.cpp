// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/vdir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <istream>
#include <string>
#include <unordered_set>

#include "store/archivo_entrada.h"
#include "store/archivo_nuevo.h"
#include "store/bloqueo.h"
#include "store/error_almacen.h"
#include "store/flujo_fd.h"
#include "store/posix.h"
#include "vcard/prodid.h"

namespace fs = std::filesystem;

namespace tulmira {

namespace {

// As the shell's `*.vcf` matches: never a hidden file, so never a file ArchivoNuevo is writing.
bool EsVcf(const fs::path& ruta) {
    const std::string nombre = ruta.filename().string();
    return nombre.size() > 4 && nombre.ends_with(".vcf") && nombre.front() != '.';
}

// The regular file the name itself holds, open for reading; invalid for anything else there (a
// link, a FIFO, nothing) or a file this user may not read.
Descriptor AbrirSinEnlace(const fs::path& ruta, struct stat& estado) {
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

// Whether the name holds a regular file of exactly these bytes.
bool Contiene(const fs::path& ruta, const std::string& texto) {
    struct stat estado {};
    const Descriptor fd = AbrirSinEnlace(ruta, estado);
    if (!fd.Valido() || static_cast<std::size_t>(estado.st_size) != texto.size()) {
        return false;
    }
    // One byte more than expected tells a file that grew since the fstat.
    std::string leido(texto.size() + 1, '\0');
    std::size_t total = 0;
    while (total < leido.size()) {
        const ssize_t n = ::read(fd.Fd(), leido.data() + total, leido.size() - total);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw ErrorAlmacen::Sistema(ruta.string(), errno);
        }
        if (n == 0) {
            break;
        }
        total += static_cast<std::size_t>(n);
    }
    return total == texto.size() && leido.compare(0, total, texto) == 0;
}

bool DeTulmira(const fs::path& ruta) {
    struct stat estado {};
    const Descriptor fd = AbrirSinEnlace(ruta, estado);
    if (!fd.Valido()) {
        return false;
    }
    LecturaFd buffer(fd.Fd(), ruta.string());
    std::istream entrada(&buffer);
    return EsArchivoDeTulmira(entrada, ruta.string());
}

void ComprobarDirectorio(const fs::path& directorio, const std::string& nombre) {
    struct stat estado {};
    if (::stat(directorio.c_str(), &estado) != 0) {
        if (errno == ENOENT) {
            throw ErrorAlmacen(TipoError::ArchivoNoEncontrado, nombre);
        }
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    if (!S_ISDIR(estado.st_mode)) {
        throw ErrorAlmacen::ConCausa(TipoError::NoEsArchivoRegular, nombre, ENOTDIR);
    }
}

// The directory's `*.vcf` entries, in name order.
std::vector<fs::path> Vcf(const fs::path& directorio, const std::string& nombre) {
    std::vector<fs::path> archivos;
    std::error_code error;
    for (fs::directory_iterator entrada(directorio, error), fin; !error && entrada != fin;
         entrada.increment(error)) {
        if (EsVcf(entrada->path())) {
            archivos.push_back(entrada->path());
        }
    }
    if (error) {
        throw ErrorAlmacen::Sistema(nombre, error.value());
    }
    std::sort(archivos.begin(), archivos.end());
    return archivos;
}

}  // namespace

ResultadoVdir ExportarVdir(const fs::path& datos, const fs::path& directorio,
                           const OpcionesVcard& opciones) {
    // All of it first: a malformed line further down leaves the directory as it was.
    std::vector<TarjetaExportada> tarjetas;
    {
        ArchivoEntrada entrada(datos);
        ExportadorVcard exportador(opciones);
        while (!entrada.Fin()) {
            tarjetas.push_back(exportador.Exportar(entrada.Leer()));
        }
    }

    const std::string nombre = directorio.string();
    if (::mkdir(directorio.c_str(), 0777) != 0 && errno != EEXIST) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    ComprobarDirectorio(directorio, nombre);
    const Bloqueo bloqueo(directorio / ".", nombre);

    ResultadoVdir resultado;
    resultado.contactos = tarjetas.size();
    std::unordered_set<std::string> actuales;
    for (const TarjetaExportada& tarjeta : tarjetas) {
        const fs::path ruta = directorio / (tarjeta.uid + ".vcf");
        actuales.insert(ruta.filename().string());
        if (Contiene(ruta, tarjeta.texto)) {
            continue;
        }
        ArchivoNuevo nuevo(ruta, ruta.string(), nullptr);
        nuevo.Flujo().write(tarjeta.texto.data(),
                            static_cast<std::streamsize>(tarjeta.texto.size()));
        nuevo.Confirmar();
        ++resultado.escritos;
    }

    for (const fs::path& ruta : Vcf(directorio, nombre)) {
        if (actuales.contains(ruta.filename().string()) || !DeTulmira(ruta)) {
            continue;
        }
        if (::unlink(ruta.c_str()) != 0) {
            throw ErrorAlmacen::Sistema(ruta.string(), errno);
        }
        ++resultado.borrados;
    }
    if (resultado.borrados > 0) {
        if (const int error = SincronizarDirectorioDe(directorio / "."); error != 0) {
            throw ErrorAlmacen::Sistema(nombre, error);
        }
    }
    return resultado;
}

std::vector<fs::path> ArchivosVdir(const fs::path& directorio) {
    const std::string nombre = directorio.string();
    ComprobarDirectorio(directorio, nombre);
    std::vector<fs::path> archivos;
    for (fs::path& ruta : Vcf(directorio, nombre)) {
        std::error_code error;
        if (fs::is_regular_file(ruta, error)) {
            archivos.push_back(std::move(ruta));
        }
    }
    return archivos;
}

}  // namespace tulmira
