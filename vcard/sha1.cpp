// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/sha1.h"

#include <bit>
#include <utility>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define TULMIRA_SHA_NI 1
#endif

namespace tulmira {

namespace {

// A round's function of b, c and d by stage (rounds 0-19, 20-39, ...), in the forms with the
// fewest operations.
template <int Etapa>
[[gnu::always_inline]] inline std::uint32_t Funcion(std::uint32_t b, std::uint32_t c,
                                                    std::uint32_t d) {
    if constexpr (Etapa == 0) {
        return d ^ (b & (c ^ d));
    } else if constexpr (Etapa == 2) {
        return (b & c) | (d & (b | c));
    } else {
        return b ^ c ^ d;
    }
}

constexpr std::array<std::uint32_t, 4> kConstantes = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC,
                                                      0xCA62C1D6};

// Round T, written so that the next one takes the variables in rotated roles instead of moving
// them, with the message schedule kept as the last 16 words: every index is a constant, so
// nothing but the 16 words leaves the registers.
template <int T>
[[gnu::always_inline]] inline void Ronda(std::uint32_t a, std::uint32_t& b, std::uint32_t c,
                                         std::uint32_t d, std::uint32_t& e,
                                         std::array<std::uint32_t, 16>& w,
                                         const unsigned char* bloque) {
    std::uint32_t x = 0;
    if constexpr (T < 16) {
        const unsigned char* p = bloque + std::size_t{4} * T;
        x = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
            std::uint32_t{p[3]};
    } else {
        x = std::rotl(w[(T - 3) % 16] ^ w[(T - 8) % 16] ^ w[(T - 14) % 16] ^ w[T % 16], 1);
    }
    w[T % 16] = x;
    e += std::rotl(a, 5) + Funcion<T / 20>(b, c, d) + kConstantes[T / 20] + x;
    b = std::rotl(b, 30);
}

template <int T>
[[gnu::always_inline]] inline void CincoRondas(std::array<std::uint32_t, 5>& v,
                                               std::array<std::uint32_t, 16>& w,
                                               const unsigned char* bloque) {
    auto& [a, b, c, d, e] = v;
    Ronda<T>(a, b, c, d, e, w, bloque);
    Ronda<T + 1>(e, a, b, c, d, w, bloque);
    Ronda<T + 2>(d, e, a, b, c, w, bloque);
    Ronda<T + 3>(c, d, e, a, b, w, bloque);
    Ronda<T + 4>(b, c, d, e, a, w, bloque);
}

template <int... Grupo>
[[gnu::always_inline]] inline void Rondas(std::array<std::uint32_t, 5>& v,
                                          std::array<std::uint32_t, 16>& w,
                                          const unsigned char* bloque,
                                          std::integer_sequence<int, Grupo...> /*grupos*/) {
    (CincoRondas<5 * Grupo>(v, w, bloque), ...);
}

void Bloque(std::array<std::uint32_t, 5>& h, const unsigned char* bloque) {
    std::array<std::uint32_t, 16> w;  // each word is set before it is read
    std::array<std::uint32_t, 5> v = h;
    Rondas(v, w, bloque, std::make_integer_sequence<int, 16>{});
    for (std::size_t i = 0; i < 5; ++i) {
        h[i] += v[i];
    }
}

#ifdef TULMIRA_SHA_NI

// The x86 SHA extensions take four rounds an instruction, some three times the portable speed.
#define TULMIRA_CON_SHA_NI gnu::target("sha,ssse3,sse4.1")

bool TieneShaNi() {
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_SSSE3) == 0 || (c & bit_SSE4_1) == 0) {
        return false;
    }
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_SHA) != 0;
}

// Rounds 4G to 4G+3, with words 4G to 4G+3 of the schedule, kept in turn in m[G % 4]; `previo`
// is the state before the rounds before these, from which the next E comes.
template <int G>
[[TULMIRA_CON_SHA_NI, gnu::always_inline]] inline void CuatroRondas(__m128i& abcd, __m128i& previo,
                                                                    __m128i (&m)[4],
                                                                    const unsigned char* bloque) {
    __m128i& w = m[G % 4];
    if constexpr (G < 4) {
        const __m128i bigEndian = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
        w = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bloque + std::size_t{16} * G)),
            bigEndian);
    } else {
        w = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w, m[(G + 1) % 4]), m[(G + 2) % 4]),
                               m[(G + 3) % 4]);
    }
    __m128i e;
    if constexpr (G == 0) {
        e = _mm_add_epi32(previo, w);
    } else {
        e = _mm_sha1nexte_epu32(previo, w);
    }
    previo = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e, G / 5);
}

template <int... G>
[[TULMIRA_CON_SHA_NI, gnu::always_inline]] inline void Rondas(
    __m128i& abcd, __m128i& previo, __m128i (&m)[4], const unsigned char* bloque,
    std::integer_sequence<int, G...> /*grupos*/) {
    (CuatroRondas<G>(abcd, previo, m, bloque), ...);
}

[[TULMIRA_CON_SHA_NI]] void BloquesShaNi(EstadoSha1& h, const unsigned char* bloques,
                                         std::size_t cuantos) {
    // A, B, C, D from the highest lane down; E in the highest lane of its own.
    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h.data())), 0x1B);
    __m128i e = _mm_set_epi32(static_cast<int>(h[4]), 0, 0, 0);
    for (std::size_t i = 0; i < cuantos; ++i) {
        const __m128i abcdAntes = abcd;
        __m128i m[4];
        __m128i previo = e;
        Rondas(abcd, previo, m, bloques + 64 * i, std::make_integer_sequence<int, 20>{});
        e = _mm_sha1nexte_epu32(previo, e);
        abcd = _mm_add_epi32(abcd, abcdAntes);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h.data()), _mm_shuffle_epi32(abcd, 0x1B));
    h[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

#endif

}  // namespace

void BloquesSha1Portables(EstadoSha1& estado, const unsigned char* bloques, std::size_t cuantos) {
    for (std::size_t i = 0; i < cuantos; ++i) {
        Bloque(estado, bloques + 64 * i);
    }
}

void BloquesSha1(EstadoSha1& estado, const unsigned char* bloques, std::size_t cuantos) {
#ifdef TULMIRA_SHA_NI
    // Asked on the first hash, not as the program starts: in a virtual machine each CPUID
    // instruction is a trip to the hypervisor, which every start, the window's included, would pay.
    static const bool conShaNi = TieneShaNi();
    if (conShaNi) {
        BloquesShaNi(estado, bloques, cuantos);
        return;
    }
#endif
    BloquesSha1Portables(estado, bloques, cuantos);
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
