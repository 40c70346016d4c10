// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace tulmira {

// Case and white space as vCard names, parameters and keywords know them: ASCII only.
inline char Mayuscula(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Mayusculas(std::string_view texto);

inline bool IgualesSinMayusculas(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Mayuscula(x) == Mayuscula(y);
           });
}

// Whether `texto` starts with `prefijo`, given in lower case, in either case.
inline bool EmpiezaSinMayusculas(std::u32string_view texto, std::string_view prefijo) {
    return texto.size() >= prefijo.size() &&
           std::equal(prefijo.begin(), prefijo.end(), texto.begin(), [](char p, char32_t c) {
               return c == static_cast<char32_t>(p) || c == static_cast<char32_t>(Mayuscula(p));
           });
}

// Without the spaces and tabs around it.
std::string_view SinBlancos(std::string_view texto);

// A character of a property's, a group's or a parameter's name: a letter, a digit, '-' or '_'.
constexpr bool CaracterDeNombre(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

inline bool EsNombre(std::string_view nombre) {
    return !nombre.empty() && std::all_of(nombre.begin(), nombre.end(), CaracterDeNombre);
}

}  // namespace tulmira
