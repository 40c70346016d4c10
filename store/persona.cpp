// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/persona.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <type_traits>

namespace tulmira {

// The positions must agree with ParaCadaCampo and kAnchos. The view points into `p`, so it lasts
// no longer than the record does.
std::u32string_view TextoCampo(const Persona& p, std::size_t indice) {
    switch (indice) {
        case 0:
            return p.Apellido.Texto();
        case 1:
            return p.Nombre.Texto();
        case 2:
            return p.Direccion.Texto();
        case 3:
            return p.Telefono.Texto();
        case 4:
            return p.Email.Texto();
        default:
            throw std::out_of_range("field index");
    }
}

void AsignarCampo(Persona& p, std::size_t indice, std::u32string_view valor) {
    switch (indice) {
        case 0:
            return p.Apellido.Asignar(valor);
        case 1:
            return p.Nombre.Asignar(valor);
        case 2:
            return p.Direccion.Asignar(valor);
        case 3:
            return p.Telefono.Asignar(valor);
        case 4:
            return p.Email.Asignar(valor);
        default:
            throw std::out_of_range("field index");
    }
}

// Needs no separators: with fixed widths each field starts at the same offset in every key, the
// second at 25 and the third at 45.
std::u32string ClaveRegistro(const Persona& p) {
    std::u32string clave;
    clave.reserve(std::accumulate(kAnchos.begin(), kAnchos.end(), std::size_t{0}));
    ParaCadaCampo(p, [&](const auto& campo) { clave += campo.Texto(); });
    return clave;
}

std::u32string ClaveMostrada(const Persona& p) {
    std::u32string clave;
    clave.reserve(std::accumulate(kAnchos.begin(), kAnchos.end(), std::size_t{0}));
    // Padded back to the width, a field trimmed of its leading spaces keeps the key unambiguous.
    ParaCadaCampo(p, [&](const auto& campo) {
        const std::u32string_view texto = campo.Texto();
        // In a field of spaces alone the search gives npos; capped to the width, it makes substr
        // empty, and the append below then restores all the spaces.
        const std::size_t inicio = std::min(texto.find_first_not_of(U' '), texto.size());
        clave += texto.substr(inicio);
        // A first name stored as two spaces and "Ana" adds 18 characters, then 2 spaces: the same
        // 20 that plain "Ana" gives.
        clave.append(inicio, U' ');
    });
    return clave;
}

namespace {

Persona Mostrada(const Persona& p) {
    Persona mostrada = p;
    ParaCadaCampo(mostrada, [](auto& campo) {
        const std::u32string_view texto = campo.Texto();
        const std::size_t inicio = std::min(texto.find_first_not_of(U' '), texto.size());
        if (inicio > 0) {
            // Through a copy: Asignar must not read the field it writes.
            std::array<char32_t, kAnchoMaximo> resto{};
            const std::size_t n = texto.substr(inicio).copy(resto.data(), resto.size());
            campo.Asignar({resto.data(), n});
        }
    });
    return mostrada;
}

std::size_t HashDe(const Persona& p) {
    // The record's bytes eight at a time into four sums of their own, so that the multiplications
    // overlap instead of waiting for each other; nothing is at stake.
    static_assert(std::has_unique_object_representations_v<Persona>);
    constexpr std::uint64_t kMultiplo = 0x9E3779B97F4A7C15U;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&p);
    constexpr std::size_t kPalabras = sizeof(Persona) / 8;
    std::array<std::uint64_t, 4> h = {1, 2, 3, 4};
    for (std::size_t i = 0; i < kPalabras; ++i) {
        std::uint64_t palabra = 0;
        std::memcpy(&palabra, bytes + 8 * i, 8);
        h[i % 4] = (h[i % 4] ^ palabra) * kMultiplo;
    }
    std::uint64_t resto = 0;
    std::memcpy(&resto, bytes + 8 * kPalabras, sizeof(Persona) - 8 * kPalabras);
    std::uint64_t total = resto;
    for (const std::uint64_t parte : h) {
        total = (total ^ parte ^ (parte >> 29)) * kMultiplo;
    }
    return static_cast<std::size_t>(total ^ (total >> 32));
}

}  // namespace

RegistroMostrado::RegistroMostrado(const Persona& p)
    : persona(Mostrada(p)), hash(HashDe(persona)) {}

std::u32string_view Recortar(std::u32string_view texto) {
    // Plain loops: the library's find_first_not_of looks each character up in a set of one.
    std::size_t inicio = 0;
    std::size_t fin = texto.size();
    while (inicio < fin && texto[inicio] == U' ') {
        ++inicio;
    }
    while (fin > inicio && texto[fin - 1] == U' ') {
        --fin;
    }
    return texto.substr(inicio, fin - inicio);
}

}  // namespace tulmira
