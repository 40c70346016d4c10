// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "borrar.h"

#include "line_format.h"
#include "record_file.h"
#include "replace_file.h"
#include "store_error.h"

namespace tulmira {

void BorrarRegistro(std::int16_t k, const std::filesystem::path& datos,
                    const std::filesystem::path& temporal) {
    Descriptor copia;
    {
        ArchivoEntrada entrada(datos);
        ArchivoNuevo salida(temporal, Enlace::ReemplazarNombre);
        std::uint8_t contador = 0;
        while (!entrada.Fin()) {
            const Persona p = entrada.Leer();
            if (contador != k) {
                EscribirRegistro(salida.Flujo(), p, temporal.string());
            }
            if (contador == UINT8_MAX) {
                salida.Confirmar();
                throw ErrorAlmacen(TipoError::Desbordamiento, datos.string());
            }
            ++contador;
        }
        copia = salida.Confirmar();
    }

    // The copy back reads the file just written, not whatever the name may point to by now.
    ArchivoEntrada entrada(std::move(copia), temporal.string());
    ArchivoNuevo salida(datos, Enlace::ReemplazarDestino);
    while (!entrada.Fin()) {
        EscribirRegistro(salida.Flujo(), entrada.Leer(), datos.string());
    }
    salida.Confirmar();
}

}  // namespace tulmira
