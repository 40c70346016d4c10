// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/archivos.h"
#include "store/persona.h"
#include "vcard/mapeo.h"
#include "vcard/plan_importacion.h"
#include "vcard/report.h"

namespace tulmira {

// Per-card texts kept for one import; past this, one last line says how many more there were.
inline constexpr std::size_t kMaximoProblemas = 1000;

// An import in two steps: read and plan (nothing written), then write.
class Importacion {
public:
    // Reads the records `datos` holds now (a missing file holds none); a file that cannot be read,
    // is malformed or holds more than kCapacidad records throws ErrorAlmacen.
    explicit Importacion(std::filesystem::path datos = kArchivoDatos);

    // Reads every card of a source (a file, or a stream with its name); may be called for several.
    // A source that cannot be read throws ErrorAlmacen naming it.
    void LeerArchivo(const std::filesystem::path& archivo);
    void LeerFlujo(std::istream& entrada, const std::string& nombre);

    std::size_t Tarjetas() const;  // cards read
    std::size_t Entran() const;    // records that would go in now
    bool Cabe() const;             // false: the capacity refuses the whole import
    // TextoResumen, UTF-8; after Escribir, of what was written.
    std::string Resumen(Momento momento) const;
    // Per-card texts (TextosTarjeta), UTF-8, in card order, at most kMaximoProblemas and a last
    // line saying how many more.
    const std::vector<std::string>& Problemas() const { return m_problemas; }

    // Writes what goes in, in one replace of the data file, then sorted; returns how many went in.
    // The cards are planned again against the file as it is then, in case another program changed
    // it. Throws ErrorAlmacen; a capacity refusal writes nothing and returns 0.
    std::size_t Escribir();
    // After Escribir: 0 when every card went in, 1 when nothing was written (an error or the
    // capacity), 3 when some cards were refused or skipped and the rest went in.
    int CodigoSalida() const;

private:
    // A record some card gives, kept once however many cards give it.
    struct Candidata {
        TarjetaImportada tarjeta;
        std::size_t veces = 0;
    };

    void Guardar(TarjetaImportada tarjeta);
    void Anotar(const std::vector<std::string>& textos);
    PlanImportacion Planear(const std::vector<Persona>& existentes) const;
    const PlanImportacion& Vigente() const { return m_final ? *m_final : m_plan; }

    std::filesystem::path m_datos;
    std::vector<Persona> m_existentes;  // as first read, at most kCapacidad
    PlanImportacion m_plan;
    // Only while the import may fit, so at most the file's records and kCapacidad new ones.
    std::vector<Candidata> m_candidatas;
    std::unordered_map<std::u32string, std::size_t> m_indice;
    std::size_t m_rechazadas = 0;
    std::vector<std::string> m_problemas;
    std::size_t m_problemasDeMas = 0;
    std::optional<PlanImportacion> m_final;
};

}  // namespace tulmira
