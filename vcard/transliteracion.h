// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace tulmira {

// Whether `texto` holds a character that Windows-1252 lacks and that is neither a Latin letter nor
// a combining mark (those are left for the folding); cheap, and never calls into ICU.
bool NecesitaTransliteracion(std::u32string_view texto);

// Each run of such characters, with the combining marks that follow it, goes through ICU's
// "Any-Latin; NFC" and then "Latin-ASCII" on what is still outside Windows-1252; everything else,
// Latin letters Windows-1252 lacks included, is left as it is. What ICU leaves outside
// Windows-1252 stays, and a hard sign comes out as '"'. ICU is opened the first time a text needs
// it; without its library or its data, `texto` unchanged.
std::u32string TransliterarALatin(std::u32string_view texto);

// ICU's "Latin-ASCII" on the characters of `texto` that Windows-1252 lacks, for the Latin letters
// the folding has no nearest letter for (Ĳ gives IJ); what it leaves outside stays.
std::u32string TransliterarLoQueFalta(std::u32string_view texto);

}  // namespace tulmira
