// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/formato_linea.h"

#include <cerrno>
#include <istream>
#include <ostream>

#include "store/cp1252.h"
#include "store/error_almacen.h"

namespace tulmira {

namespace {

// Lies outside 0 to 255, the range in which the stream buffer returns bytes, so byte 0xFF is data
// and does not read as the end.
constexpr int kFin = std::char_traits<char>::eof();

bool FinDeLinea(int c) {
    return c == '\r' || c == '\n' || c == kFin;
}

}  // namespace

// Starts from a line made wholly of quotes and overwrites everything that is not one, so the
// quotes are stepped over rather than written. The surname fills 1 to 25, its closing quote is at
// 26, the comma at 27 and the next opening quote at 28. The positions hold only while the widths
// add up to kLongitudLinea: 105 characters, 10 quotes, 4 commas and 2 line-end bytes make 121.
std::string CodificarLinea(const Persona& p, std::string_view archivo) {
    std::string linea(kLongitudLinea, '"');
    std::size_t posicion = 0;
    ParaCadaCampo(p, [&](const auto& campo) {
        if (posicion > 0) {
            linea[posicion++] = ',';
        }
        ++posicion;  // the opening quote
        for (const char32_t c : campo.Texto()) {
            const auto byte = CodificarParaCampo(c);
            if (!byte) {
                throw ErrorAlmacen::Caracter(std::string(archivo), c);
            }
            linea[posicion++] = static_cast<char>(*byte);
        }
        ++posicion;  // the closing quote
    });
    // Here `posicion` is 119, so CR and LF take the last two places, 119 and 120.
    linea[posicion++] = '\r';
    linea[posicion] = '\n';
    return linea;
}

void EscribirRegistro(std::ostream& salida, const Persona& p, std::string_view archivo) {
    // Encoded whole before the first byte goes out, so a refused character leaves no partial line
    // in the stream.
    const std::string linea = CodificarLinea(p, archivo);
    salida.write(linea.data(), static_cast<std::streamsize>(linea.size()));
    if (!salida) {
        throw ErrorAlmacen::Sistema(std::string(archivo), EIO);
    }
}

LectorRegistros::LectorRegistros(std::istream& entrada, std::string archivo)
    : m_entrada(entrada), m_archivo(std::move(archivo)) {}

void LectorRegistros::ComprobarFlujo() const {
    if (m_entrada.bad()) {
        throw ErrorAlmacen::Sistema(m_archivo, EIO);
    }
}

// Straight from the stream buffer: a sentry per character would cost more than the parsing.
int LectorRegistros::Siguiente() {
    // Counted before the byte is taken: call 65537 of a line throws, whatever it would have read.
    if (++m_enLinea > kLongitudMaximaLinea) {
        MalFormada(DefectoLinea::LineaDemasiadoLarga);
    }
    const int c = m_entrada.rdbuf()->sbumpc();
    if (c == kFin) {
        ComprobarFlujo();
    }
    return c;
}

bool LectorRegistros::Fin() {
    // Peeks without consuming, so Leer still finds the record's first byte.
    const bool fin = m_entrada.rdbuf()->sgetc() == kFin;
    ComprobarFlujo();
    return fin;
}

void LectorRegistros::MalFormada(DefectoLinea defecto) const {
    throw ErrorAlmacen::MalFormada(m_archivo, m_linea, defecto);
}

// Reads up to and including the closing quote (the opening one is already consumed), keeping at
// most `ancho` characters in `valor`; returns how many it kept.
std::size_t LectorRegistros::LeerValor(std::array<char32_t, kAnchoMaximo>& valor,
                                       std::size_t ancho) {
    std::size_t n = 0;
    for (std::size_t leidos = 0;; ++leidos) {
        const int c = Siguiente();
        if (FinDeLinea(c)) {
            MalFormada(DefectoLinea::ValorSinCerrar);
        }
        if (c == '"') {
            // `n` stops at the width and cannot tell an exact value from a longer one, hence the
            // separate count. At width 15, a value of 18 gives n = 15 but leidos = 18, and one of
            // 12 gives 12 for both: neither is the written form.
            m_formaEscrita = m_formaEscrita && leidos == ancho;
            return n;
        }
        if (n < ancho) {
            valor[n++] = DecodificarCp1252(static_cast<unsigned char>(c));
        }
    }
}

Persona LectorRegistros::Leer() {
    if (Fin()) {
        throw ErrorAlmacen(TipoError::EntradaMasAllaDelFin, m_archivo);
    }
    // Raised before any byte is read, so that an error names the line being parsed, counting from
    // 1.
    ++m_linea;
    m_enLinea = 0;
    Persona p;
    std::array<char32_t, kAnchoMaximo> valor;
    int c = Siguiente();
    if (c == '\r' || c == '\n') {
        MalFormada(DefectoLinea::LineaEnBlanco);
    }
    // Field by field, not through AsignarCampo: its switch would cost an indirect jump per value.
    bool primero = true;
    ParaCadaCampo(p, [&](auto& campo) {
        if (!primero) {
            c = Siguiente();
            if (c != ',') {
                // A quote inside a value has no escape: in "a""b" the second quote closes the
                // value and the third lands here as TextoTrasValor.
                MalFormada(FinDeLinea(c) ? DefectoLinea::FaltanValores
                                         : DefectoLinea::TextoTrasValor);
            }
            c = Siguiente();
            if (FinDeLinea(c)) {
                MalFormada(DefectoLinea::FaltanValores);
            }
        }
        primero = false;
        if (c != '"') {
            MalFormada(DefectoLinea::ValorSinComillas);
        }
        const std::size_t n = LeerValor(valor, campo.kAncho);
        campo.Asignar({valor.data(), n});
    });
    c = Siguiente();
    if (c == ',') {
        MalFormada(DefectoLinea::SobranValores);
    }
    if (c == '\r') {
        c = Siguiente();
        if (c != '\n' && c != kFin) {
            MalFormada(DefectoLinea::TextoTrasValor);
        }
        // CR at the end of the stream is accepted but is not the written form. The flag is only
        // ever lowered, so one such line settles it for the whole reader.
        m_formaEscrita = m_formaEscrita && c == '\n';
    } else if (c != '\n' && c != kFin) {
        MalFormada(DefectoLinea::TextoTrasValor);
    } else {
        m_formaEscrita = false;
    }
    return p;
}

}  // namespace tulmira
