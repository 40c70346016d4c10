// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>

namespace tulmira {

// A character that a text value writes as a backslash and a letter; readers take the letter in
// either case.
struct EscapeTexto {
    char caracter;
    char letra;
};

inline constexpr std::array<EscapeTexto, 4> kEscapesTexto{{
    {'\\', '\\'},
    {',', ','},
    {';', ';'},
    {'\n', 'n'},
}};

}  // namespace tulmira
