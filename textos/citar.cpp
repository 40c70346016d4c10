// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "textos/citar.h"

namespace tulmira {

std::string Citar(std::string_view texto) {
    std::string citado = "«";
    citado += texto;
    citado += "»";
    return citado;
}

}  // namespace tulmira
