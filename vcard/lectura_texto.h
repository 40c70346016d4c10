// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/persona.h"

namespace tulmira {

// One of Tulmira's own files read from memory a piece at a time; a piece not there, or not as
// written, is nothing, and the reader stops trusting the file.
class LecturaTexto {
public:
    explicit LecturaTexto(std::string_view texto) : m_resto(texto) {}

    // The next line without its '\n'; a last line without one is no line.
    std::optional<std::string_view> Linea();
    // The next `n` bytes, which a '\n' must follow.
    std::optional<std::string_view> Bytes(std::size_t n);
    bool Fin() const { return m_resto.empty(); }
    // What is left to read.
    std::string_view Resto() const { return m_resto; }

private:
    std::string_view m_resto;
};

// The records of lines as personas.dat holds them, each followed here by '\n'; nothing when any
// is not one.
std::optional<std::vector<Persona>> RegistrosDeLineas(const std::string& lineas);

}  // namespace tulmira
