// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <algorithm>

#include "vcard/importacion.h"
#include "vcard/sincronizacion.h"

namespace tulmira {

// The program's exit statuses, as the manual page lists them.
inline constexpr int kSalidaBien = 0;
// An error: nothing was written, or standard output could not take the texts when they were all
// there was to do.
inline constexpr int kSalidaError = 1;
inline constexpr int kSalidaUsoIncorrecto = 2;
// An import that refused some cards; the rest are in the file.
inline constexpr int kSalidaEnParte = 3;

inline int CodigoSalida(ResultadoImportacion resultado) {
    switch (resultado) {
        case ResultadoImportacion::Completa:
            return kSalidaBien;
        case ResultadoImportacion::EnParte:
            return kSalidaEnParte;
        case ResultadoImportacion::Ninguna:
            break;
    }
    return kSalidaError;
}

// A sync: refused cards and conflicts kept twice are a partial success; no room is an error.
inline int CodigoSalida(const ResultadoSincronizacion& resultado) {
    if (!resultado.cabe) {
        return kSalidaError;
    }
    const bool rechazadas = std::any_of(resultado.anotadas.begin(), resultado.anotadas.end(),
                                        [](const TarjetaImportada& t) { return !t.persona; });
    return rechazadas || !resultado.conflictos.empty() ? kSalidaEnParte : kSalidaBien;
}

}  // namespace tulmira
