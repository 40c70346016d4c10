// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/exportar.h"

#include <sys/stat.h>

#include <istream>

#include "store/archivo_nuevo.h"
#include "store/flujo_fd.h"
#include "store/posix.h"

namespace tulmira {

std::size_t ExportarFlujo(const std::filesystem::path& datos, std::ostream& salida,
                          const std::string& nombreSalida, const OpcionesVcard& opciones) {
    const std::string nombre = datos.string();
    struct stat estado {};
    const Descriptor fd = AbrirRegular(datos, nombre, estado);
    LecturaFd buffer(fd.Fd(), nombre);
    std::istream registros(&buffer);
    return ExportarVcard(registros, nombre, salida, nombreSalida, opciones);
}

std::optional<std::size_t> ExportarArchivo(const std::filesystem::path& datos,
                                           const std::filesystem::path& destino,
                                           const OpcionesVcard& opciones) {
    const std::string nombre = destino.string();
    // A link keeps pointing where it did: what it leads to is replaced, as the store does.
    const std::filesystem::path real = ResolverEnlaces(destino, nombre);
    const std::optional<struct stat> existente = EstadoDe(real, nombre);
    if (existente) {
        ComprobarRegular(*existente, nombre);
        if (MismoArchivo(datos, *existente)) {
            return std::nullopt;
        }
    }
    ArchivoNuevo nuevo(real, nombre, existente ? &*existente : nullptr);
    const std::size_t tarjetas = ExportarFlujo(datos, nuevo.Flujo(), nombre, opciones);
    nuevo.Confirmar();
    return tarjetas;
}

}  // namespace tulmira
