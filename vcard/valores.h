// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tulmira {

// The bytes of a QUOTED-PRINTABLE value whose soft line breaks LectorLineas already took out.
// An '=' not followed by two hex digits is kept as it is, as RFC 2045 advises.
std::string DecodificarQuotedPrintable(std::string_view texto);

// A text value with its escapes resolved; an unknown escape, and a backslash that ends the
// value, stay as they were written.
std::u32string TextoSinEscapes(std::u32string_view texto);
// The same into `resultado`, whose room is kept from one value to the next.
void TextoSinEscapes(std::u32string_view texto, std::u32string& resultado);

// The first components of a structured value (split at ';'), each split into its values (at
// ','), escapes resolved and empty values left out. `conTexto` tells whether any component,
// kept or not, holds more than spaces.
struct ValorEstructurado {
    std::vector<std::vector<std::u32string>> componentes;
    bool conTexto = false;
};

ValorEstructurado DividirEstructurado(std::u32string_view texto, std::size_t maximo);
// The same into `componentes`, as many as it holds (those the text lacks left empty), the room of
// their values kept from one value to the next; returns `conTexto`.
bool DividirEstructurado(std::u32string_view texto,
                         std::span<std::vector<std::u32string>> componentes);

// How a value's bytes are read as text.
enum class Juego {
    Utf8,
    Utf8OCp1252,  // 2.1 declares no default: what is not UTF-8 is taken as Windows-1252
    Cp1252,
    Desconocido,
};

// A CHARSET by its name in upper case. ISO-8859-1 is read as Windows-1252, as web browsers do:
// they agree on every printable character, and 0x80-0x9F as C1 controls is almost never what a
// writer meant.
Juego JuegoDe(std::string_view nombre);

// The text of `bytes`; nullopt when they are not valid in `juego`, and always for Desconocido.
std::optional<std::u32string> DecodificarJuego(std::string_view bytes, Juego juego);
// The same into `texto`, whose room is kept from one value to the next; false when not valid.
bool DecodificarJuego(std::string_view bytes, Juego juego, std::u32string& texto);

}  // namespace tulmira
