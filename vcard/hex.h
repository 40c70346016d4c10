// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace tulmira {

// Appends bytes as one word of lower-case hex digits, "-" for none, so that every field of a line
// of Tulmira's own files is there to split whatever bytes a name holds.
void AnadirHex(std::string& texto, std::string_view bytes);

// Puts in `bytes` the bytes of such a word; false, `bytes` then unspecified, for any other word.
bool DeHex(std::string_view texto, std::string& bytes);

}  // namespace tulmira
