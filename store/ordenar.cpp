// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/ordenar.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "store/archivo_entrada.h"
#include "store/cambio.h"
#include "store/error_almacen.h"
#include "store/formato_linea.h"

namespace tulmira {

namespace {

// The records of a file, at most kCapacidad: the 102nd is read, then refused.
std::vector<Persona> LeerTabla(ArchivoEntrada& entrada, const std::string& nombre) {
    // The table's 101 slots are reserved, not filled: each is written once, from its line.
    std::vector<Persona> tabla;
    tabla.reserve(kCapacidad);
    while (!entrada.Fin()) {
        if (tabla.size() == kCapacidad) {
            entrada.Leer();
            throw ErrorAlmacen(TipoError::SubindiceFueraDeIntervalo, nombre);
        }
        tabla.push_back(entrada.Leer());
    }
    return tabla;
}

// Writes the table in the exchange sort's order.
void EscribirOrdenada(const std::vector<Persona>& tabla, std::ostream& salida,
                      const std::string& nombre) {
    // The exchange sort moves slot numbers rather than whole records: the same exchanges, so
    // the same order, without copying 420 bytes at each one.
    const int n = static_cast<int>(tabla.size()) - 1;
    std::array<std::uint8_t, kCapacidad> orden{};
    for (int i = 0; i <= n; ++i) {
        orden[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    const auto apellido = [&](int i) -> const auto& {
        return tabla[orden[static_cast<std::size_t>(i)]].Apellido;
    };
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            if (apellido(i) > apellido(j)) {
                std::swap(orden[static_cast<std::size_t>(i)], orden[static_cast<std::size_t>(j)]);
            }
        }
    }
    for (int i = 0; i <= n; ++i) {
        EscribirRegistro(salida, tabla[orden[static_cast<std::size_t>(i)]], nombre);
    }
}

void Ordenar(Cambio& cambio) {
    ArchivoEntrada entrada(cambio.Leer(), cambio.Nombre());
    const std::vector<Persona> tabla = LeerTabla(entrada, cambio.Nombre());

    // The exchange sort exchanges nothing in a table already in order, so then the file is
    // left alone when its lines are also in the written form: writing would give the same bytes.
    bool enOrden = true;
    for (std::size_t i = 1; enOrden && i < tabla.size(); ++i) {
        enOrden = !(tabla[i - 1].Apellido > tabla[i].Apellido);
    }
    if (enOrden && entrada.FormaEscrita()) {
        return;
    }
    EscribirOrdenada(tabla, cambio.Nuevo(), cambio.Nombre());
}

}  // namespace

void OrdenarArchivo(const std::filesystem::path& archivo) {
    CambiarArchivo(archivo, false, Ordenar);
}

std::size_t AgregarYOrdenar(const std::filesystem::path& archivo, const ElegirRegistros& elegir) {
    std::size_t agregados = 0;
    CambiarArchivo(archivo, true, [&](Cambio& cambio) {
        std::vector<Persona> tabla;
        if (cambio.Existe()) {
            ArchivoEntrada entrada(cambio.Leer(), cambio.Nombre());
            tabla = LeerTabla(entrada, cambio.Nombre());
        }
        const std::vector<Persona> nuevos = elegir(tabla);
        agregados = nuevos.size();
        if (nuevos.empty()) {
            return;
        }
        if (tabla.size() + nuevos.size() > kCapacidad) {
            throw ErrorAlmacen(TipoError::SubindiceFueraDeIntervalo, cambio.Nombre());
        }
        tabla.insert(tabla.end(), nuevos.begin(), nuevos.end());
        EscribirOrdenada(tabla, cambio.Nuevo(), cambio.Nombre());
    });
    return agregados;
}

bool CabeOtroRegistro(const std::filesystem::path& archivo) {
    std::error_code error;
    if (!std::filesystem::exists(archivo, error) && !error) {
        return true;
    }
    ArchivoEntrada entrada(archivo);
    for (int n = 0; n < kCapacidad; ++n) {
        if (entrada.Fin()) {
            return true;
        }
        entrada.Leer();
    }
    return false;
}

}  // namespace tulmira
