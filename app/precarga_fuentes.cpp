// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/precarga_fuentes.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace tulmira {

PrecargaFuentes::PrecargaFuentes() {
    try {
        // FcInit makes the process's one configuration; made twice at once, one is dropped.
        m_hilo = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: Qt makes the configuration itself when it first needs it.
    }
}

PrecargaFuentes::~PrecargaFuentes() {
    Esperar();
}

void PrecargaFuentes::Esperar() {
    if (m_hilo.joinable()) {
        m_hilo.join();
    }
}

}  // namespace tulmira
