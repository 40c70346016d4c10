// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/sha1.h"

#include <bit>

namespace tulmira {

namespace {

// A round's function of b, c and d, and its constant, by stage (rounds 0-19, 20-39, ...).
template <int Etapa>
std::uint32_t Funcion(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    if constexpr (Etapa == 0) {
        return (b & c) | (~b & d);
    } else if constexpr (Etapa == 2) {
        return (b & c) | (b & d) | (c & d);
    } else {
        return b ^ c ^ d;
    }
}

constexpr std::array<std::uint32_t, 4> kConstantes = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC,
                                                      0xCA62C1D6};

// One round, written so that the next one takes the variables in rotated roles instead of
// moving them: the classic way to keep all five in registers.
template <int Etapa>
void Ronda(std::uint32_t a, std::uint32_t& b, std::uint32_t c, std::uint32_t d, std::uint32_t& e,
           std::uint32_t w) {
    e += std::rotl(a, 5) + Funcion<Etapa>(b, c, d) + kConstantes[Etapa] + w;
    b = std::rotl(b, 30);
}

template <int Etapa>
void Etapa20(std::array<std::uint32_t, 5>& v, const std::uint32_t* w) {
    std::uint32_t a = v[0];
    std::uint32_t b = v[1];
    std::uint32_t c = v[2];
    std::uint32_t d = v[3];
    std::uint32_t e = v[4];
    for (std::size_t t = 0; t < 20; t += 5) {
        Ronda<Etapa>(a, b, c, d, e, w[t]);
        Ronda<Etapa>(e, a, b, c, d, w[t + 1]);
        Ronda<Etapa>(d, e, a, b, c, w[t + 2]);
        Ronda<Etapa>(c, d, e, a, b, w[t + 3]);
        Ronda<Etapa>(b, c, d, e, a, w[t + 4]);
    }
    v = {a, b, c, d, e};
}

void Bloque(std::array<std::uint32_t, 5>& h, const unsigned char* bloque) {
    std::array<std::uint32_t, 80> w;  // every word is set below
    for (std::size_t t = 0; t < 16; ++t) {
        w[t] = (std::uint32_t{bloque[4 * t]} << 24) | (std::uint32_t{bloque[4 * t + 1]} << 16) |
               (std::uint32_t{bloque[4 * t + 2]} << 8) | std::uint32_t{bloque[4 * t + 3]};
    }
    for (std::size_t t = 16; t < 80; ++t) {
        w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    }
    std::array<std::uint32_t, 5> v = h;
    Etapa20<0>(v, w.data());
    Etapa20<1>(v, w.data() + 20);
    Etapa20<2>(v, w.data() + 40);
    Etapa20<3>(v, w.data() + 60);
    for (std::size_t i = 0; i < 5; ++i) {
        h[i] += v[i];
    }
}

}  // namespace

void BloquesSha1(EstadoSha1& estado, const unsigned char* bloques, std::size_t cuantos) {
    for (std::size_t i = 0; i < cuantos; ++i) {
        Bloque(estado, bloques + 64 * i);
    }
}

ResumenSha1 TerminarSha1(EstadoSha1 estado, std::uint64_t previos, std::string_view resto) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(resto.data());
    const std::size_t completos = resto.size() / 64;
    BloquesSha1(estado, bytes, completos);
    // The tail, the 0x80 marker and the length in bits fill one or two final blocks.
    std::array<unsigned char, 128> final{};
    const std::size_t cola = resto.size() % 64;
    for (std::size_t i = 0; i < cola; ++i) {
        final[i] = bytes[64 * completos + i];
    }
    final[cola] = 0x80;
    const std::size_t largo = cola < 56 ? 64 : 128;
    const std::uint64_t bits = (previos + resto.size()) * 8;
    for (std::size_t i = 0; i < 8; ++i) {
        final[largo - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    }
    BloquesSha1(estado, final.data(), largo / 64);
    ResumenSha1 resumen{};
    for (std::size_t i = 0; i < 5; ++i) {
        resumen[4 * i] = static_cast<std::uint8_t>(estado[i] >> 24);
        resumen[4 * i + 1] = static_cast<std::uint8_t>(estado[i] >> 16);
        resumen[4 * i + 2] = static_cast<std::uint8_t>(estado[i] >> 8);
        resumen[4 * i + 3] = static_cast<std::uint8_t>(estado[i]);
    }
    return resumen;
}

ResumenSha1 Sha1(std::string_view datos) {
    return TerminarSha1(kInicioSha1, 0, datos);
}

}  // namespace tulmira
