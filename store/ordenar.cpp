// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/ordenar.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/archivo_entrada.h"
#include "store/cambio.h"
#include "store/cp1252.h"
#include "store/error_almacen.h"
#include "store/formato_linea.h"

namespace tulmira {

namespace {

// The exchange sort's order of `n` records, as the slot numbers of the records; `apellido(i)` is
// record i's surname, or anything that compares as it does.
template <typename Apellido>
std::array<std::uint8_t, kCapacidad> Orden(std::size_t n, const Apellido& apellido) {
    // The exchange sort moves slot numbers rather than whole records, and compares each record's
    // rank among the surnames rather than the surnames: the same exchanges, so the same order,
    // without copying 420 bytes at each one or comparing 25 characters at each of its n² steps.
    std::array<std::uint8_t, kCapacidad> orden{};
    for (std::size_t i = 0; i < n; ++i) {
        orden[i] = static_cast<std::uint8_t>(i);
    }
    std::array<std::uint8_t, kCapacidad> porApellido = orden;
    std::sort(porApellido.begin(), porApellido.begin() + static_cast<std::ptrdiff_t>(n),
              [&](std::uint8_t a, std::uint8_t b) { return apellido(a) < apellido(b); });
    // Equal surnames share a rank, so that a tie is a tie to the exchange sort as well.
    std::array<std::uint8_t, kCapacidad> rango{};
    bool empates = false;
    for (std::size_t k = 1; k < n; ++k) {
        const std::uint8_t actual = porApellido[k];
        const std::uint8_t previo = porApellido[k - 1];
        const bool empate = apellido(actual) == apellido(previo);
        rango[actual] = empate ? rango[previo] : static_cast<std::uint8_t>(k);
        empates = empates || empate;
    }
    // Without ties the exchange sort ends in the one order by surname there is.
    if (!empates) {
        return porApellido;
    }
    // Each slot holds its record's rank above its number, and the rank alone decides an
    // exchange; slot i's value stays in a register and the exchange is a choice, not a branch.
    std::array<std::uint16_t, kCapacidad> puesto{};
    for (std::size_t i = 0; i < n; ++i) {
        puesto[i] = static_cast<std::uint16_t>(rango[i] << 8U | i);
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::uint16_t actual = puesto[i];
        for (std::size_t j = i + 1; j < n; ++j) {
            const std::uint16_t otro = puesto[j];
            const bool cambia = (actual >> 8U) > (otro >> 8U);
            puesto[j] = cambia ? actual : otro;
            actual = cambia ? otro : actual;
        }
        puesto[i] = actual;
    }
    for (std::size_t i = 0; i < n; ++i) {
        orden[i] = static_cast<std::uint8_t>(puesto[i]);
    }
    return orden;
}

// Writes the table in the exchange sort's order.
void EscribirOrdenada(const std::vector<Persona>& tabla, std::ostream& salida,
                      const std::string& nombre) {
    const std::array<std::uint8_t, kCapacidad> orden = Orden(
        tabla.size(), [&](std::size_t i) -> const auto& { return tabla[i].Apellido; });
    // Encoded in order, so that the first record refused is the one a record at a time would
    // refuse; written at once.
    std::string lineas;
    lineas.reserve(tabla.size() * kLongitudLinea);
    for (std::size_t i = 0; i < tabla.size(); ++i) {
        AnadirRegistro(lineas, tabla[orden[i]], nombre);
    }
    EscribirLinea(salida, lineas, nombre);
}

// Each byte's place among the 256 characters of Windows-1252 in code point order: the bytes of
// a surname so mapped compare as its characters do.
constexpr std::array<std::uint8_t, 256> kPuestoCp1252 = [] {
    std::array<std::uint8_t, 256> bytes{};
    for (std::size_t b = 0; b < bytes.size(); ++b) {
        bytes[b] = static_cast<std::uint8_t>(b);
    }
    const auto caracter = [](std::uint8_t b) {
        return b >= 0x80 && b <= 0x9F ? kAltoCp1252[b - 0x80U] : char32_t{b};
    };
    std::sort(bytes.begin(), bytes.end(),
              [&](std::uint8_t a, std::uint8_t b) { return caracter(a) < caracter(b); });
    std::array<std::uint8_t, 256> puesto{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        puesto[bytes[i]] = static_cast<std::uint8_t>(i);
    }
    return puesto;
}();

constexpr std::size_t kAnchoApellido = decltype(Persona::Apellido)::kAncho;
using ClaveApellido = std::array<std::uint8_t, kAnchoApellido>;

ClaveApellido ClaveDe(std::string_view linea) {
    ClaveApellido clave{};
    for (std::size_t i = 0; i < clave.size(); ++i) {
        clave[i] = kPuestoCp1252[static_cast<unsigned char>(linea[1 + i])];
    }
    return clave;
}

void Ordenar(Cambio& cambio) {
    ArchivoEntrada entrada(cambio.Leer(), cambio.Nombre());
    // The lines as read, in the written form, are what is written back, ordered by their
    // surnames' bytes: nothing is decoded or encoded again.
    std::vector<std::array<char, kLongitudLinea>> lineas;
    std::vector<ClaveApellido> apellidos;
    lineas.reserve(kCapacidad);
    apellidos.reserve(kCapacidad);
    while (!entrada.Fin()) {
        if (lineas.size() == kCapacidad) {
            entrada.LeerLinea();
            throw ErrorAlmacen(TipoError::SubindiceFueraDeIntervalo, entrada.Nombre());
        }
        const std::string_view linea = entrada.LeerLinea();
        std::copy(linea.begin(), linea.end(), lineas.emplace_back().begin());
        apellidos.push_back(ClaveDe(linea));
    }

    // The exchange sort exchanges nothing in a table already in order, so then the file is
    // left alone when its lines are also in the written form: writing would give the same bytes.
    bool enOrden = true;
    for (std::size_t i = 1; enOrden && i < apellidos.size(); ++i) {
        enOrden = !(apellidos[i - 1] > apellidos[i]);
    }
    if (enOrden && entrada.FormaEscrita()) {
        return;
    }
    const std::array<std::uint8_t, kCapacidad> orden = Orden(
        lineas.size(), [&](std::size_t i) -> const auto& { return apellidos[i]; });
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
