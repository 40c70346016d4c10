// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/persona.h"

#include <stdexcept>

namespace tulmira {

std::u32string_view TextoCampo(const Persona& p, std::size_t indice) {
    std::u32string_view texto;
    std::size_t i = 0;
    ParaCadaCampo(p, [&](const auto& campo) {
        if (i++ == indice) {
            texto = campo.Texto();
        }
    });
    if (indice >= kNumeroCampos) {
        throw std::out_of_range("field index");
    }
    return texto;
}

void AsignarCampo(Persona& p, std::size_t indice, std::u32string_view valor) {
    if (indice >= kNumeroCampos) {
        throw std::out_of_range("field index");
    }
    std::size_t i = 0;
    ParaCadaCampo(p, [&](auto& campo) {
        if (i++ == indice) {
            campo.Asignar(valor);
        }
    });
}

std::u32string_view Recortar(std::u32string_view texto) {
    const auto inicio = texto.find_first_not_of(U' ');
    if (inicio == std::u32string_view::npos) {
        return {};
    }
    const auto fin = texto.find_last_not_of(U' ');
    return texto.substr(inicio, fin - inicio + 1);
}

}  // namespace tulmira
