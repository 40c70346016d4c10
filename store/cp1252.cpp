// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/cp1252.h"

namespace tulmira {

char32_t DecodificarAlto(unsigned char byte) {
    return kAltoCp1252[byte - 0x80];
}

std::optional<unsigned char> CodificarAlto(char32_t caracter) {
    for (std::size_t i = 0; i < kAltoCp1252.size(); ++i) {
        if (kAltoCp1252[i] == caracter) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

}  // namespace tulmira
