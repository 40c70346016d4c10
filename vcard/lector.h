// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "store/persona.h"
#include "vcard/defecto_tarjeta.h"
#include "vcard/lector_lineas.h"

namespace tulmira {

// Physical lines of the stream, 1-based, [inicio, fin); both 0 when there is none.
struct TramoLineas {
    long inicio = 0;
    long fin = 0;

    bool Hay() const { return inicio > 0; }
};

// Where a card and the properties Tulmira maps lie in its stream, for changing them in place.
struct LineasTarjeta {
    TramoLineas tarjeta;  // BEGIN to END
    long lineaEnd = 0;
    TramoLineas n;
    TramoLineas fn;
    TramoLineas adr;
    TramoLineas tel;
    TramoLineas email;
};

// What one card holds of what Tulmira keeps, decoded: QUOTED-PRINTABLE, CHARSET and escapes
// resolved, structured values split into their values. TEL, EMAIL and ADR are the preferred ones
// (lowest PREF, TYPE=pref or a bare PREF counting as 1; the first among equals); empty ones are
// passed over. A malformed card still carries what was read, for naming it in a report.
struct TarjetaLeida {
    std::size_t numero = 0;  // 1-based among the cards of the stream, nested AGENT cards aside
    DefectoTarjeta defecto = DefectoTarjeta::Ninguno;
    long lineaDefecto = 0;          // the physical line of the defect; for SinFin, of BEGIN
    std::string juegoDeCaracteres;  // the CHARSET refused, printable ASCII, at most 40 bytes

    std::u32string prodid;
    bool tieneN = false;
    std::vector<std::u32string> apellidos;    // N's family names
    std::vector<std::u32string> nombres;      // N's given names
    std::vector<std::u32string> adicionales;  // N's additional names
    std::optional<std::u32string> fn;
    // ORG's first component, the organisation's name.
    std::optional<std::u32string> organizacion;
    std::vector<std::u32string> calle;  // the street values of the preferred ADR
    std::optional<std::u32string> telefono;
    std::optional<std::u32string> email;
    std::optional<std::u32string> uid;  // the first UID, as written
    // The mapped N's and ADR's values decoded, escapes still in: what an edit in place keeps of
    // the components Tulmira does not hold.
    std::u32string textoN;
    std::u32string textoAdr;
    bool version21 = false;
    LineasTarjeta lineas;
};

// Why a stream gave no card.
enum class MotivoSinTarjetas {
    Vacia,       // it holds nothing, or only a BOM
    BytesNulos,  // it holds NUL bytes, so it is no text (UTF-16 without a BOM looks so)
    SinBegin,    // it is text, with no BEGIN:VCARD line
};

// Reads vCard 2.1, 3.0 and 4.0 cards one at a time from a stream, holding at most one card and
// a bounded line. A stream that starts with a UTF-16 BOM is read as its text; there a CHARSET
// only applies to QUOTED-PRINTABLE bytes, as the other values are characters already.
// Text outside cards is ignored, as is a UTF-8 BOM opening a line there. Folded
// lines are joined (in 2.1 the folding white space is kept, as RFC 822 folding does); LF-only and
// CR-only line ends are accepted; blank lines are skipped. Names and parameters are read in any
// case; a property group is ignored. Binary values and unknown properties are skipped as they
// stream by; base64 lines a 2.1 writer left unindented are skipped with them. An AGENT card
// nested in a card is ignored. A broken card is returned with its defect and reading goes on.
// The reader takes the input in blocks, so it may have read past the last card it returned.
// Read errors must come from the stream's buffer as ErrorAlmacen, as they do from LecturaFd, or
// leave the stream bad, which throws ErrorAlmacen (EntradaSalida) naming `archivo`.
class LectorVcard {
public:
    // What is kept of each card.
    enum class Conservar {
        Todo,
        // What an import maps: prodid, uid, textoN and textoAdr stay empty, though PRODID's and
        // UID's values are still checked as any other's.
        Campos,
    };

    LectorVcard(std::istream& entrada, std::string archivo, Conservar conservar = Conservar::Todo);

    // The next card, or nullopt at the end of the input.
    std::optional<TarjetaLeida> Siguiente();
    // The same into `tarjeta`, whose room is kept from one card to the next; false at the end.
    bool Siguiente(TarjetaLeida& tarjeta);
    // Once Siguiente gave nullopt with no card before it: why there was none.
    MotivoSinTarjetas Motivo() const;

    // When the next card lies whole in what was read ahead, of the shape most cards have (each
    // line a bare name, one line long, of the properties Tulmira reads; values of printable
    // ASCII and Latin-1 letters, each field within its width), its record as Mapear gives it
    // with nothing to report, and its number; nothing is taken yet. Otherwise false: Siguiente
    // reads it.
    bool Directa(Persona& persona, std::size_t& numero);
    // Takes the card Directa just gave, as Siguiente would have read it.
    void TomarDirecta();

    // Room values are decoded in, kept from one value to the next.
    struct Espacio {
        std::string valor;
        std::string decodificado;  // of QUOTED-PRINTABLE
        std::u32string texto;
        std::u32string sinEscapes;
        // N's, ADR's and ORG's components apart, each of one shape card after card.
        std::array<std::vector<std::u32string>, 3> n;
        std::array<std::vector<std::u32string>, 3> adr;
        std::array<std::vector<std::u32string>, 1> org;
    };

private:
    bool BuscarInicio();
    void LeerTarjeta(TarjetaLeida& tarjeta);
    // The line after a property that started on `inicio` and was just read.
    long Fin(long inicio) const;

    LectorLineas m_lineas;
    Conservar m_conservar;
    long m_lineaInicio = 0;
    std::size_t m_tarjetas = 0;
    bool m_pendiente = false;  // a BEGIN:VCARD already read opens the next card
    Espacio m_espacio;
    // What Directa found: the card's bytes and lines.
    std::size_t m_bytesDirecta = 0;
    long m_lineasDirecta = 0;
};

}  // namespace tulmira
