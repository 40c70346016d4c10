// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/exportar.h"

#include <sys/stat.h>

#include <istream>
#include <ostream>

#include "store/archivo_nuevo.h"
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

// Reads every line once, so that a malformed one throws before anything is written, then goes
// back to the start. Through the descriptor: a file renamed over the name meanwhile is not read.
void Comprobar(const Descriptor& fd, const std::string& nombre) {
    LecturaFd buffer(fd.Fd(), nombre);
    std::istream registros(&buffer);
    registros.exceptions(std::ios::badbit);
    LectorRegistros lector(registros, nombre);
    while (!lector.Fin()) {
        lector.Leer();
    }
    Rebobinar(fd.Fd(), nombre);
}

}  // namespace

std::size_t ExportarFlujo(const std::filesystem::path& datos, std::ostream& salida,
                          const std::string& nombreSalida, const OpcionesVcard& opciones) {
    const std::string nombre = datos.string();
    struct stat estado {};
    const Descriptor fd = AbrirRegular(datos, nombre, estado);
    // A stream cannot take back what it was given.
    Comprobar(fd, nombre);
    return Exportar(fd, nombre, salida, nombreSalida, opciones);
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
