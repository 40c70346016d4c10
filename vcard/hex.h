// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tulmira {

// Bytes as one word of lower-case hex digits, "-" for none, so that every field of a line of
// Tulmira's own files is there to split whatever bytes a name holds.
std::string Hex(std::string_view bytes);

// The bytes of such a word; nothing for any other.
std::optional<std::string> DeHex(std::string_view texto);

}  // namespace tulmira
