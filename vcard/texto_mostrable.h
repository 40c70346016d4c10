// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace tulmira {

// What must not reach a terminal or a dialog as it is: C0 and C1 controls, DEL, and the format
// characters that reorder or hide text (bidi controls, zero-width ones, line separators).
bool EsControl(char32_t c);

// What is no character to show at all: the noncharacters (U+FDD0 to U+FDEF and the last two
// code points of every plane), surrogates, and values past U+10FFFF.
bool EsNoCaracter(char32_t c);

// Also what shows nothing on its own: noncharacters, other spaces, combining marks, variation
// selectors.
bool EsInvisible(char32_t c);

// Text from a card or a file name made safe to show: controls and noncharacters become U+FFFD,
// tabs and line breaks spaces; cut to `maximo` characters, marked with "…". The UTF-8 form also
// turns bytes that are not UTF-8 into U+FFFD.
std::string TextoMostrable(std::u32string_view texto,
                           std::size_t maximo = std::numeric_limits<std::size_t>::max());
std::string TextoMostrable(std::string_view utf8,
                           std::size_t maximo = std::numeric_limits<std::size_t>::max());

}  // namespace tulmira
