// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/formato_linea.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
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

bool Delimita(char c) {
    return c == '"' || c == '\r' || c == '\n';
}

// The written form's bytes outside the values, and 0 where a value's bytes go.
constexpr std::array<char, kLongitudLinea> kPlantilla = [] {
    std::array<char, kLongitudLinea> plantilla{};
    std::size_t posicion = 0;
    for (const std::size_t ancho : kAnchos) {
        if (posicion > 0) {
            plantilla[posicion++] = ',';
        }
        plantilla[posicion++] = '"';
        posicion += ancho;
        plantilla[posicion++] = '"';
    }
    plantilla[posicion++] = '\r';
    plantilla[posicion] = '\n';
    return plantilla;
}();

// Whether the kLongitudLinea bytes at `linea` are a line in the written form. One pass of byte
// masks with no branch and no early exit, which the compiler vectorises.
bool EnFormaEscrita(const char* linea) {
    const auto mascara = [](bool condicion) { return static_cast<unsigned char>(-condicion); };
    unsigned char distinta = 0;
    for (std::size_t i = 0; i < kLongitudLinea; ++i) {
        const auto c = static_cast<unsigned char>(linea[i]);
        const auto esperado = static_cast<unsigned char>(kPlantilla[i]);
        const unsigned char delimita = mascara(c == '"') | mascara(c == '\r') | mascara(c == '\n');
        const unsigned char valor = mascara(esperado == 0);
        distinta |= (delimita & valor) | ((c ^ esperado) & ~valor);
    }
    return distinta == 0;
}

// The field's characters as bytes at `destino`; the first one the format cannot carry throws.
template <std::size_t W>
void CodificarCampo(const Campo<W>& campo, char* destino, std::string_view archivo) {
    const std::u32string_view texto = campo.Texto();
    // Usually every character is its own byte: all tested, then narrowed, in two loops with no
    // branch that the compiler vectorises.
    unsigned propios = 1;
    for (std::size_t i = 0; i < W; ++i) {
        const auto c = static_cast<std::uint32_t>(texto[i]);
        propios &= static_cast<unsigned>(((c - 0x20U < 0x5FU) & (c != U'"')) | (c - 0xA0U < 0x60U));
    }
    if (propios != 0) {
        for (std::size_t i = 0; i < W; ++i) {
            destino[i] = static_cast<char>(texto[i]);
        }
        return;
    }
    for (std::size_t i = 0; i < W; ++i) {
        const char32_t c = texto[i];
        // Printable ASCII but the quote, and Latin-1's upper half, are their own byte.
        if ((c >= U' ' && c < 0x7F && c != U'"') || (c >= 0xA0 && c <= 0xFF)) {
            destino[i] = static_cast<char>(c);
            continue;
        }
        const auto byte = CodificarParaCampo(c);
        if (!byte) {
            throw ErrorAlmacen::Caracter(std::string(archivo), c);
        }
        destino[i] = static_cast<char>(*byte);
    }
}

}  // namespace

std::string CodificarLinea(const Persona& p, std::string_view archivo) {
    std::string linea;
    AnadirRegistro(linea, p, archivo);
    return linea;
}

void AnadirRegistro(std::string& lineas, const Persona& p, std::string_view archivo) {
    const std::size_t inicio = lineas.size();
    lineas.resize(inicio + kLongitudLinea, '"');
    char* linea = lineas.data() + inicio;
    std::size_t posicion = 0;
    try {
        ParaCadaCampo(p, [&](const auto& campo) {
            if (posicion > 0) {
                linea[posicion++] = ',';
            }
            ++posicion;  // the opening quote
            CodificarCampo(campo, linea + posicion, archivo);
            posicion += campo.kAncho;
            ++posicion;  // the closing quote
        });
    } catch (const ErrorAlmacen&) {
        lineas.resize(inicio);
        throw;
    }
    linea[posicion++] = '\r';
    linea[posicion] = '\n';
}

void EscribirRegistro(std::ostream& salida, const Persona& p, std::string_view archivo) {
    EscribirLinea(salida, CodificarLinea(p, archivo), archivo);
}

void EscribirLinea(std::ostream& salida, std::string_view linea, std::string_view archivo) {
    salida.write(linea.data(), static_cast<std::streamsize>(linea.size()));
    if (!salida) {
        throw ErrorAlmacen::Sistema(std::string(archivo), EIO);
    }
}

Persona DecodificarLinea(std::string_view linea) {
    Persona p;
    std::array<char32_t, kAnchoMaximo> valor;
    std::size_t inicio = 1;  // after the opening quote
    ParaCadaCampo(p, [&](auto& campo) {
        // Each byte as its own code point, then the few of 0x80-0x9F that are not: two loops the
        // compiler can vectorise.
        unsigned alto = 0;
        for (std::size_t i = 0; i < campo.kAncho; ++i) {
            const auto byte = static_cast<unsigned char>(linea[inicio + i]);
            valor[i] = byte;
            alto |= static_cast<unsigned>(byte - 0x80U < kAltoCp1252.size());
        }
        if (alto != 0) {
            for (std::size_t i = 0; i < campo.kAncho; ++i) {
                valor[i] = DecodificarCp1252(static_cast<unsigned char>(valor[i]));
            }
        }
        campo.Asignar({valor.data(), campo.kAncho});
        inicio += campo.kAncho + 3;  // the closing quote, the comma, the next opening quote
    });
    return p;
}

LectorRegistros::LectorRegistros(std::istream& entrada, std::string archivo)
    : m_entrada(entrada), m_archivo(std::move(archivo)) {}

void LectorRegistros::ComprobarFlujo() const {
    if (m_entrada.bad()) {
        throw ErrorAlmacen::Sistema(m_archivo, EIO);
    }
}

// Straight from the stream buffer, a block at a time: a sentry, or a call, per character would
// cost more than the parsing. Adds to the block what fits; false when nothing came.
bool LectorRegistros::Cargar() {
    std::size_t leidos = 0;
    if (!m_agotada) {
        const std::size_t pedidos = m_bloque.size() - m_fin;
        const std::streamsize n = m_entrada.rdbuf()->sgetn(m_bloque.data() + m_fin,
                                                           static_cast<std::streamsize>(pedidos));
        leidos = n > 0 ? static_cast<std::size_t>(n) : 0;
        // sgetn gives less than asked only at the end.
        m_agotada = leidos < pedidos;
        m_fin += leidos;
    }
    if (leidos == 0) {
        ComprobarFlujo();
    }
    return leidos > 0;
}

bool LectorRegistros::Llenar() {
    m_pos = 0;
    m_fin = 0;
    return Cargar();
}

bool LectorRegistros::Fin() {
    const bool fin = m_pos == m_fin && !Llenar();
    ComprobarFlujo();
    return fin;
}

void LectorRegistros::MalFormada(DefectoLinea defecto) const {
    throw ErrorAlmacen::MalFormada(m_archivo, m_linea, defecto);
}

// Reads up to and including the closing quote (the opening one is already consumed) and puts the
// value at `valor` at its field's width `ancho`: cut, or padded with spaces.
void LectorRegistros::LeerValor(char* valor, std::size_t ancho) {
    std::size_t leidos = 0;
    for (;;) {
        // The plain bytes the block holds are taken at once, each still counted in the line.
        std::size_t fin = m_pos;
        while (fin < m_fin && !Delimita(m_bloque[fin])) {
            ++fin;
        }
        if (const std::size_t tramo = fin - m_pos; tramo > 0) {
            if (m_enLinea + tramo > kLongitudMaximaLinea) {
                MalFormada(DefectoLinea::LineaDemasiadoLarga);
            }
            m_enLinea += tramo;
            if (leidos < ancho) {
                std::memcpy(valor + leidos, m_bloque.data() + m_pos,
                            std::min(tramo, ancho - leidos));
            }
            leidos += tramo;
            m_pos = fin;
        }
        const int c = Siguiente();
        if (FinDeLinea(c)) {
            MalFormada(DefectoLinea::ValorSinCerrar);
        }
        if (c == '"') {
            break;
        }
        if (leidos < ancho) {
            valor[leidos] = static_cast<char>(c);
        }
        ++leidos;
    }
    m_formaEscrita = m_formaEscrita && leidos == ancho;
    std::fill(valor + std::min(leidos, ancho), valor + ancho, ' ');
}

Persona LectorRegistros::Leer() {
    return DecodificarLinea(LeerLinea());
}

std::string_view LectorRegistros::LeerLinea() {
    if (Fin()) {
        throw ErrorAlmacen(TipoError::EntradaMasAllaDelFin, m_archivo);
    }
    ++m_linea;
    // A whole line ahead in the block, so that one in the written form is taken as it is.
    if (m_fin - m_pos < kLongitudLinea && !m_agotada) {
        std::memmove(m_bloque.data(), m_bloque.data() + m_pos, m_fin - m_pos);
        m_fin -= m_pos;
        m_pos = 0;
        Cargar();
    }
    if (m_fin - m_pos >= kLongitudLinea && EnFormaEscrita(m_bloque.data() + m_pos)) {
        const std::string_view linea(m_bloque.data() + m_pos, kLongitudLinea);
        m_pos += kLongitudLinea;
        return linea;
    }
    m_enLinea = 0;
    int c = Siguiente();
    if (c == '\r' || c == '\n') {
        MalFormada(DefectoLinea::LineaEnBlanco);
    }
    std::size_t posicion = 0;
    for (std::size_t campo = 0; campo < kNumeroCampos; ++campo) {
        if (campo > 0) {
            c = Siguiente();
            if (c != ',') {
                MalFormada(FinDeLinea(c) ? DefectoLinea::FaltanValores
                                         : DefectoLinea::TextoTrasValor);
            }
            c = Siguiente();
            if (FinDeLinea(c)) {
                MalFormada(DefectoLinea::FaltanValores);
            }
            m_escrita[posicion++] = ',';
        }
        if (c != '"') {
            MalFormada(DefectoLinea::ValorSinComillas);
        }
        m_escrita[posicion++] = '"';
        LeerValor(m_escrita.data() + posicion, kAnchos[campo]);
        posicion += kAnchos[campo];
        m_escrita[posicion++] = '"';
    }
    c = Siguiente();
    if (c == ',') {
        MalFormada(DefectoLinea::SobranValores);
    }
    if (c == '\r') {
        c = Siguiente();
        if (c != '\n' && c != kFin) {
            MalFormada(DefectoLinea::TextoTrasValor);
        }
        m_formaEscrita = m_formaEscrita && c == '\n';
    } else if (c != '\n' && c != kFin) {
        MalFormada(DefectoLinea::TextoTrasValor);
    } else {
        m_formaEscrita = false;
    }
    m_escrita[posicion++] = '\r';
    m_escrita[posicion] = '\n';
    return {m_escrita.data(), m_escrita.size()};
}

}  // namespace tulmira
