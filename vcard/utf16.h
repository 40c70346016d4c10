// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tulmira {

// The halves of a surrogate pair, and the code point they make together.
inline bool EsSustitutoAlto(char16_t unidad) {
    return unidad >= 0xD800 && unidad <= 0xDBFF;
}
inline bool EsSustitutoBajo(char16_t unidad) {
    return unidad >= 0xDC00 && unidad <= 0xDFFF;
}
inline char32_t UnirSustitutos(char16_t alto, char16_t bajo) {
    return 0x10000 + ((static_cast<char32_t>(alto) - 0xD800) << 10) +
           (static_cast<char32_t>(bajo) - 0xDC00);
}

// UTF-16 of one byte order turned into UTF-8 a block at a time, in bounded memory. What is not
// UTF-16 (a lone surrogate of either half, an odd last byte) becomes U+FFFD, which no field can
// hold: a card that keeps one is refused, and elsewhere it does no harm.
class DecodificadorUtf16 {
public:
    // The decoder a source's first bytes ask for: their BOM (FF FE or FE FF), if they start with
    // one; nullopt otherwise.
    static std::optional<DecodificadorUtf16> PorBom(std::string_view inicio);
    static constexpr std::size_t kLargoBom = 2;

    // The room Decodificar needs for `n` bytes, and Terminar needs at the end.
    static constexpr std::size_t Cabida(std::size_t n) { return (n + 1) / 2 * 3 + 3; }
    static constexpr std::size_t kCabidaFinal = 6;

    // Writes the UTF-8 of `bytes` to `destino`, which has room for Cabida(bytes.size()), and
    // returns how many bytes it wrote; a unit or a surrogate pair cut by the end of `bytes` is
    // held until the next call.
    std::size_t Decodificar(std::string_view bytes, char* destino);
    // At the end of the input: U+FFFD for anything held, into room for kCabidaFinal.
    std::size_t Terminar(char* destino);

private:
    explicit DecodificadorUtf16(bool bigEndian) : m_bigEndian(bigEndian) {}
    std::size_t Unidad(char16_t unidad, char* destino);

    bool m_bigEndian;
    int m_byte = -1;      // the first byte of a unit, when a block ended after it
    char16_t m_alto = 0;  // a high surrogate waiting for its low half
};

}  // namespace tulmira
