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
#include <vector>

namespace tulmira {

// The most bytes the reader holds for a header (name and parameters) or for a value it keeps;
// past it the card is malformed. Values it skips (photos, unknown properties) are never held, so
// they may be of any size.
inline constexpr std::size_t kLimiteVcard = std::size_t{64} * 1024;

// Why a card cannot be read. Only the first one found in a card is kept.
enum class DefectoTarjeta {
    Ninguno,
    SinFin,               // no END:VCARD before the end of the input or the next BEGIN:VCARD
    LineaSinDosPuntos,    // a line that is no property: it has no ':'
    NombreNoValido,       // a property or group name with other than letters, digits, '-', '_'
    ParametroNoValido,    // an empty parameter name or a quote left open
    LineaDemasiadoLarga,  // a header or a kept value longer than kLimiteVcard
    Utf8NoValido,         // a kept value that should be UTF-8 and is not
    VersionDesconocida,   // VERSION other than 2.1, 3.0 and 4.0
    JuegoDeCaracteres,    // a CHARSET Tulmira cannot read on a property it keeps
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
    std::vector<std::u32string> calle;  // the street values of the preferred ADR
    std::optional<std::u32string> telefono;
    std::optional<std::u32string> email;
};

// Reads vCard 2.1, 3.0 and 4.0 cards one at a time from a stream, holding at most one card and
// a bounded line. Text outside cards is ignored, as is a UTF-8 BOM opening a line there. Folded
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
    LectorVcard(std::istream& entrada, std::string archivo);

    // The next card, or nullopt at the end of the input.
    std::optional<TarjetaLeida> Siguiente();

private:
    struct Cabecera;
    enum class Linea { Propiedad, Vacia, Rota, Fin };

    bool Llenar();
    int Fisico();
    int Mirar();
    bool Pliegue();
    int Logico();
    Linea LeerCabecera(Cabecera& cabecera, bool dentro);
    bool LeerValor(bool quotedPrintable, std::string* valor, std::size_t limite);
    bool BuscarInicio();
    TarjetaLeida LeerTarjeta();
    void Guardar(TarjetaLeida& tarjeta, const Cabecera& cabecera, const std::string& bytes,
                 long linea);

    std::istream& m_entrada;
    std::streambuf* m_buffer;
    // Read ahead a block at a time, so that runs of plain bytes are taken at once.
    std::array<char, 8192> m_bloque{};
    std::size_t m_pos = 0;
    std::size_t m_fin = 0;
    std::string m_archivo;
    long m_linea = 1;
    long m_lineaInicio = 0;
    std::size_t m_tarjetas = 0;
    bool m_pendiente = false;  // a BEGIN:VCARD already read opens the next card
    bool m_version21 = false;
    bool m_trasBase64 = false;
    DefectoTarjeta m_defectoLinea = DefectoTarjeta::Ninguno;
    std::string m_cabecera;  // the line being read, kept to spare an allocation per line
    std::string m_valor;

    // Preference ranks of the kept TEL, EMAIL and ADR of the current card.
    unsigned m_rangoTelefono = 0;
    unsigned m_rangoEmail = 0;
    unsigned m_rangoDireccion = 0;
};

}  // namespace tulmira
