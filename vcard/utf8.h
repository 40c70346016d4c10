// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tulmira {

// The UTF-8 form of a code point into `destino` (room for 4); returns the octets written. The
// caller passes only Unicode scalar values.
std::size_t CodificarUtf8(char32_t caracter, char* destino);
void AnadirUtf8(std::string& salida, char32_t caracter);
std::string Utf8(std::u32string_view texto);

// Strict decoding: overlong forms, surrogates, values past U+10FFFF and cut sequences are refused.
std::optional<std::u32string> DecodificarUtf8(std::string_view bytes);
// The same into `texto`, whose room is kept from one call to the next; false when refused.
bool DecodificarUtf8(std::string_view bytes, std::u32string& texto);
// Whether DecodificarUtf8 takes `bytes`, without decoding them.
bool EsUtf8(std::string_view bytes);

}  // namespace tulmira
