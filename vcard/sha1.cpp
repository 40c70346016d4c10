// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sha1.h"

#include <bit>

namespace tulmira {

namespace {

void Bloque(std::array<std::uint32_t, 5>& h, const unsigned char* bloque) {
    std::array<std::uint32_t, 80> w{};
    for (std::size_t t = 0; t < 16; ++t) {
        w[t] = (std::uint32_t{bloque[4 * t]} << 24) | (std::uint32_t{bloque[4 * t + 1]} << 16) |
               (std::uint32_t{bloque[4 * t + 2]} << 8) | std::uint32_t{bloque[4 * t + 3]};
    }
    for (std::size_t t = 16; t < 80; ++t) {
        w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    }
    std::uint32_t a = h[0];
    std::uint32_t b = h[1];
    std::uint32_t c = h[2];
    std::uint32_t d = h[3];
    std::uint32_t e = h[4];
    for (std::size_t t = 0; t < 80; ++t) {
        std::uint32_t f = 0;
        std::uint32_t k = 0;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const std::uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = temp;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

}  // namespace

ResumenSha1 Sha1(std::string_view datos) {
    std::array<std::uint32_t, 5> h = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const auto* bytes = reinterpret_cast<const unsigned char*>(datos.data());
    const std::size_t completos = datos.size() / 64;
    for (std::size_t i = 0; i < completos; ++i) {
        Bloque(h, bytes + 64 * i);
    }
    // The tail, the 0x80 marker and the length in bits fill one or two final blocks.
    std::array<unsigned char, 128> final{};
    const std::size_t resto = datos.size() % 64;
    for (std::size_t i = 0; i < resto; ++i) {
        final[i] = bytes[64 * completos + i];
    }
    final[resto] = 0x80;
    const std::size_t largo = resto < 56 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(datos.size()) * 8;
    for (std::size_t i = 0; i < 8; ++i) {
        final[largo - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    }
    Bloque(h, final.data());
    if (largo == 128) {
        Bloque(h, final.data() + 64);
    }
    ResumenSha1 resumen{};
    for (std::size_t i = 0; i < 5; ++i) {
        resumen[4 * i] = static_cast<std::uint8_t>(h[i] >> 24);
        resumen[4 * i + 1] = static_cast<std::uint8_t>(h[i] >> 16);
        resumen[4 * i + 2] = static_cast<std::uint8_t>(h[i] >> 8);
        resumen[4 * i + 3] = static_cast<std::uint8_t>(h[i]);
    }
    return resumen;
}

}  // namespace tulmira
