// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/borrar.h"

#include "store/archivo_entrada.h"
#include "store/archivo_nuevo.h"
#include "store/cambio.h"
#include "store/error_almacen.h"
#include "store/formato_linea.h"

namespace tulmira {

namespace {

// Deletes record k, or only if it is `esperado` when that is given; false if it is not.
bool Borrar(std::int16_t k, const Persona* esperado, const std::filesystem::path& datos,
            const std::filesystem::path& temporal) {
    bool borrado = true;
    CambiarArchivo(datos, SiFalta::Error, [&](Cambio& cambio) {
        // temp.tmp is written before personas.dat: both under the lock.
        cambio.Bloquear();
        BorrarAbandonadosUnaVez(temporal);
        borrado = esperado == nullptr;
        Descriptor copia;
        {
            ArchivoEntrada entrada(cambio.Leer(), cambio.Nombre());
            // The scratch file holds the contacts too: it gets the data file's mode and owner,
            // never an old scratch file's. A link there is replaced, never followed.
            ArchivoNuevo salida(temporal, temporal.string(), &cambio.Estado());
            std::uint8_t contador = 0;
            // Lines are copied as read, in the written form the reader gives them.
            while (!entrada.Fin()) {
                const std::string_view linea = entrada.LeerLinea();
                if (contador != k) {
                    EscribirLinea(salida.Flujo(), linea, temporal.string());
                } else if (esperado != nullptr) {
                    borrado = DecodificarLinea(linea) == *esperado;
                    if (!borrado) {
                        return;
                    }
                }
                if (contador == UINT8_MAX) {
                    salida.Confirmar();
                    throw ErrorAlmacen(TipoError::Desbordamiento, cambio.Nombre());
                }
                ++contador;
            }
            if (!borrado) {
                return;
            }
            salida.Confirmar();
            copia = salida.Releer();
        }

        // The copy back reads the file just written, not whatever the name may point to by now.
        ArchivoEntrada entrada(std::move(copia), temporal.string());
        std::ostream& nuevo = cambio.Nuevo();
        while (!entrada.Fin()) {
            EscribirLinea(nuevo, entrada.LeerLinea(), cambio.Nombre());
        }
    });
    return borrado;
}

}  // namespace

void BorrarRegistro(std::int16_t k, const std::filesystem::path& datos,
                    const std::filesystem::path& temporal) {
    Borrar(k, nullptr, datos, temporal);
}

bool BorrarRegistroSi(std::int16_t k, const Persona& esperado, const std::filesystem::path& datos,
                      const std::filesystem::path& temporal) {
    return Borrar(k, &esperado, datos, temporal);
}

}  // namespace tulmira
