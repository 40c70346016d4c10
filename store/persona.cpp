// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/persona.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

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

std::u32string_view Recortar(std::u32string_view texto) {
    const auto inicio = texto.find_first_not_of(U' ');
    if (inicio == std::u32string_view::npos) {
        return {};
    }
    const auto fin = texto.find_last_not_of(U' ');
    // For " a b " inicio is 1 and fin is 3, so 3 characters remain, the inner space among them.
    // The result is a view into the caller's text.
    return texto.substr(inicio, fin - inicio + 1);
}

}  // namespace tulmira
