// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/exportar.h"

#include <sys/stat.h>

#include <cerrno>
#include <istream>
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

std::size_t Exportar(const Descriptor& fd, const std::string& nombre, std::ostream& salida,
                     const std::string& nombreSalida, const OpcionesVcard& opciones) {
    LecturaFd buffer(fd.Fd(), nombre);
    std::istream registros(&buffer);
    return ExportarVcard(registros, nombre, salida, nombreSalida, opciones);
}

// The cards wait, up to this many bytes, until every line is read: a personas.dat within the
// capacity comes to some 30 KiB of them. Past it the rest of the lines are only checked, and the
// file is read again for the cards, so that memory stays bounded however large the file.
constexpr std::size_t kRetenidoMaximo = std::size_t{1} << 20;

// The cards of every record, when they come to at most kRetenidoMaximo bytes; otherwise nothing,
// with every line read all the same, so that a malformed one throws before anything is written,
// and the descriptor back at the start. Through the descriptor: a file renamed over the name
// meanwhile is not read.
std::optional<std::string> Retener(const Descriptor& fd, const std::string& nombre,
                                   const OpcionesVcard& opciones, std::size_t& tarjetas) {
    LecturaFd buffer(fd.Fd(), nombre);
    std::istream registros(&buffer);
    registros.exceptions(std::ios::badbit);
    LectorRegistros lector(registros, nombre);
    ExportadorVcard exportador(opciones);
    std::string texto;
    tarjetas = 0;
    while (!lector.Fin() && texto.size() <= kRetenidoMaximo) {
        texto += exportador.Exportar(lector.Leer()).texto;
        ++tarjetas;
    }
    if (lector.Fin()) {
        return texto;
    }
    while (!lector.Fin()) {
        lector.Leer();
    }
    Rebobinar(fd.Fd(), nombre);
    return std::nullopt;
}

}  // namespace

std::size_t ExportarFlujo(const std::filesystem::path& datos, std::ostream& salida,
                          const std::string& nombreSalida, const OpcionesVcard& opciones) {
    const std::string nombre = datos.string();
    struct stat estado {};
    const Descriptor fd = AbrirRegular(datos, nombre, estado);
    // A stream cannot take back what it was given.
    std::size_t tarjetas = 0;
    const std::optional<std::string> retenido = Retener(fd, nombre, opciones, tarjetas);
    if (!retenido) {
        return Exportar(fd, nombre, salida, nombreSalida, opciones);
    }
    salida.write(retenido->data(), static_cast<std::streamsize>(retenido->size()));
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
    const std::size_t tarjetas = Exportar(fd, datos.string(), nuevo.Flujo(), nombre, opciones);
    nuevo.Confirmar();
    return tarjetas;
}

}  // namespace tulmira
