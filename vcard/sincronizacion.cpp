// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/sincronizacion.h"

namespace tulmira {

bool ResultadoSincronizacion::Cambios() const {
    return false;
}

ResultadoSincronizacion SincronizarVdir(const std::filesystem::path&, const std::filesystem::path&,
                                        ModoSincronizacion, const OpcionesVcard&) {
    return {};
}

}  // namespace tulmira
