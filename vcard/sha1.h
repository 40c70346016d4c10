// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tulmira {

using ResumenSha1 = std::array<std::uint8_t, 20>;

// SHA-1 (FIPS 180-4) of a whole message; only name-based UUIDs use it, never for security.
ResumenSha1 Sha1(std::string_view datos);

}  // namespace tulmira
