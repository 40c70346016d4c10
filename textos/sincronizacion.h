// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vcard/sincronizacion.h"

namespace tulmira {

// What a sync did on each side and how many conflicts it kept twice; that nothing needed
// changing; or, when the cards would not fit, how many wait and how many fit.
std::string TextoSincronizacion(const ResultadoSincronizacion& resultado, std::string_view datos,
                                std::string_view directorio);

// One line per card that came in cut, folded or was refused (as an import says it), and per
// conflict, naming both versions.
std::vector<std::string> TextosProblemasSincronizacion(const ResultadoSincronizacion& resultado);

}  // namespace tulmira
