// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/agregar.h"

#include <algorithm>
#include <array>
#include <ostream>

#include "store/cambio.h"
#include "store/error_almacen.h"
#include "store/formato_linea.h"
#include "store/ordenar.h"

namespace tulmira {

namespace {

// Copies at most `limite` bytes of `fd` to `salida`; returns how many, and the last of them and
// how many LFs they hold.
std::uint64_t Copiar(const Descriptor& fd, std::ostream& salida, const std::string& nombre,
                     std::uint64_t limite, char& ultimo, std::uint64_t* saltos = nullptr) {
    std::array<char, 65536> buffer;
    std::uint64_t copiados = 0;
    while (copiados < limite) {
        const std::size_t pedir =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), limite - copiados));
        const std::size_t leido = LeerHasta(fd.Fd(), buffer.data(), pedir, nombre);
        if (leido == 0) {
            break;
        }
        salida.write(buffer.data(), static_cast<std::streamsize>(leido));
        ultimo = buffer[leido - 1];
        if (saltos) {
            *saltos +=
                static_cast<std::uint64_t>(std::count(buffer.data(), buffer.data() + leido, '\n'));
        }
        copiados += leido;
    }
    return copiados;
}

}  // namespace

Agregado AgregarRegistro(const std::filesystem::path& archivo, const Persona& p,
                         LimiteRegistros limite) {
    // Encoded before anything is opened, so a refused character creates no file.
    const std::string linea = CodificarLinea(p, archivo.string());
    const std::uint64_t maximoPrevio =
        limite == LimiteRegistros::Capacidad ? kCapacidad : UINT64_MAX;
    std::uint64_t longitud = 0;
    const auto puesto = CambiarArchivo(archivo, SiFalta::Vacio, [&](Cambio& cambio) {
        std::ostream& nuevo = cambio.Nuevo();
        char ultimo = '\n';
        longitud = 0;
        std::uint64_t lineas = 0;
        if (cambio.Existe()) {
            longitud = Copiar(cambio.Leer(), nuevo, cambio.Nombre(), UINT64_MAX, ultimo, &lineas);
        }
        // Counted under the lock, so two running copies cannot both add the last contact.
        if (lineas + (ultimo != '\n' ? 1 : 0) >= maximoPrevio) {
            throw ErrorAlmacen(TipoError::SinCapacidad, cambio.Nombre());
        }
        // A last line without its line end gets one, so that the new line does not join it.
        if (ultimo == '\r') {
            nuevo << '\n';
        } else if (ultimo != '\n') {
            nuevo << "\r\n";
        }
        nuevo << linea;
    });
    return {*puesto, longitud};
}

bool DeshacerAgregado(const std::filesystem::path& archivo, const Agregado& agregado) {
    bool deshecho = false;
    CambiarArchivo(archivo, SiFalta::Error, [&](Cambio& cambio) {
        deshecho = IdentidadDe(cambio.Estado()) == agregado.resultado;
        if (deshecho) {
            char ultimo = 0;
            Copiar(cambio.Leer(), cambio.Nuevo(), cambio.Nombre(), agregado.longitudAnterior,
                   ultimo);
        }
    });
    return deshecho;
}

}  // namespace tulmira
