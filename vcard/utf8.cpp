// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/utf8.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace tulmira {

// Converts between UTF-32 and UTF-8. Encoding goes through CodificarUtf8, which picks the length
// by range and checks nothing. Decoding is done by the overload that fills the caller's string,
// with the optional one as a wrapper, and is all or nothing: the first bad sequence ends it.
std::size_t CodificarUtf8(char32_t caracter, char* destino) {
    const auto c = static_cast<std::uint32_t>(caracter);
    if (c < 0x80) {
        destino[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        destino[0] = static_cast<char>(0xC0 | (c >> 6));
        destino[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        destino[0] = static_cast<char>(0xE0 | (c >> 12));
        destino[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        destino[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    destino[0] = static_cast<char>(0xF0 | (c >> 18));
    destino[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    destino[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    destino[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

void AnadirUtf8(std::string& salida, char32_t caracter) {
    std::array<char, 4> bytes{};
    salida.append(bytes.data(), CodificarUtf8(caracter, bytes.data()));
}

std::string Utf8(std::u32string_view texto) {
    std::string salida;
    // The least it can take, exact for ASCII; other characters make the string grow.
    salida.reserve(texto.size());
    for (const char32_t c : texto) {
        AnadirUtf8(salida, c);
    }
    return salida;
}

std::optional<std::u32string> DecodificarUtf8(std::string_view bytes) {
    std::u32string texto;
    if (!DecodificarUtf8(bytes, texto)) {
        return std::nullopt;
    }
    return texto;
}

namespace {

// The length of the sequence that starts with `b`, the bits it gives and the least code point it
// may encode; a length of 0 for a byte no sequence starts with.
struct Inicio {
    std::size_t largo = 0;
    std::uint32_t bits = 0;
    std::uint32_t minimo = 0;
};

Inicio InicioDe(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) {
        return {2, b & 0x1FU, 0x80};
    }
    if (b >= 0xE0 && b <= 0xEF) {
        return {3, b & 0x0FU, 0x800};
    }
    if (b >= 0xF0 && b <= 0xF4) {
        return {4, b & 0x07U, 0x10000};
    }
    return {};
}

// The code point of the sequence at `bytes[i]`, which is no ASCII; nullopt when refused.
std::optional<char32_t> Secuencia(std::string_view bytes, std::size_t i, std::size_t& largo) {
    const Inicio inicio = InicioDe(static_cast<unsigned char>(bytes[i]));
    largo = inicio.largo;
    if (largo == 0 || bytes.size() - i < largo) {
        return std::nullopt;
    }
    std::uint32_t c = inicio.bits;
    for (std::size_t k = 1; k < largo; ++k) {
        const auto siguiente = static_cast<unsigned char>(bytes[i + k]);
        if ((siguiente & 0xC0U) != 0x80) {
            return std::nullopt;
        }
        c = (c << 6) | (siguiente & 0x3FU);
    }
    if (c < inicio.minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return std::nullopt;
    }
    return static_cast<char32_t>(c);
}

}  // namespace

bool EsUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        for (std::uint64_t ocho = 0; i + 8 <= bytes.size(); i += 8) {
            std::memcpy(&ocho, bytes.data() + i, 8);
            if ((ocho & 0x8080808080808080U) != 0) {
                break;
            }
        }
        while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
        }
        if (i == bytes.size()) {
            break;
        }
        // A lead byte of two and its continuation are always a code point, as Latin letters are.
        if (const auto b = static_cast<unsigned char>(bytes[i]);
            b >= 0xC2 && b <= 0xDF && i + 1 < bytes.size() &&
            (static_cast<unsigned char>(bytes[i + 1]) & 0xC0U) == 0x80) {
            i += 2;
            continue;
        }
        std::size_t largo = 0;
        if (!Secuencia(bytes, i, largo)) {
            return false;
        }
        i += largo;
    }
    return true;
}

bool DecodificarUtf8(std::string_view bytes, std::u32string& texto) {
    // Never more code points than bytes: written in place, then cut to size.
    texto.resize(bytes.size());
    std::size_t n = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Runs of ASCII, most of a card, are copied as they are: eight bytes tested at once, then
        // widened in a loop the compiler vectorises.
        char32_t* destino = texto.data();
        const char* origen = bytes.data();
        for (std::uint64_t ocho = 0; i + 8 <= bytes.size(); i += 8, n += 8) {
            std::memcpy(&ocho, origen + i, 8);
            if ((ocho & 0x8080808080808080U) != 0) {
                break;
            }
            for (std::size_t k = 0; k < 8; ++k) {
                destino[n + k] = static_cast<unsigned char>(origen[i + k]);
            }
        }
        while (i < bytes.size() && static_cast<unsigned char>(origen[i]) < 0x80) {
            destino[n++] = static_cast<unsigned char>(origen[i++]);
        }
        if (i == bytes.size()) {
            break;
        }
        std::size_t largo = 0;
        const std::optional<char32_t> c = Secuencia(bytes, i, largo);
        if (!c) {
            return false;
        }
        texto[n++] = *c;
        i += largo;
    }
    texto.resize(n);
    return true;
}

}  // namespace tulmira
