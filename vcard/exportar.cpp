// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/exportar.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "store/archivo_nuevo.h"
#include "store/error_almacen.h"
#include "store/flujo_fd.h"
#include "store/formato_linea.h"
#include "store/posix.h"

namespace tulmira {

namespace {

// The cards wait, up to this many bytes, until every line is read: a personas.dat within the
// capacity comes to some 30 KiB of them. Past it every line is read again, only checked and
// noted in LineasRepetidas, and then a third time for the cards, so that memory stays bounded
// however large the file.
constexpr std::size_t kRetenidoMaximo = std::size_t{1} << 20;

// The bytes of cards a byte of personas.dat gives, a little more than a full record's do.
constexpr std::size_t kRetenidoTipico = 3;

// What the reading that comes before any card goes out found.
struct Retenido {
    std::optional<std::string> texto;  // the cards, when they come to at most kRetenidoMaximo
    std::size_t tarjetas = 0;
    std::unique_ptr<LineasRepetidas> repetidas;  // otherwise, the lines that may repeat
};

// Reads every line of `fd`, so that a malformed one throws before anything is written, and
// returns the cards, or else the lines that may repeat with the descriptor back at the start.
// Through the descriptor: a file renamed over the name meanwhile is not read.
Retenido Retener(const Descriptor& fd, const std::string& nombre, std::size_t tamano,
                 const OpcionesVcard& opciones) {
    Retenido retenido;
    {
        LecturaFd buffer(fd.Fd(), nombre);
        std::istream registros(&buffer);
        registros.exceptions(std::ios::badbit);
        LectorRegistros lector(registros, nombre);
        ExportadorVcard exportador(opciones);
        // Room for what a file of this size usually gives, so that the text is seldom moved.
        std::string texto;
        texto.reserve(std::min(kRetenidoTipico * tamano, kRetenidoMaximo));
        while (!lector.Fin() && texto.size() <= kRetenidoMaximo) {
            exportador.Anadir(texto, lector.LeerLinea());
            ++retenido.tarjetas;
        }
        if (lector.Fin()) {
            retenido.texto = std::move(texto);
            return retenido;
        }
    }
    Rebobinar(fd.Fd(), nombre);
    retenido.repetidas = std::make_unique<LineasRepetidas>();
    {
        LecturaFd buffer(fd.Fd(), nombre);
        std::istream registros(&buffer);
        registros.exceptions(std::ios::badbit);
        LectorRegistros lector(registros, nombre);
        while (!lector.Fin()) {
            retenido.repetidas->Anotar(lector.LeerLinea());
        }
    }
    Rebobinar(fd.Fd(), nombre);
    return retenido;
}

// Every card of `datos` on `salida`, after every line has been read.
std::size_t Exportar(const Descriptor& fd, const std::string& nombre, std::size_t tamano,
                     std::ostream& salida, const std::string& nombreSalida,
                     const OpcionesVcard& opciones) {
    const Retenido retenido = Retener(fd, nombre, tamano, opciones);
    if (retenido.texto) {
        salida.write(retenido.texto->data(), static_cast<std::streamsize>(retenido.texto->size()));
        if (!salida) {
            throw ErrorAlmacen::Sistema(nombreSalida, EIO);
        }
        return retenido.tarjetas;
    }
    LecturaFd buffer(fd.Fd(), nombre);
    std::istream registros(&buffer);
    return ExportarVcard(registros, nombre, salida, nombreSalida, opciones,
                         retenido.repetidas.get());
}

}  // namespace

std::size_t ExportarFlujo(const std::filesystem::path& datos, std::ostream& salida,
                          const std::string& nombreSalida, const OpcionesVcard& opciones) {
    const std::string nombre = datos.string();
    struct stat estado {};
    const Descriptor fd = AbrirRegular(datos, nombre, estado);
    // A stream cannot take back what it was given.
    const std::size_t tarjetas = Exportar(fd, nombre, static_cast<std::size_t>(estado.st_size),
                                          salida, nombreSalida, opciones);
    salida.flush();
    if (!salida) {
        throw ErrorAlmacen::Sistema(nombreSalida, EIO);
    }
    return tarjetas;
}

std::optional<std::size_t> ExportarArchivo(const std::filesystem::path& datos,
                                           const std::filesystem::path& destino,
                                           const OpcionesVcard& opciones) {
    const std::string nombre = destino.string();
    // Renaming over what such a name leads to would lose what was written there before.
    if (const std::optional<int> fd = DescriptorNombrado(destino, nombre)) {
        if (MismoArchivo(datos, *fd)) {
            return std::nullopt;
        }
        EscrituraFd buffer(*fd, nombre);
        std::ostream salida(&buffer);
        salida.exceptions(std::ios::badbit);
        return ExportarFlujo(datos, salida, nombre, opciones);
    }
    // A link keeps pointing where it did: what it leads to is replaced, as the store does.
    const std::filesystem::path real = ResolverEnlaces(destino, nombre);
    const std::optional<struct stat> existente = EstadoDe(real, nombre);
    if (existente) {
        ComprobarRegular(*existente, nombre);
        if (MismoArchivo(datos, *existente)) {
            return std::nullopt;
        }
        // A file that could not be opened for writing is not replaced behind its back either.
        ComprobarEscritura(real, nombre);
    }
    BorrarAbandonados(real);
    ArchivoNuevo nuevo(real, nombre, existente ? &*existente : nullptr);
    struct stat estado {};
    const Descriptor fd = AbrirRegular(datos, datos.string(), estado);
    const std::size_t tarjetas =
        Exportar(fd, datos.string(), static_cast<std::size_t>(estado.st_size), nuevo.Flujo(),
                 nombre, opciones);
    nuevo.Confirmar();
    return tarjetas;
}

}  // namespace tulmira
