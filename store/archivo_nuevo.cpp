// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/archivo_nuevo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>
#include <unordered_set>

#include "store/error_almacen.h"

namespace fs = std::filesystem;

namespace tulmira {

namespace {

constexpr std::string_view kLetras =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kLargoSufijo = 6;

std::string Sufijo() {
    thread_local std::mt19937 generador{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letra(0, kLetras.size() - 1);
    std::string sufijo(kLargoSufijo, ' ');
    for (char& c : sufijo) {
        c = kLetras[letra(generador)];
    }
    return sufijo;
}

// As much of the target's name as its hidden name carries: all of it, or what leaves room for the
// dot before and the dot and suffix after within `maximo`, never cut inside a UTF-8 character.
std::string_view Prefijo(std::string_view nombre, std::size_t maximo) {
    const std::size_t sitio = maximo > kLargoSufijo + 2 ? maximo - kLargoSufijo - 2 : 0;
    if (nombre.size() <= sitio) {
        return nombre;
    }
    std::size_t corte = sitio;
    while (corte > 0 && (static_cast<unsigned char>(nombre[corte]) & 0xC0U) == 0x80) {
        --corte;
    }
    return nombre.substr(0, corte);
}

// The prefix of a name of the hidden files' form, `.PREFIX.XXXXXX`; nothing for any other name.
std::optional<std::string_view> PrefijoDeOculto(std::string_view nombre) {
    if (nombre.size() < kLargoSufijo + 2 || nombre.front() != '.' ||
        nombre[nombre.size() - kLargoSufijo - 1] != '.') {
        return std::nullopt;
    }
    const std::string_view sufijo = nombre.substr(nombre.size() - kLargoSufijo);
    if (!std::ranges::all_of(sufijo,
                             [](char c) { return kLetras.find(c) != std::string_view::npos; })) {
        return std::nullopt;
    }
    return nombre.substr(1, nombre.size() - kLargoSufijo - 2);
}

void BorrarOcultosSi(const fs::path& directorio,
                     const std::function<bool(std::string_view, std::size_t)>& esSuyo) {
    try {
        const std::size_t maximo = LargoMaximoNombre(directorio);
        for (const fs::path& ruta : EntradasDe(directorio, directorio.string())) {
            const std::string nombre = ruta.filename().string();
            const std::optional<std::string_view> prefijo = PrefijoDeOculto(nombre);
            if (prefijo && esSuyo(*prefijo, maximo) &&
                ArchivoPropioMasViejoQue(ruta, kEdadAbandonado)) {
                BorrarArchivo(ruta);
            }
        }
    } catch (const ErrorAlmacen&) {
        // Only the tidying stops: the write it comes before goes on, and says what fails there.
    }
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
                       fs::path& temporal, int& anotacion) {
    ComprobarReemplazable(destino, nombre);
    const std::string prefijo(
        Prefijo(destino.filename().native(), LargoMaximoNombre(DirectorioDe(destino))));
    constexpr int kIntentos = 100;
    int error = 0;
    for (int intento = 0; intento < kIntentos; ++intento) {
        temporal = destino.parent_path() / ("." + prefijo + "." + Sufijo());
        // Made and noted with the signals held, so that the handler knows every file there is.
        const SenalesRetenidas retenidas;
        Descriptor fd(::open(temporal.c_str(),
                             O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, modo));
        if (fd.Valido()) {
            anotacion = AnotarOculto(temporal);
            return fd;
        }
        error = errno;
        if (error != EEXIST) {
            break;
        }
    }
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
      m_fd(CrearOculto(destino, nombre, modelo ? 0600 : 0666, m_temporal.ruta,
                       m_temporal.anotacion)),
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
    const SenalesRetenidas retenidas;
    if (!puesto && !ruta.empty()) {
        ::unlink(ruta.c_str());
    }
    OlvidarOculto(anotacion);
}

// Called with the signals held, right after the rename: the handler must never remove the name
// again, which another file could take by then.
void ArchivoNuevo::Oculto::Poner() {
    puesto = true;
    OlvidarOculto(anotacion);
    anotacion = -1;
}

void ArchivoNuevo::Adelantar() {
    m_buffer.Vaciar();
    AdelantarEscritura(m_fd.Fd());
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

void ArchivoNuevo::Terminar(DirectorioSincronizado directorio) {
    if (directorio == DirectorioSincronizado::Despues) {
        return;
    }
    if (const int error = SincronizarDirectorioDe(m_destino); error != 0) {
        throw ErrorAlmacen::Sistema(m_nombre, error);
    }
}

void ArchivoNuevo::Confirmar(DirectorioSincronizado directorio) {
    Preparar();
    {
        const SenalesRetenidas retenidas;
        if (::rename(m_temporal.ruta.c_str(), m_destino.c_str()) != 0) {
            throw ErrorAlmacen::Sistema(m_nombre, errno);
        }
        m_temporal.Poner();
    }
    Terminar(directorio);
}

bool ArchivoNuevo::ConfirmarSi(const Identidad& esperado, DirectorioSincronizado directorio) {
    Preparar();
    if (IdentidadActual(m_destino, m_nombre) != esperado) {
        return false;
    }
    {
        const SenalesRetenidas retenidas;
        if (::rename(m_temporal.ruta.c_str(), m_destino.c_str()) != 0) {
            throw ErrorAlmacen::Sistema(m_nombre, errno);
        }
        m_temporal.Poner();
    }
    Terminar(directorio);
    return true;
}

bool ArchivoNuevo::ConfirmarNuevo(DirectorioSincronizado directorio) {
    Preparar();
    {
        const SenalesRetenidas retenidas;
        if (::renameat2(AT_FDCWD, m_temporal.ruta.c_str(), AT_FDCWD, m_destino.c_str(),
                        RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) {
                return false;
            }
            throw ErrorAlmacen::Sistema(m_nombre, errno);
        }
        m_temporal.Poner();
    }
    Terminar(directorio);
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

namespace {

// Notes that this process tidies beside `destino`; whether it had not yet.
bool PrimeraVez(const fs::path& destino) {
    static std::mutex cerrojo;
    static std::unordered_set<std::string> vistos;
    std::error_code error;
    const fs::path absoluto = fs::absolute(destino, error);
    if (error) {
        return true;
    }
    const std::lock_guard bloqueo(cerrojo);
    return vistos.insert(absoluto.native()).second;
}

void BorrarAbandonadosDe(const fs::path& destino) {
    const std::string nombre = destino.filename().native();
    BorrarOcultosSi(DirectorioDe(destino), [&](std::string_view prefijo, std::size_t maximo) {
        return prefijo == Prefijo(nombre, maximo);
    });
}

}  // namespace

void BorrarAbandonados(const fs::path& destino) {
    PrimeraVez(destino);
    BorrarAbandonadosDe(destino);
}

void BorrarAbandonados(const fs::path& directorio,
                       const std::function<bool(std::string_view)>& esDestino) {
    BorrarOcultosSi(directorio, [&](std::string_view prefijo, std::size_t maximo) {
        return esDestino(prefijo) && Prefijo(prefijo, maximo) == prefijo;
    });
}

void BorrarAbandonadosUnaVez(const fs::path& destino) {
    if (PrimeraVez(destino)) {
        BorrarAbandonadosDe(destino);
    }
}

}  // namespace tulmira
