// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace tulmira {

// Whether `caracter` belongs to the group of the character before it, because NFC may reorder it or
// compose it with that character: its decomposition, or itself if it has none, starts with a
// character whose combining class is not zero.
bool Combinante(char32_t caracter);

// `grupo` is a character and the combining characters after it. When NFC turns that character into
// another one that Windows-1252 has, the NFC form, so that a decomposed letter the code page holds
// keeps its accent; otherwise `grupo` as it is, so that a composition the code page lacks keeps its
// letters as typed.
std::u32string ComponerGrupo(std::u32string_view grupo);

// `texto` with each of its groups composed as ComponerGrupo does.
std::u32string ComponerCp1252(std::u32string_view texto);
// The same in place; a text with nothing that composes is left as it is, with no copy.
void ComponerCp1252EnSitio(std::u32string& texto);

}  // namespace tulmira
