// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>

namespace tulmira {

// Windows-1252, all 256 bytes: the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 controls of the same value, so every byte of a file round-trips.
// Outside 0x80-0x9F a byte is its own code point; that common case is inline.
char32_t DecodificarAlto(unsigned char byte);
std::optional<unsigned char> CodificarAlto(char32_t caracter);

inline char32_t DecodificarCp1252(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? DecodificarAlto(byte) : byte;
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
