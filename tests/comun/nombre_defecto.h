// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "vcard/defecto_tarjeta.h"

// A defect as its enumerator is spelt, for the tests' summaries of what was read.
inline const char* NombreDefecto(tulmira::DefectoTarjeta defecto) {
    switch (defecto) {
        case tulmira::DefectoTarjeta::Ninguno:
            return "Ninguno";
        case tulmira::DefectoTarjeta::SinFin:
            return "SinFin";
        case tulmira::DefectoTarjeta::LineaSinDosPuntos:
            return "LineaSinDosPuntos";
        case tulmira::DefectoTarjeta::NombreNoValido:
            return "NombreNoValido";
        case tulmira::DefectoTarjeta::ParametroNoValido:
            return "ParametroNoValido";
        case tulmira::DefectoTarjeta::LineaDemasiadoLarga:
            return "LineaDemasiadoLarga";
        case tulmira::DefectoTarjeta::Utf8NoValido:
            return "Utf8NoValido";
        case tulmira::DefectoTarjeta::VersionDesconocida:
            return "VersionDesconocida";
        case tulmira::DefectoTarjeta::JuegoDeCaracteres:
            return "JuegoDeCaracteres";
    }
    return "?";
}
