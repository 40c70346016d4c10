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
// The same appended to `lineas`, which then keeps its room from one line to the next.
void AnadirRegistro(std::string& lineas, const Persona& p, std::string_view archivo = {});

// Appends the record's line to `salida`; a failing stream throws EntradaSalida naming `archivo`.
void EscribirRegistro(std::ostream& salida, const Persona& p, std::string_view archivo);
// The same for lines already in the written form, as LectorRegistros::LeerLinea gives them.
void EscribirLinea(std::ostream& salida, std::string_view linea, std::string_view archivo);

// The record of a line in the written form, as LectorRegistros::LeerLinea gives it.
Persona DecodificarLinea(std::string_view linea);

// Reads records line by line from a stream. Accepts the written form, LF-only line ends and a
// missing final line end; anything else throws LineaMalFormada with the line's number. Holds at
// most one record: the part of a value beyond its field's width is skipped, not kept. It takes the
// stream's buffer a block at a time, so it may read past the last record it returned; read errors
// must come from the buffer as ErrorAlmacen, as they do from LecturaFd.
class LectorRegistros {
public:
    LectorRegistros(std::istream& entrada, std::string archivo);

    // The end test: true when no further record remains.
    bool Fin();
    // The next record; EntradaMasAllaDelFin when none remains.
    Persona Leer();
    // The next record's line as CodificarLinea writes it (kLongitudLinea bytes, valid until the
    // next read), checked as Leer checks it; EntradaMasAllaDelFin when none remains.
    std::string_view LeerLinea();

    const std::string& Archivo() const { return m_archivo; }
    // Whether every line read so far was exactly as CodificarLinea writes it (full-width values,
    // CR LF), so that writing the records back would give the same bytes.
    bool FormaEscrita() const { return m_formaEscrita; }

private:
    // The next byte of the line, or EOF; a line past kLongitudMaximaLinea throws.
    int Siguiente() {
        if (++m_enLinea > kLongitudMaximaLinea) {
            MalFormada(DefectoLinea::LineaDemasiadoLarga);
        }
        if (m_pos == m_fin && !Llenar()) {
            return std::char_traits<char>::eof();
        }
        return static_cast<unsigned char>(m_bloque[m_pos++]);
    }
    bool Llenar();
    bool Cargar();
    void LeerValor(char* valor, std::size_t ancho);
    [[noreturn]] void MalFormada(DefectoLinea defecto) const;
    void ComprobarFlujo() const;

    static constexpr std::size_t kBloque = 8192;

    std::istream& m_entrada;
    std::string m_archivo;
    long m_linea = 0;
    std::size_t m_enLinea = 0;  // bytes of the current line taken so far
    bool m_formaEscrita = true;
    std::array<char, kBloque> m_bloque;  // [m_pos, m_fin) is still to be read
    std::size_t m_pos = 0;
    std::size_t m_fin = 0;
    bool m_agotada = false;  // the stream gave less than was asked: it is at its end
    std::array<char, kLongitudLinea> m_escrita;  // the last line read, in the written form
};

}  // namespace tulmira
