// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/persona.h"
#include "vcard/lector.h"

namespace tulmira {

enum class TipoAviso {
    Recortado,         // the value was longer than its field and was cut to the width
    ComillasQuitadas,  // double quotes, which the file cannot hold, were dropped
    SaltosDeLinea,     // line breaks, which the file cannot hold, became spaces
    Plegado,           // letters Windows-1252 lacks became the nearest ones it has (PlegarCp1252)
    SinDatos,          // the card gives none of the five fields: it goes in as the empty record
};

// Something changed on the way into a field; the card is still imported.
struct Aviso {
    TipoAviso tipo;
    std::size_t campo;  // 0 to 4, the order of the text boxes; 0 for SinDatos

    friend bool operator==(const Aviso&, const Aviso&) = default;
};

enum class MotivoRechazo {
    MalFormada,         // see `defecto`
    JuegoDeCaracteres,  // see `juegoDeCaracteres`
    Caracter,           // a field would hold `caracter`, which Windows-1252 lacks
};

struct Rechazo {
    MotivoRechazo motivo = MotivoRechazo::MalFormada;
    DefectoTarjeta defecto = DefectoTarjeta::Ninguno;
    long linea = 0;
    std::string juegoDeCaracteres;
    std::size_t campo = 0;
    char32_t caracter = 0;
};

// One card on its way into the file: the record it gives, or why it cannot give one.
struct TarjetaImportada {
    std::string origen;       // the file the card came from, for reports (any bytes); may be empty
    std::size_t numero = 0;   // 1-based in its source
    std::size_t lectura = 0;  // which of an import's sources, told apart when two have one name
    std::string nombre;  // a display name for reports: UTF-8, no controls, at most 40 characters
    std::optional<Persona> persona;
    std::optional<Rechazo> rechazo;  // set exactly when `persona` is not
    std::vector<Aviso> avisos;
};

// Appends the values, trimmed, empty ones left out, with the separator between them: how the
// fields join N's and ADR's values.
void Unir(std::u32string& unido, const std::vector<std::u32string>& valores,
          std::u32string_view separador);
// The same for one value.
void Unir(std::u32string& unido, std::u32string_view valor, std::u32string_view separador);
std::u32string Unir(const std::vector<std::u32string>& valores, std::u32string_view separador);

// What reports call a card by, for TarjetaImportada::nombre.
std::string NombreVisible(const TarjetaLeida& tarjeta);

// Whether Mapear names the card; an import names only the cards it reports on.
enum class ConNombre { Si, No };

// Apellido: N's family names joined by a space; when N gives no family, given or additional name
// (or is missing), FN; when FN gives none either, ORG's first component. Nombre: N's given and
// additional names joined by spaces. Direccion: the street values of the preferred ADR joined by
// ", ". Telefono, Email: the preferred TEL and EMAIL; a tel: URI gives its number and extension, a
// mailto: URI its first address. In each value line breaks become spaces and double quotes are
// dropped (both reported), then it is composed as ComponerCp1252 does, folded as PlegarCp1252
// does (reported), trimmed as the export trims, and it goes in by the padding rule; a character
// still outside Windows-1252 refuses the card. A card that gives no field at all is reported.
TarjetaImportada Mapear(const TarjetaLeida& tarjeta, std::string origen = {},
                        ConNombre conNombre = ConNombre::Si);

// Room a card is mapped in, kept from one card to the next.
struct EspacioMapeo {
    std::array<std::u32string, kNumeroCampos> valores;
    std::u32string otro;  // FN or ORG, for a card N gives no name
};

// The same, unnamed (ConNombre::No), in `espacio`.
TarjetaImportada Mapear(const TarjetaLeida& tarjeta, std::string origen, EspacioMapeo& espacio);

}  // namespace tulmira
