// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "vcard/importacion.h"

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

}  // namespace tulmira
