// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

#include "vcard/defecto_tarjeta.h"
#include "vcard/utf16.h"

namespace tulmira {

// The most bytes the reader holds for a header (name and parameters) or for a value it keeps;
// past it the card is malformed. Values it skips (photos, unknown properties) are never held, so
// they may be of any size.
inline constexpr std::size_t kLimiteVcard = std::size_t{64} * 1024;

// PREF runs from 1 (most preferred) to 100; a property without one ranks after all of them.
inline constexpr unsigned kSinPreferencia = 101;

// What the card read so far tells about reading its next line.
struct ModoLinea {
    bool enTarjeta = false;   // outside a card a UTF-8 BOM may open the line
    bool version21 = false;   // folding keeps its white space, as RFC 822 folding does
    bool trasBase64 = false;  // after a base64 value, unindented lines of base64 alone are its own
};

enum class TipoLinea {
    Propiedad,  // the header is read up to its ':'; the value comes next
    Vacia,      // a blank line, or base64 left by a 2.1 writer: nothing to read
    Rota,       // no property, read to its end
    Fin,        // the end of the input
};

// A line's header: its kind, where it starts, the name and the parameters the reader acts on.
struct CabeceraLinea {
    TipoLinea tipo = TipoLinea::Fin;
    long linea = 0;                                    // the physical line it starts on
    DefectoTarjeta defecto = DefectoTarjeta::Ninguno;  // what makes a Rota line no property
    std::string_view nombre;  // without its group, as written; valid until the next header
    bool quotedPrintable = false;
    bool base64 = false;
    std::optional<std::string> juego;  // CHARSET, upper case
    unsigned rango = kSinPreferencia;  // the lowest valid PREF; TYPE=pref or a bare PREF is 1
};

// Splits a vCard stream into content lines, a header then its value, holding at most a bounded
// header and what the caller keeps of a value. Folded lines are joined; LF-only and CR-only line
// ends are accepted. Names and parameters are read in any case; a property group is dropped.
// A stream that starts with a UTF-16 BOM is read as the UTF-8 of its text (see
// DecodificadorUtf16), so everything above sees UTF-8 either way.
// The input is taken in blocks, so it may be read past the last line returned. Read errors must
// come from the stream's buffer as ErrorAlmacen, or leave the stream bad, which throws
// ErrorAlmacen (EntradaSalida) naming `archivo`.
// A physical line that lies whole in `bloque` from `inicio`, with the next line's first byte after
// it, which does not continue it (a space or a tab would): where the line ends (its CR or LF) and
// where the next one starts. A CR alone ends a line too. nullopt when the block does not tell.
struct LineaEnBloque {
    std::size_t fin;
    std::size_t siguiente;
};
std::optional<LineaEnBloque> LineaEntera(std::string_view bloque, std::size_t inicio);

class LectorLineas {
public:
    LectorLineas(std::istream& entrada, std::string archivo);

    // Reads the next line up to the ':' that ends its header; a Rota line is read to its end.
    CabeceraLinea LeerCabecera(ModoLinea modo);

    // The value of the Propiedad whose header was just read, QUOTED-PRINTABLE soft line breaks
    // taken out, into `valor`; false when it held more than `limite` bytes, and then `valor` is
    // not the whole value.
    bool LeerValor(ModoLinea modo, bool quotedPrintable, std::string& valor, std::size_t limite);
    void SaltarValor(ModoLinea modo, bool quotedPrintable);

    // What the input held, of what was read so far: nothing but a BOM; a NUL byte (in UTF-16,
    // a U+0000); UTF-16 text, whose characters no CHARSET describes.
    bool Vacia() const { return m_bytes == m_bytesBom; }
    bool ConNulos() const { return m_nulos; }
    bool Utf16() const { return m_utf16.has_value(); }
    // The physical line the next byte read belongs to.
    long Linea() const { return m_linea; }
    // What was read ahead and not taken yet, the next block when all was, for a caller that reads
    // whole lines of it itself and then takes them (Tomar); empty at the end.
    std::string_view Pendiente();
    void Tomar(std::size_t bytes, long lineas) {
        m_pos += bytes;
        m_linea += lineas;
    }

private:
    std::size_t Leer(char* destino, std::size_t n);
    void Empezar();
    bool Llenar();
    int Fisico();
    int Mirar();
    bool Pliegue(bool version21);
    int Logico(bool version21);
    bool Valor(bool version21, bool quotedPrintable, std::string* valor, std::size_t limite);
    // The header read into m_cabecera, up to its ':', analysed.
    void AnalizarCabecera(ModoLinea modo, bool larga, CabeceraLinea& cabecera);

    static constexpr std::size_t kBloque = 8192;

    std::istream& m_entrada;
    std::streambuf* m_buffer;
    // Read ahead a block at a time, so that runs of plain bytes are taken at once.
    std::array<char, kBloque> m_bloque{};
    std::size_t m_pos = 0;
    std::size_t m_fin = 0;
    bool m_empezada = false;
    bool m_agotada = false;
    std::size_t m_bytes = 0;     // the bytes of text read, after any decoding
    std::size_t m_bytesBom = 0;  // of those, a UTF-8 BOM's at the start
    bool m_nulos = false;
    // For a UTF-16 stream, its bytes before they are decoded into m_bloque.
    std::optional<DecodificadorUtf16> m_utf16;
    std::array<char, kBloque> m_crudo{};
    std::size_t m_posCrudo = 0;
    std::size_t m_finCrudo = 0;
    std::string m_archivo;
    long m_linea = 1;
    std::string m_cabecera;  // the header being read, kept to spare an allocation per line
};

}  // namespace tulmira
