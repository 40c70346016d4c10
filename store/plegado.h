// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace tulmira {

// `grupo` is a character and the combining characters after it (see Combinante). When it is a
// Latin letter that Windows-1252 lacks, the nearest letter the code page has: its base letter
// with the one mark that composes into Windows-1252, if any, and every other mark dropped; a
// double acute counts as a diaeresis (ő gives ö). A letter with no decomposition has its own
// nearest letter (ł gives l). Anything else, as ComponerGrupo gives it, for the caller to refuse.
std::u32string PlegarGrupo(std::u32string_view grupo);

// `texto` with each of its groups folded as PlegarGrupo does.
std::u32string PlegarCp1252(std::u32string_view texto);

}  // namespace tulmira
