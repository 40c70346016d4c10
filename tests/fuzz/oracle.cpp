// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/fuzz/oracle.h"

#include <optional>
#include <sstream>
#include <vector>

#include "textos/importacion.h"
#include "vcard/escritor.h"
#include "vcard/lector.h"
#include "vcard/mapeo.h"
#include "vcard/plan_importacion.h"
#include "vcard/prodid.h"
#include "vcard/utf8.h"

namespace tulmira {

namespace {

// Returns an empty string for good text, otherwise the complaint with the text itself. The UTF-8
// check goes first, so the loop looks only for bytes below 0x20 and DEL.
std::string TextoSano(const std::string& texto) {
    if (!DecodificarUtf8(texto)) {
        return "report text not UTF-8: " + texto;
    }
    for (const char c : texto) {
        // Without the cast, a signed char would make the 0xC3 of an accented letter negative, and
        // so a control.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return "control in a report text: " + texto;
        }
    }
    return {};
}

// Walks the export from one CR LF to the next and returns the first fault found. The 75 octets
// leave out the CR LF itself.
std::string LineasPlegadas(const std::string& exportado) {
    std::size_t inicio = 0;
    while (inicio < exportado.size()) {
        const std::size_t fin = exportado.find("\r\n", inicio);
        if (fin == std::string::npos) {
            return "export does not end with CR LF";
        }
        if (fin - inicio > 75) {
            return "export line over 75 octets";
        }
        const std::string_view linea(exportado.data() + inicio, fin - inicio);
        // The search above stops at whole CR LF pairs, so a lone CR or LF is still inside the line
        // here.
        if (linea.find_first_of("\r\n") != std::string_view::npos) {
            return "bare CR or LF in the export";
        }
        // A leading space marks a continuation line. If the byte after it is 10xxxxxx, the fold
        // split a character: é is C3 A9, and 0xA9 & 0xC0 gives 0x80.
        if (linea.size() > 1 && linea[0] == ' ' &&
            (static_cast<unsigned char>(linea[1]) & 0xC0U) == 0x80) {
            return "fold inside a UTF-8 sequence";
        }
        inicio = fin + 2;
    }
    return DecodificarUtf8(exportado) ? std::string() : "export not UTF-8";
}

// A card the import reads straight from its bytes gives what the whole reading and Mapear give,
// and the cards after it are the same.
std::string ComprobarDirecta(std::string_view entrada) {
    std::istringstream entera{std::string(entrada)};
    LectorVcard completa(entera, "entrada.vcf", LectorVcard::Conservar::Campos);
    std::istringstream flujo{std::string(entrada)};
    LectorVcard lector(flujo, "entrada.vcf", LectorVcard::Conservar::Campos);
    for (;;) {
        Persona persona;
        std::size_t numero = 0;
        const bool directa = lector.Directa(persona, numero);
        std::optional<TarjetaLeida> leida;
        if (directa) {
            lector.TomarDirecta();
        } else {
            leida = lector.Siguiente();
        }
        const std::optional<TarjetaLeida> tarjeta = completa.Siguiente();
        if (!directa && !leida) {
            return tarjeta ? "cards lost after one read straight" : "";
        }
        if (!tarjeta) {
            return "a card more after one read straight";
        }
        if (!directa) {
            continue;
        }
        const TarjetaImportada importada = Mapear(*tarjeta, "entrada.vcf");
        if (numero != tarjeta->numero || !importada.persona || !importada.avisos.empty() ||
            !(*importada.persona == persona)) {
            return "card " + std::to_string(tarjeta->numero) + " read straight differs";
        }
    }
}

}  // namespace

std::string ComprobarIdaYVuelta(std::string_view entrada) {
    if (std::string fallo = ComprobarDirecta(entrada); !fallo.empty()) {
        return fallo;
    }
    std::istringstream flujo{std::string(entrada)};
    LectorVcard lector(flujo, "entrada.vcf");
    PlanImportacion plan({});
    std::vector<Persona> aceptadas;
    std::size_t numero = 0;
    while (auto tarjeta = lector.Siguiente()) {
        if (tarjeta->numero != ++numero) {
            return "cards not numbered in order";
        }
        const TarjetaImportada importada = Mapear(*tarjeta, "entrada.vcf");
        if (importada.persona.has_value() == importada.rechazo.has_value()) {
            return "a card both accepted and refused, or neither";
        }
        for (const std::string& texto : TextosTarjeta(importada, plan.Agregar(importada))) {
            if (std::string fallo = TextoSano(texto); !fallo.empty()) {
                return fallo;
            }
        }
        if (importada.persona) {
            aceptadas.push_back(*importada.persona);
        }
    }
    if (std::string fallo = TextoSano(TextoResumen(plan, Momento::Despues)); !fallo.empty()) {
        return fallo;
    }

    for (const VersionVcard version : {VersionVcard::V30, VersionVcard::V40}) {
        ExportadorVcard exportador({version, "fuzz"});
        std::string exportado;
        for (const Persona& p : aceptadas) {
            exportado += exportador.Exportar(p).texto;
        }
        if (std::string fallo = LineasPlegadas(exportado); !fallo.empty()) {
            return fallo;
        }
        std::istringstream vuelta(exportado);
        LectorVcard relector(vuelta, "vuelta.vcf");
        std::size_t i = 0;
        while (auto tarjeta = relector.Siguiente()) {
            const TarjetaImportada importada = Mapear(*tarjeta);
            // The empty record comes back as itself, with its one report.
            const std::vector<Aviso> avisos = i < aceptadas.size() && aceptadas[i] == Persona{}
                                                  ? std::vector<Aviso>{{TipoAviso::SinDatos, 0}}
                                                  : std::vector<Aviso>{};
            if (i == aceptadas.size() || !importada.persona || importada.avisos != avisos ||
                !(*importada.persona == aceptadas[i]) || !EsProdidDeTulmira(tarjeta->prodid)) {
                return "card " + std::to_string(i + 1) + " does not come back as it went out";
            }
            ++i;
        }
        if (i != aceptadas.size()) {
            return "cards lost on the way back";
        }
    }
    return {};
}

}  // namespace tulmira
