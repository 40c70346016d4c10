// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/analizador_opciones.h"

#include <algorithm>
#include <utility>

namespace tulmira {

AnalizadorOpciones::AnalizadorOpciones(std::vector<OpcionLinea> opciones)
    : m_opciones(std::move(opciones)) {}

std::optional<std::size_t> AnalizadorOpciones::Indice(std::string_view nombre) const {
    for (std::size_t i = 0; i < m_opciones.size(); ++i) {
        if (std::ranges::find(m_opciones[i].nombres, nombre) != m_opciones[i].nombres.end()) {
            return i;
        }
    }
    return std::nullopt;
}

bool AnalizadorOpciones::Analizar(const std::vector<std::string>& argumentos) {
    m_presentes.assign(m_opciones.size(), false);
    m_valores.assign(m_opciones.size(), {});
    m_posicionales.clear();
    m_desconocidas.clear();
    m_indebido.reset();
    if (argumentos.empty()) {
        return false;
    }
    bool bien = true;
    bool soloPosicionales = false;
    for (auto argumento = argumentos.begin() + 1; argumento != argumentos.end(); ++argumento) {
        if (soloPosicionales || !argumento->starts_with('-') || argumento->size() == 1) {
            m_posicionales.push_back(*argumento);
            continue;
        }
        if (*argumento == "--") {
            soloPosicionales = true;
            continue;
        }
        // Its name runs to the first "=", which may be its first character: an empty name.
        const std::size_t guiones = argumento->starts_with("--") ? 2 : 1;
        const std::size_t igual = argumento->find('=');
        const std::string nombre =
            argumento->substr(guiones, igual == std::string::npos ? igual : igual - guiones);
        const std::optional<std::size_t> indice = Indice(nombre);
        if (!indice) {
            m_desconocidas.push_back(nombre);
            bien = false;
            continue;
        }
        m_presentes[*indice] = true;
        if (!TomarValor(*indice, argumento, argumentos.end())) {
            bien = false;
        }
        // The value it lacked was the end of the arguments.
        if (argumento == argumentos.end()) {
            break;
        }
    }
    return bien;
}

bool AnalizadorOpciones::TomarValor(std::size_t indice,
                                    std::vector<std::string>::const_iterator& argumento,
                                    std::vector<std::string>::const_iterator fin) {
    const std::string& escrito = *argumento;
    const std::size_t igual = escrito.find('=');
    if (!m_opciones[indice].conValor) {
        if (igual == std::string::npos) {
            return true;
        }
        m_indebido = ValorIndebido{ValorIndebido::Tipo::Sobra, escrito.substr(0, igual)};
        return false;
    }
    if (igual != std::string::npos) {
        m_valores[indice].push_back(escrito.substr(igual + 1));
        return true;
    }
    if (++argumento == fin) {
        m_indebido = ValorIndebido{ValorIndebido::Tipo::Falta, escrito};
        return false;
    }
    m_valores[indice].push_back(*argumento);
    return true;
}

bool AnalizadorOpciones::Presente(std::string_view nombre) const {
    const std::optional<std::size_t> indice = Indice(nombre);
    return indice && *indice < m_presentes.size() && m_presentes[*indice];
}

const std::vector<std::string>& AnalizadorOpciones::Valores(std::string_view nombre) const {
    static const std::vector<std::string> kNinguno;
    const std::optional<std::size_t> indice = Indice(nombre);
    return indice && *indice < m_valores.size() ? m_valores[*indice] : kNinguno;
}

}  // namespace tulmira
