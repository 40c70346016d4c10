/*
 * Converts between a Persona and its line of quoted, comma-separated Windows-1252 text. Writing
 * encodes the whole line in memory and then hands it to the stream in one call. Reading takes one
 * byte at a time from the stream's buffer: Leer drives the parse, LeerValor collects each value up
 * to its closing quote, and AsignarCampo pads it into the record. The reader carries its position
 * in the stream and the line number from one call to the next, so records come strictly in order,
 * and Fin should be asked before each Leer.
 */
#include "line_format.h"

#include <cerrno>
#include <istream>
#include <ostream>

#include "cp1252.h"
#include "store_error.h"

namespace tulmira {

namespace {

constexpr int kFin = std::char_traits<char>::eof();

// The end of the stream counts as a line end, so a file cut short inside a record gets the same
// errors as a line cut short.
bool FinDeLinea(int c) {
    return c == '\r' || c == '\n' || c == kFin;
}

}  // namespace

std::string CodificarLinea(const Persona& p, std::string_view archivo) {
    std::string linea;
    linea.reserve(kLongitudLinea);
    bool primero = true;
    // Each field's text is already at full width, so nothing is padded here: 105 characters, 10
    // quotes, 4 commas and CR LF give 121 bytes.
    ParaCadaCampo(p, [&](const auto& campo) {
        if (!primero) {
            linea += ',';
        }
        primero = false;
        linea += '"';
        for (const char32_t c : campo.Texto()) {
            const auto byte = CodificarParaCampo(c);
            if (!byte) {
                throw ErrorAlmacen::Caracter(std::string(archivo), c);
            }
            linea += static_cast<char>(*byte);
        }
        linea += '"';
    });
    linea += "\r\n";
    return linea;
}

void EscribirRegistro(std::ostream& salida, const Persona& p, std::string_view archivo) {
    const std::string linea = CodificarLinea(p, archivo);
    salida.write(linea.data(), static_cast<std::streamsize>(linea.size()));
    // Success means that the stream took the bytes; they may still sit in its buffer until it is
    // flushed.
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
    const int c = m_entrada.rdbuf()->sbumpc();
    if (c == kFin) {
        ComprobarFlujo();
    }
    return c;
}

bool LectorRegistros::Fin() {
    const bool fin = m_entrada.rdbuf()->sgetc() == kFin;
    ComprobarFlujo();
    return fin;
}

void LectorRegistros::MalFormada(DefectoLinea defecto) const {
    throw ErrorAlmacen::MalFormada(m_archivo, m_linea, defecto);
}

// Reads up to and including the closing quote; the opening quote is already consumed.
void LectorRegistros::LeerValor(std::u32string& valor, std::size_t ancho) {
    valor.clear();
    for (;;) {
        const int c = Siguiente();
        if (FinDeLinea(c)) {
            MalFormada(DefectoLinea::ValorSinCerrar);
        }
        if (c == '"') {
            return;
        }
        // Characters past the width are read and dropped, since the closing quote must still be
        // found for the next field to start in the right place.
        if (valor.size() < ancho) {
            valor += DecodificarCp1252(static_cast<unsigned char>(c));
        }
    }
}

Persona LectorRegistros::Leer() {
    if (Fin()) {
        throw ErrorAlmacen(TipoError::EntradaMasAllaDelFin, m_archivo);
    }
    // Counts the line before parsing it, so MalFormada reports the line at fault.
    ++m_linea;
    Persona p;
    std::u32string valor;
    valor.reserve(kAnchos[0]);
    int c = Siguiente();
    // The end of the stream cannot turn up here, as Fin has just ruled it out; an empty last line
    // is still an error.
    if (c == '\r' || c == '\n') {
        MalFormada(DefectoLinea::LineaEnBlanco);
    }
    // On entry `c` is the candidate opening quote of field 0; each later field first takes its
    // comma, then its own quote.
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
        if (i > 0) {
            c = Siguiente();
            if (c != ',') {
                MalFormada(FinDeLinea(c) ? DefectoLinea::FaltanValores
                                         : DefectoLinea::TextoTrasValor);
            }
            c = Siguiente();
            if (FinDeLinea(c)) {
                MalFormada(DefectoLinea::FaltanValores);
            }
        }
        if (c != '"') {
            MalFormada(DefectoLinea::ValorSinComillas);
        }
        LeerValor(valor, kAnchos[i]);
        AsignarCampo(p, i, valor);
    }
    c = Siguiente();
    if (c == ',') {
        MalFormada(DefectoLinea::SobranValores);
    }
    // Accepts CR LF, LF alone, CR at the end of the stream, or the end itself; CR followed by
    // another byte is refused.
    if (c == '\r') {
        c = Siguiente();
        if (c != '\n' && c != kFin) {
            MalFormada(DefectoLinea::TextoTrasValor);
        }
    } else if (c != '\n' && c != kFin) {
        MalFormada(DefectoLinea::TextoTrasValor);
    }
    return p;
}

}  // namespace tulmira
