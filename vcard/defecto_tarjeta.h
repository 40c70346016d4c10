// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace tulmira {

// Why a card cannot be read. Only the first one found in a card is kept.
enum class DefectoTarjeta {
    Ninguno,
    SinFin,               // no END:VCARD before the end of the input or the next BEGIN:VCARD
    LineaSinDosPuntos,    // a line that is no property: it has no ':'
    NombreNoValido,       // a property or group name with other than letters, digits, '-', '_'
    ParametroNoValido,    // an empty parameter name or a quote left open
    LineaDemasiadoLarga,  // a header or a kept value longer than kLimiteVcard
    Utf8NoValido,         // a kept value that should be UTF-8 and is not
    VersionDesconocida,   // VERSION other than 2.1, 3.0 and 4.0
    JuegoDeCaracteres,    // a CHARSET Tulmira cannot read on a property it keeps
};

}  // namespace tulmira
