// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/cp1252.h"

#include <array>

namespace tulmira {

namespace {

// Bytes 0x80 to 0x9F; everything else is the byte's own code point.
constexpr std::array<char32_t, 32> kAlto = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char32_t DecodificarAlto(unsigned char byte) {
    return kAlto[byte - 0x80];
}

std::optional<unsigned char> CodificarAlto(char32_t caracter) {
    for (std::size_t i = 0; i < kAlto.size(); ++i) {
        if (kAlto[i] == caracter) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

}  // namespace tulmira
