// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/ascii.h"

namespace tulmira {

// Each byte goes through Mayuscula, so the bytes of UTF-8 sequences stay as they are.
std::string Mayusculas(std::string_view texto) {
    std::string mayusculas(texto);
    for (char& c : mayusculas) {
        c = Mayuscula(c);
    }
    return mayusculas;
}

std::string_view SinBlancos(std::string_view texto) {
    const auto inicio = texto.find_first_not_of(" \t");
    if (inicio == std::string_view::npos) {
        return {};
    }
    // With two spaces before ab and one after, inicio is 2 and the last index 3, so 2 characters
    // are kept.
    return texto.substr(inicio, texto.find_last_not_of(" \t") - inicio + 1);
}

}  // namespace tulmira
