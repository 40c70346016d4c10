// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "store/persona.h"
#include "vcard/uid.h"
#include "vcard/version.h"

namespace tulmira {

enum class VersionVcard {
    V30,  // RFC 2426, what every phone and contact program imports
    V40,  // RFC 6350
};

struct OpcionesVcard {
    VersionVcard version = VersionVcard::V30;
    std::string versionPrograma = std::string(kVersionTulmira);  // goes into PRODID
};

// A text value as a card writes it: UTF-8, with its escapes.
std::string ValorTexto(std::u32string_view texto);

// Appends a content line folded at 75 octets, no UTF-8 sequence split, each physical line ended by
// `finLinea`.
void AnadirLinea(std::string& salida, std::string_view linea, std::string_view finLinea = "\r\n");

// The card of one record: UTF-8, CR LF, lines folded at 75 octets. Every field is shown trimmed
// (Recortar), so leading spaces are not exported. Characters go out as their Unicode code
// points, C0 and C1 controls included: vCard has no escape for them, and written as they are
// they read back to the same Windows-1252 byte. `uid` is the bare UUID; 4.0 writes it as a URN.
std::string TarjetaVcard(const Persona& p, std::string_view uid, const OpcionesVcard& opciones);

struct TarjetaExportada {
    std::string uid;    // the bare UUID, the file name stem in a vdir
    std::string texto;  // the whole card
};

// Cards for the records of one file, taken in file order so that each gets its UID.
class ExportadorVcard {
public:
    // With `repetidas` (which must outlive it), the UIDs count only the lines it names; see
    // GeneradorUid.
    explicit ExportadorVcard(OpcionesVcard opciones = {},
                             const LineasRepetidas* repetidas = nullptr);

    // A record the line format cannot carry throws ErrorAlmacen (CaracterNoValido).
    TarjetaExportada Exportar(const Persona& p);
    // The card of the record whose line, as LectorRegistros::LeerLinea gives it, is `linea`,
    // appended to `salida`: the same card Exportar writes for the record, made from the bytes.
    void Anadir(std::string& salida, std::string_view linea);

    // Room a card is built in, kept from one card to the next.
    struct Espacio {
        std::string apellido;
        std::string nombre;
        std::string pliegue;
    };

private:
    OpcionesVcard m_opciones;
    GeneradorUid m_uids;
    std::string m_cabecera;  // BEGIN, VERSION and PRODID, the same on every card
    Espacio m_espacio;
};

// Every record of `registros` (the line format, read with LectorRegistros) as one vCard stream.
// Returns the number of cards. A malformed record line passes on LectorRegistros' error; a
// failing `salida` throws ErrorAlmacen (EntradaSalida) naming `archivoSalida`.
std::size_t ExportarVcard(std::istream& registros, const std::string& archivoRegistros,
                          std::ostream& salida, const std::string& archivoSalida,
                          const OpcionesVcard& opciones = {});
// The same with the UIDs counting only the lines `repetidas` names; see GeneradorUid.
std::size_t ExportarVcard(std::istream& registros, const std::string& archivoRegistros,
                          std::ostream& salida, const std::string& archivoSalida,
                          const OpcionesVcard& opciones, const LineasRepetidas* repetidas);

}  // namespace tulmira
