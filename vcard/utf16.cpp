// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/utf16.h"

#include "vcard/utf8.h"

namespace tulmira {

namespace {

// Turns UTF-16 into UTF-8 block by block. PorBom picks the byte order, Decodificar joins bytes
// into units, Unidad joins surrogates into characters, and Terminar flushes what is left. A split
// unit or pair is kept in the object between calls, so blocks must come in order, with Terminar
// last.
constexpr char32_t kSustitucion = U'\uFFFD';

}  // namespace

// The mark is only looked at, not consumed: passed on to Decodificar, it would come out as U+FEFF.
std::optional<DecodificadorUtf16> DecodificadorUtf16::PorBom(std::string_view inicio) {
    if (inicio.starts_with("\xFF\xFE")) {
        return DecodificadorUtf16(false);
    }
    if (inicio.starts_with("\xFE\xFF")) {
        return DecodificadorUtf16(true);
    }
    return std::nullopt;
}

std::size_t DecodificadorUtf16::Unidad(char16_t unidad, char* destino) {
    std::size_t escritos = 0;
    if (m_alto != 0) {
        const char16_t alto = m_alto;
        m_alto = 0;
        if (EsSustitutoBajo(unidad)) {
            return CodificarUtf8(UnirSustitutos(alto, unidad), destino);
        }
        escritos = CodificarUtf8(kSustitucion, destino);
    }
    if (EsSustitutoAlto(unidad)) {
        m_alto = unidad;
        return escritos;
    }
    return escritos +
           CodificarUtf8(EsSustitutoBajo(unidad) ? kSustitucion : unidad, destino + escritos);
}

std::size_t DecodificadorUtf16::Decodificar(std::string_view bytes, char* destino) {
    std::size_t escritos = 0;
    std::size_t i = 0;
    const auto unidad = [this](unsigned primero, unsigned segundo) {
        return static_cast<char16_t>(m_bigEndian ? (primero << 8) | segundo
                                                 : (segundo << 8) | primero);
    };
    if (m_byte >= 0 && !bytes.empty()) {
        const auto primero = static_cast<unsigned>(m_byte);
        m_byte = -1;
        escritos += Unidad(unidad(primero, static_cast<unsigned char>(bytes[0])), destino);
        i = 1;
    }
    for (; i + 1 < bytes.size(); i += 2) {
        const char16_t u =
            unidad(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]));
        // The shortcut for ASCII must not run while a high surrogate is held: Unidad has to write
        // its U+FFFD first.
        if (u < 0x80 && m_alto == 0) {
            destino[escritos++] = static_cast<char>(u);
        } else {
            escritos += Unidad(u, destino + escritos);
        }
    }
    if (i < bytes.size()) {
        m_byte = static_cast<unsigned char>(bytes[i]);
    }
    return escritos;
}

std::size_t DecodificadorUtf16::Terminar(char* destino) {
    std::size_t escritos = 0;
    // Both can be held at once, when the input ends in a high surrogate plus one byte: two U+FFFD
    // of three bytes each, which is kCabidaFinal.
    if (m_alto != 0) {
        m_alto = 0;
        escritos += CodificarUtf8(kSustitucion, destino);
    }
    if (m_byte >= 0) {
        m_byte = -1;
        escritos += CodificarUtf8(kSustitucion, destino + escritos);
    }
    return escritos;
}

}  // namespace tulmira
