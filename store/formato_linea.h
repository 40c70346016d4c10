// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>

#include "store/error_almacen.h"
#include "store/persona.h"

namespace tulmira {

// Five quoted full-width fields, four commas, CR LF.
inline constexpr std::size_t kLongitudLinea = 121;
// Far above any real line: a longer one is malformed as soon as it passes this, so a huge file of
// one line fails at once instead of being read to its end.
inline constexpr std::size_t kLongitudMaximaLinea = 65536;

// The record's line in Windows-1252. A character the format cannot carry (see CaracterAdmitido)
// throws CaracterNoValido naming `archivo`: the store never writes a substitute or a broken line.
std::string CodificarLinea(const Persona& p, std::string_view archivo = {});

// Appends the record's line to `salida`; a failing stream throws EntradaSalida naming `archivo`.
void EscribirRegistro(std::ostream& salida, const Persona& p, std::string_view archivo);

// Reads records line by line from a stream. Accepts the written form, LF-only line ends and a
// missing final line end; anything else throws LineaMalFormada with the line's number. Holds at
// most one record: the part of a value beyond its field's width is skipped, not kept. It reads the
// stream's buffer directly, so read errors must come from the buffer as ErrorAlmacen, as they do
// from LecturaFd.
class LectorRegistros {
public:
    LectorRegistros(std::istream& entrada, std::string archivo);

    // The end test: true when no further record remains.
    bool Fin();
    // The next record; EntradaMasAllaDelFin when none remains.
    Persona Leer();

    const std::string& Archivo() const { return m_archivo; }
    // Whether every line read so far was exactly as CodificarLinea writes it (full-width values,
    // CR LF), so that writing the records back would give the same bytes.
    bool FormaEscrita() const { return m_formaEscrita; }

private:
    int Siguiente();
    std::size_t LeerValor(std::array<char32_t, kAnchoMaximo>& valor, std::size_t ancho);
    [[noreturn]] void MalFormada(DefectoLinea defecto) const;
    void ComprobarFlujo() const;

    std::istream& m_entrada;
    std::string m_archivo;
    long m_linea = 0;
    std::size_t m_enLinea = 0;  // bytes of the current line taken so far
    bool m_formaEscrita = true;
};

}  // namespace tulmira
