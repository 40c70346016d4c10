// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "exportar.h"

#include <istream>

#include "fd_stream.h"
#include "replace_file.h"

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

std::size_t ExportarArchivo(const std::filesystem::path& datos,
                            const std::filesystem::path& destino, const OpcionesVcard& opciones) {
    const std::string nombre = destino.string();
    ArchivoNuevo nuevo(ResolverEnlaces(destino, nombre), nombre, nullptr);
    const std::size_t tarjetas = ExportarFlujo(datos, nuevo.Flujo(), nombre, opciones);
    nuevo.Confirmar();
    return tarjetas;
}

}  // namespace tulmira
