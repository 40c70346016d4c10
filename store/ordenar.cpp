// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/ordenar.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/archivo_entrada.h"
#include "store/cambio.h"
#include "store/error_almacen.h"
#include "store/formato_linea.h"

namespace tulmira {

namespace {

// The exchange sort's order of a table, as the slot numbers of its records.
std::array<std::uint8_t, kCapacidad> Orden(const std::vector<Persona>& tabla) {
    // The exchange sort moves slot numbers rather than whole records, and compares each record's
    // rank among the surnames rather than the surnames: the same exchanges, so the same order,
    // without copying 420 bytes at each one or comparing 25 characters at each of its n² steps.
    const int n = static_cast<int>(tabla.size()) - 1;
    std::array<std::uint8_t, kCapacidad> orden{};
    for (int i = 0; i <= n; ++i) {
        orden[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    std::array<std::uint8_t, kCapacidad> porApellido = orden;
    std::sort(
        porApellido.begin(), porApellido.begin() + n + 1,
        [&](std::uint8_t a, std::uint8_t b) { return tabla[a].Apellido < tabla[b].Apellido; });
    // Equal surnames share a rank, so that a tie is a tie to the exchange sort as well.
    std::array<std::uint8_t, kCapacidad> rango{};
    for (int k = 1; k <= n; ++k) {
        const std::uint8_t actual = porApellido[static_cast<std::size_t>(k)];
        const std::uint8_t previo = porApellido[static_cast<std::size_t>(k - 1)];
        rango[actual] = tabla[actual].Apellido == tabla[previo].Apellido
                            ? rango[previo]
                            : static_cast<std::uint8_t>(k);
    }
    const auto clave = [&](int i) { return rango[orden[static_cast<std::size_t>(i)]]; };
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            if (clave(i) > clave(j)) {
                std::swap(orden[static_cast<std::size_t>(i)], orden[static_cast<std::size_t>(j)]);
            }
        }
    }
    return orden;
}

// Writes the table in the exchange sort's order.
void EscribirOrdenada(const std::vector<Persona>& tabla, std::ostream& salida,
                      const std::string& nombre) {
    const std::array<std::uint8_t, kCapacidad> orden = Orden(tabla);
    for (std::size_t i = 0; i < tabla.size(); ++i) {
        EscribirRegistro(salida, tabla[orden[i]], nombre);
    }
}

void Ordenar(Cambio& cambio) {
    ArchivoEntrada entrada(cambio.Leer(), cambio.Nombre());
    // The lines as read, in the written form, are what is written back: nothing is encoded again.
    std::vector<Persona> tabla;
    std::vector<std::array<char, kLongitudLinea>> lineas;
    tabla.reserve(kCapacidad);
    lineas.reserve(kCapacidad);
    while (!entrada.Fin()) {
        if (tabla.size() == kCapacidad) {
            entrada.LeerLinea();
            throw ErrorAlmacen(TipoError::SubindiceFueraDeIntervalo, entrada.Nombre());
        }
        const std::string_view linea = entrada.LeerLinea();
        std::copy(linea.begin(), linea.end(), lineas.emplace_back().begin());
        tabla.push_back(DecodificarLinea(linea));
    }

    // The exchange sort exchanges nothing in a table already in order, so then the file is
    // left alone when its lines are also in the written form: writing would give the same bytes.
    bool enOrden = true;
    for (std::size_t i = 1; enOrden && i < tabla.size(); ++i) {
        enOrden = !(tabla[i - 1].Apellido > tabla[i].Apellido);
    }
    if (enOrden && entrada.FormaEscrita()) {
        return;
    }
    const std::array<std::uint8_t, kCapacidad> orden = Orden(tabla);
    std::ostream& salida = cambio.Nuevo();
    for (std::size_t i = 0; i < lineas.size(); ++i) {
        const auto& linea = lineas[orden[i]];
        EscribirLinea(salida, {linea.data(), linea.size()}, cambio.Nombre());
    }
}

}  // namespace

std::vector<Persona> LeerTabla(ArchivoEntrada& entrada) {
    std::optional<std::vector<Persona>> tabla = LeerALoSumo(entrada, kCapacidad);
    if (!tabla) {
        throw ErrorAlmacen(TipoError::SubindiceFueraDeIntervalo, entrada.Nombre());
    }
    return std::move(*tabla);
}

void OrdenarArchivo(const std::filesystem::path& archivo) {
    CambiarArchivo(archivo, SiFalta::Error, Ordenar);
}

std::size_t AgregarYOrdenar(const std::filesystem::path& archivo, const ElegirRegistros& elegir) {
    std::size_t agregados = 0;
    CambiarArchivo(archivo, SiFalta::Vacio, [&](Cambio& cambio) {
        std::vector<Persona> tabla;
        {
            ArchivoEntrada entrada(cambio.Leer(), cambio.Nombre());
            tabla = LeerTabla(entrada);
        }
        const std::vector<Persona> nuevos = elegir(tabla);
        agregados = nuevos.size();
        if (nuevos.empty()) {
            return;
        }
        if (tabla.size() + nuevos.size() > kCapacidad) {
            throw ErrorAlmacen(TipoError::SinCapacidad, cambio.Nombre());
        }
        tabla.insert(tabla.end(), nuevos.begin(), nuevos.end());
        EscribirOrdenada(tabla, cambio.Nuevo(), cambio.Nombre());
    });
    return agregados;
}

bool RehacerYOrdenar(const std::filesystem::path& archivo, const RehacerTabla& rehacer) {
    bool escrito = false;
    CambiarArchivo(archivo, SiFalta::Vacio, [&](Cambio& cambio) {
        std::vector<Persona> tabla;
        {
            ArchivoEntrada entrada(cambio.Leer(), cambio.Nombre());
            tabla = LeerTabla(entrada);
        }
        const std::optional<std::vector<Persona>> nueva = rehacer(tabla);
        escrito = nueva.has_value();
        if (!nueva) {
            return;
        }
        if (nueva->size() > kCapacidad) {
            throw ErrorAlmacen(TipoError::SinCapacidad, cambio.Nombre());
        }
        EscribirOrdenada(*nueva, cambio.Nuevo(), cambio.Nombre());
    });
    return escrito;
}

bool CabeOtroRegistro(const std::filesystem::path& archivo) {
    ArchivoEntrada entrada(archivo, SiFalta::Vacio);
    return LeerALoSumo(entrada, kCapacidad - 1).has_value();
}

}  // namespace tulmira
