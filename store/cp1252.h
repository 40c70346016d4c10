// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <optional>

namespace tulmira {

// Windows-1252, all 256 bytes: the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 controls of the same value, so every byte of a file round-trips.
// Outside 0x80-0x9F a byte is its own code point; decoding is inline.
// Bytes 0x80 to 0x9F.
inline constexpr std::array<char32_t, 32> kAltoCp1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t DecodificarAlto(unsigned char byte);
std::optional<unsigned char> CodificarAlto(char32_t caracter);

inline char32_t DecodificarCp1252(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kAltoCp1252[byte - 0x80U] : byte;
}

inline std::optional<unsigned char> CodificarCp1252(char32_t caracter) {
    if (caracter < 0x80 || (caracter >= 0xA0 && caracter <= 0xFF)) {
        return static_cast<unsigned char>(caracter);
    }
    return CodificarAlto(caracter);
}

// The byte of a character a field can hold: representable in Windows-1252 and neither the double
// quote that delimits fields nor CR or LF, which end lines.
inline std::optional<unsigned char> CodificarParaCampo(char32_t caracter) {
    if (caracter == U'"' || caracter == U'\r' || caracter == U'\n') {
        return std::nullopt;
    }
    return CodificarCp1252(caracter);
}

inline bool CaracterAdmitido(char32_t caracter) {
    return CodificarParaCampo(caracter).has_value();
}

}  // namespace tulmira
