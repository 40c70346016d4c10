// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/archivos.h"
#include "store/persona.h"
#include "vcard/lector.h"
#include "vcard/mapeo.h"
#include "vcard/plan_importacion.h"

namespace tulmira {

// Per-card reports kept for one import (a refusal, a skip, each Aviso); past this, only how many
// more there were.
inline constexpr std::size_t kMaximoProblemas = 1000;

// A card the import has something to report about, and what became of it.
struct TarjetaAnotada {
    TarjetaImportada tarjeta;
    Decision decision;
};

// A source that gave no card, and why.
struct FuenteSinTarjetas {
    std::string nombre;
    MotivoSinTarjetas motivo = MotivoSinTarjetas::SinBegin;
};

enum class ResultadoImportacion {
    Completa,  // every card is in the file: imported now, already there, or a repeat of one
    Ninguna,   // nothing was written: an error, the capacity, or every card refused
    EnParte,   // some cards were refused and the rest are in the file
};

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
    // What the import decides; after Escribir, what it wrote.
    const PlanImportacion& Plan() const { return m_escrita && m_otro ? *m_otro : m_plan; }
    // The cards with something to report, in card order, until they hold kMaximoProblemas
    // reports; and how many reports there were past those.
    const std::vector<TarjetaAnotada>& Anotadas() const { return m_anotadas; }
    std::size_t ProblemasDeMas() const;
    // The sources that gave no card, in the order read.
    const std::vector<FuenteSinTarjetas>& SinTarjetas() const { return m_sinTarjetas; }

    // Writes what goes in, in one replace of the data file, then sorted; returns how many went in.
    // The cards are planned again against the file as it is then, in case another program changed
    // it. Throws ErrorAlmacen; a capacity refusal writes nothing and returns 0.
    std::size_t Escribir();
    // After Escribir: whether every card, none or some are in the file.
    ResultadoImportacion Resultado() const;

private:
    // A record some card gives, kept once however many cards give it.
    struct Candidata {
        explicit Candidata(TarjetaImportada&& leida) : tarjeta(std::move(leida)) {}

        TarjetaImportada tarjeta;
        std::size_t veces = 0;
    };

    void Guardar(TarjetaImportada&& tarjeta, const RegistroMostrado* clave,
                 const Decision& decision);
    // Keeps a card with something to report, named as reports name it.
    void Anotar(const TarjetaLeida& leida, const TarjetaImportada& tarjeta,
                const Decision& decision);
    PlanImportacion Planear(const std::vector<Persona>& existentes) const;

    std::filesystem::path m_datos;
    std::vector<Persona> m_existentes;  // as first read, at most kCapacidad
    PlanImportacion m_plan;
    // Only while the import may fit, so at most the file's records and kCapacidad new ones.
    std::vector<Candidata> m_candidatas;
    // Where the candidates equal to a record of the file are; the others the plan's Decision finds.
    std::unordered_map<RegistroMostrado, std::size_t, RegistroMostrado::Hash> m_indice;
    std::size_t m_rechazadas = 0;
    std::size_t m_lecturas = 0;  // sources read so far
    std::vector<TarjetaAnotada> m_anotadas;
    std::size_t m_problemas = 0;
    std::vector<FuenteSinTarjetas> m_sinTarjetas;
    bool m_escrita = false;  // Escribir ran to its end
    // The plan it wrote, when the file had changed since it was read; otherwise m_plan's.
    std::optional<PlanImportacion> m_otro;
};

}  // namespace tulmira
