// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tulmira {

// An option the command line knows: its names, without dashes, and whether a value follows it.
struct OpcionLinea {
    std::vector<std::string_view> nombres;
    bool conValor = false;
};

// A known option given without the value it needs, or with one it does not take.
struct ValorIndebido {
    enum class Tipo { Falta, Sobra };
    Tipo tipo = Tipo::Falta;
    // The option as typed, dashes included, without what followed its "=".
    std::string escrita;
};

// Reads arguments as QCommandLineParser does with single-dash words taken as long options, which
// the command line was first written with: `-x` and `--x` are the same option, its value is
// `--x=v` or the next argument whatever it is, `-` is an argument, `--` ends the options, and an
// option may come again, each time with its value. Arguments are UTF-8 text.
class AnalizadorOpciones {
public:
    explicit AnalizadorOpciones(std::vector<OpcionLinea> opciones);

    // The first argument is the program's, and is passed over. False when an option is unknown
    // or given a value wrongly; the reading still goes to the end.
    bool Analizar(const std::vector<std::string>& argumentos);

    // Whether the option, by any of its names, was given.
    bool Presente(std::string_view nombre) const;
    // Its values, in order.
    const std::vector<std::string>& Valores(std::string_view nombre) const;
    const std::vector<std::string>& Posicionales() const { return m_posicionales; }
    // The names of the options that are not known, without dashes, in order.
    const std::vector<std::string>& Desconocidas() const { return m_desconocidas; }
    // The last value given wrongly, if any.
    const std::optional<ValorIndebido>& Indebido() const { return m_indebido; }

private:
    std::optional<std::size_t> Indice(std::string_view nombre) const;
    // `*argumento` names option `indice`: its value, if it takes one, is after its "=" or the
    // next argument, which `argumento` then moves to. False when the value is given wrongly.
    bool TomarValor(std::size_t indice, std::vector<std::string>::const_iterator& argumento,
                    std::vector<std::string>::const_iterator fin);

    std::vector<OpcionLinea> m_opciones;
    std::vector<bool> m_presentes;
    std::vector<std::vector<std::string>> m_valores;
    std::vector<std::string> m_posicionales;
    std::vector<std::string> m_desconocidas;
    std::optional<ValorIndebido> m_indebido;
};

}  // namespace tulmira
