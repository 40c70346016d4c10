// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/importacion.h"

#include <algorithm>
#include <istream>

#include "store/archivo_entrada.h"
#include "store/flujo_fd.h"
#include "store/ordenar.h"
#include "store/posix.h"

namespace tulmira {

namespace {

// What the file holds now, read as AgregarYOrdenar reads it: the 102nd record is refused.
std::vector<Persona> LeerExistentes(const std::filesystem::path& datos) {
    ArchivoEntrada entrada(datos, SiFalta::Vacio);
    return LeerTabla(entrada);
}

// How many reports a card gives: each of its Avisos when it goes in, else why it does not.
std::size_t Problemas(const TarjetaImportada& tarjeta, const Decision& decision) {
    switch (decision.destino) {
        case Destino::Rechazada:
            return tarjeta.rechazo ? 1 : 0;
        case Destino::YaEnArchivo:
        case Destino::Repetida:
            return 1;
        case Destino::Entra:
            break;
    }
    return tarjeta.avisos.size();
}

}  // namespace

Importacion::Importacion(std::filesystem::path datos)
    : m_datos(std::move(datos)), m_existentes(LeerExistentes(m_datos)), m_plan(m_existentes) {}

void Importacion::LeerArchivo(const std::filesystem::path& archivo) {
    const std::string nombre = archivo.string();
    struct stat estado {};
    const Descriptor fd = AbrirRegular(archivo, nombre, estado);
    LecturaFd buffer(fd.Fd(), nombre);
    std::istream entrada(&buffer);
    LeerFlujo(entrada, nombre);
}

void Importacion::LeerFlujo(std::istream& entrada, const std::string& nombre) {
    LectorVcard lector(entrada, nombre, LectorVcard::Conservar::Campos);
    const std::size_t lectura = m_lecturas++;
    bool alguna = false;
    // One card's room, and the mapping's, serve every card.
    TarjetaLeida leida;
    EspacioMapeo espacio;
    for (;;) {
        // Most cards give their record straight from their bytes; the others are read whole.
        TarjetaImportada tarjeta;
        Persona persona;
        const bool directa = lector.Directa(persona, tarjeta.numero);
        if (directa) {
            tarjeta.origen = nombre;
            tarjeta.persona = persona;
        } else if (lector.Siguiente(leida)) {
            tarjeta = Mapear(leida, nombre, espacio);
        } else {
            break;
        }
        alguna = true;
        tarjeta.lectura = lectura;
        // The record as shown, and its hash, once for the plan and for the candidates.
        std::optional<RegistroMostrado> clave;
        if (tarjeta.persona) {
            clave.emplace(*tarjeta.persona);
        }
        const RegistroMostrado* const mostrado = clave ? &*clave : nullptr;
        const Decision decision = m_plan.Agregar(tarjeta, mostrado);
        if (directa) {
            // A report names the card, which only the whole reading gives.
            if (Problemas(tarjeta, decision) > 0) {
                lector.Siguiente(leida);
            } else {
                lector.TomarDirecta();
            }
        }
        Anotar(leida, tarjeta, decision);
        Guardar(std::move(tarjeta), mostrado, decision);
    }
    if (!alguna) {
        m_sinTarjetas.push_back({nombre, lector.Motivo()});
    }
}

void Importacion::Guardar(TarjetaImportada&& tarjeta, const RegistroMostrado* clave,
                          const Decision& decision) {
    if (!tarjeta.persona) {
        ++m_rechazadas;
        return;
    }
    if (!m_plan.Cabe()) {
        // Nothing will be written, so only the plan's counts still matter.
        m_candidatas.clear();
        m_indice.clear();
        return;
    }
    std::size_t indice = m_candidatas.size();
    switch (decision.destino) {
        case Destino::Entra:
            // A record no card gave before: the plan has just told, so no table is asked.
            break;
        case Destino::Repetida: {
            // The card the plan names is the one whose record is the candidate; candidates are
            // kept in card order, so it is found by its place.
            const auto previa = std::ranges::lower_bound(
                m_candidatas, std::pair(decision.lecturaPrevia, decision.numeroPrevio), {},
                [](const Candidata& c) { return std::pair(c.tarjeta.lectura, c.tarjeta.numero); });
            indice = static_cast<std::size_t>(previa - m_candidatas.begin());
            break;
        }
        case Destino::YaEnArchivo:
        case Destino::Rechazada:
            indice = m_indice.try_emplace(*clave, m_candidatas.size()).first->second;
            break;
    }
    if (indice == m_candidatas.size()) {
        // Room for every record that can be a candidate while the import fits (the file's, and
        // one past those it can take), made once: a copy of the cards at each growth costs more.
        if (m_candidatas.empty()) {
            m_candidatas.reserve(m_existentes.size() + m_plan.Caben() + 1);
        }
        m_candidatas.emplace_back(std::move(tarjeta));
    }
    ++m_candidatas[indice].veces;
}

void Importacion::Anotar(const TarjetaLeida& leida, const TarjetaImportada& tarjeta,
                         const Decision& decision) {
    const std::size_t problemas = Problemas(tarjeta, decision);
    // Nothing to say about a card that goes in as it is.
    if (problemas == 0) {
        return;
    }
    if (m_problemas < kMaximoProblemas) {
        m_anotadas.push_back({tarjeta, decision});
        m_anotadas.back().tarjeta.nombre = NombreVisible(leida);
    }
    m_problemas += problemas;
}

std::size_t Importacion::ProblemasDeMas() const {
    return m_problemas > kMaximoProblemas ? m_problemas - kMaximoProblemas : 0;
}

// The same cards against other records: each distinct record in the order first met, as often as
// cards gave it, gives the same decisions and counts as the cards themselves.
PlanImportacion Importacion::Planear(const std::vector<Persona>& existentes) const {
    PlanImportacion plan(existentes);
    const TarjetaImportada rechazada;
    for (std::size_t i = 0; i < m_rechazadas; ++i) {
        plan.Agregar(rechazada);
    }
    for (const Candidata& candidata : m_candidatas) {
        for (std::size_t i = 0; i < candidata.veces; ++i) {
            plan.Agregar(candidata.tarjeta);
        }
    }
    return plan;
}

std::size_t Importacion::Tarjetas() const {
    return Plan().Leidas();
}

std::size_t Importacion::Entran() const {
    return Plan().Cabe() ? Plan().Entran() : 0;
}

bool Importacion::Cabe() const {
    return Plan().Cabe();
}

std::size_t Importacion::Escribir() {
    if (!m_plan.Cabe()) {
        m_otro.reset();
        m_escrita = true;
        return 0;
    }
    std::optional<PlanImportacion> otro;
    const std::size_t agregados =
        AgregarYOrdenar(m_datos, [&](const std::vector<Persona>& existentes) {
            // Only the last run's plan is the one written; usually the file is as it was read,
            // and so is the plan.
            otro.reset();
            if (existentes == m_existentes) {
                return m_plan.Nuevas();
            }
            otro = Planear(existentes);
            return otro->Cabe() ? otro->Nuevas() : std::vector<Persona>{};
        });
    m_otro = std::move(otro);
    m_escrita = true;
    return agregados;
}

ResultadoImportacion Importacion::Resultado() const {
    if (!m_escrita || !Plan().Cabe()) {
        return ResultadoImportacion::Ninguna;
    }
    const PlanImportacion& final = Plan();
    if (final.Rechazadas() == 0) {
        return ResultadoImportacion::Completa;
    }
    return final.Rechazadas() == final.Leidas() ? ResultadoImportacion::Ninguna
                                                : ResultadoImportacion::EnParte;
}

}  // namespace tulmira
