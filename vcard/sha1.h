// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tulmira {

using ResumenSha1 = std::array<std::uint8_t, 20>;

// SHA-1 (FIPS 180-4) of a whole message; only name-based UUIDs and change detection use it,
// never for security.
ResumenSha1 Sha1(std::string_view datos);

// The same in two steps, for messages that share their start: the state after whole 64-byte
// blocks, then the digest of the message that goes on with `resto`.
using EstadoSha1 = std::array<std::uint32_t, 5>;
inline constexpr EstadoSha1 kInicioSha1 = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                           0xC3D2E1F0};
void BloquesSha1(EstadoSha1& estado, const unsigned char* bloques, std::size_t cuantos);
// The same in portable C++, which BloquesSha1 uses where the processor has no SHA instructions.
void BloquesSha1Portables(EstadoSha1& estado, const unsigned char* bloques, std::size_t cuantos);
// `previos` is the number of bytes the state has taken, a multiple of 64.
ResumenSha1 TerminarSha1(EstadoSha1 estado, std::uint64_t previos, std::string_view resto);

}  // namespace tulmira
