// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/lectura_texto.h"

#include <sstream>

#include "store/error_almacen.h"
#include "store/formato_linea.h"

namespace tulmira {

std::optional<std::string_view> LecturaTexto::Linea() {
    const std::size_t fin = m_resto.find('\n');
    if (fin == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view linea = m_resto.substr(0, fin);
    m_resto.remove_prefix(fin + 1);
    return linea;
}

std::optional<std::string_view> LecturaTexto::Bytes(std::size_t n) {
    if (m_resto.size() < n + 1 || m_resto[n] != '\n') {
        return std::nullopt;
    }
    const std::string_view bytes = m_resto.substr(0, n);
    m_resto.remove_prefix(n + 1);
    return bytes;
}

std::optional<std::vector<Persona>> RegistrosDeLineas(const std::string& lineas) {
    std::istringstream flujo(lineas);
    std::vector<Persona> registros;
    try {
        LectorRegistros lector(flujo, {});
        while (!lector.Fin()) {
            registros.push_back(lector.Leer());
        }
    } catch (const ErrorAlmacen&) {
        return std::nullopt;
    }
    return registros;
}

}  // namespace tulmira
