// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/texto_mostrable.h"

#include <algorithm>

#include "vcard/utf8.h"

namespace tulmira {

// Sorts code points into controls, noncharacters and invisible ones, and uses the first two
// classes to turn text into something that can be shown. The UTF-8 overload decodes to code points
// and hands them to the UTF-32 one, so replacing and cutting happen in one place and `maximo`
// counts code points, not bytes.
bool EsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x61C || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F);
}

bool EsNoCaracter(char32_t c) {
    // The mask ignores the lowest bit and the plane, so one comparison catches both ends: 0x1FFFE
    // and 0x1FFFF each give 0xFFFE.
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFEU) == 0xFFFEU ||
           (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
}

bool EsInvisible(char32_t c) {
    return EsControl(c) || EsNoCaracter(c) || c == 0xA0 || c == 0xAD ||
           (c >= 0x300 && c <= 0x36F) || c == 0x1680 || c == 0x180E ||
           (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           (c >= 0x20D0 && c <= 0x20FF) || c == 0x3000 || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xE0100 && c <= 0xE01EF);
}

std::string TextoMostrable(std::u32string_view texto, std::size_t maximo) {
    std::string mostrable;
    mostrable.reserve(std::min(texto.size(), maximo) + 3);
    std::size_t n = 0;
    for (const char32_t c : texto) {
        // Tested before the character is added, so the mark appears only if something is left out:
        // with a maximum of 3, "abc" stays whole and "abcd" gives "abc…".
        if (n++ == maximo) {
            mostrable += "…";
            break;
        }
        // Must come before the control test: all three are below 0x20 and would turn into U+FFFD.
        if (c == U'\t' || c == U'\n' || c == U'\r') {
            mostrable += ' ';
        } else if (c < 0x80 && !EsControl(c)) {
            mostrable += static_cast<char>(c);
        } else {
            AnadirUtf8(mostrable, EsControl(c) || EsNoCaracter(c) ? U'\uFFFD' : c);
        }
    }
    return mostrable;
}

std::string TextoMostrable(std::string_view utf8, std::size_t maximo) {
    std::u32string texto;
    while (!utf8.empty()) {
        const auto inicio = static_cast<unsigned char>(utf8[0]);
        // Only a guess from the first byte: a stray continuation byte gets 1 and 0xFF gets 4, and
        // DecodificarUtf8 then refuses both.
        const std::size_t largo = inicio >= 0xF0 ? 4 : inicio >= 0xE0 ? 3 : inicio >= 0xC0 ? 2 : 1;
        const auto caracter =
            largo <= utf8.size() ? DecodificarUtf8(utf8.substr(0, largo)) : std::nullopt;
        // A byte that starts no valid sequence is replaced on its own; the next one may start one.
        if (caracter) {
            texto += *caracter;
            utf8.remove_prefix(largo);
        } else {
            texto += U'\uFFFD';
            utf8.remove_prefix(1);
        }
    }
    return TextoMostrable(texto, maximo);
}

}  // namespace tulmira
