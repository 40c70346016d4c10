// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/plan_importacion.h"

#include "store/ordenar.h"

namespace tulmira {

namespace {

// Sorts imported cards one by one into refused, already in the file, repeated within the import,
// or new, matching records by their ClaveMostrada key. The existing records' keys are loaded
// first; each Agregar then updates the counts that Cabe reads. New records are kept only while all
// of them fit.
constexpr auto kMaximo = static_cast<std::size_t>(kCapacidad);

}  // namespace

PlanImportacion::PlanImportacion(const std::vector<Persona>& existentes)
    : m_existentes(existentes.size()) {
    for (const Persona& p : existentes) {
        m_archivo.insert(ClaveMostrada(p));
    }
}

bool PlanImportacion::Cabe() const {
    return m_existentes + m_entran <= kMaximo;
}

std::size_t PlanImportacion::Caben() const {
    // Comparing first keeps the unsigned subtraction from wrapping when the file holds more than
    // kMaximo.
    return m_existentes < kMaximo ? kMaximo - m_existentes : 0;
}

Decision PlanImportacion::Agregar(const TarjetaImportada& tarjeta) {
    ++m_leidas;
    Decision decision;
    if (!tarjeta.persona) {
        ++m_rechazadas;
        decision.destino = Destino::Rechazada;
        return decision;
    }
    std::u32string clave = ClaveMostrada(*tarjeta.persona);
    if (m_archivo.contains(clave)) {
        ++m_yaEnArchivo;
        decision.destino = Destino::YaEnArchivo;
        return decision;
    }
    if (const auto previa = m_aceptadas.find(clave); previa != m_aceptadas.end()) {
        ++m_repetidas;
        decision.destino = Destino::Repetida;
        decision.origenPrevio = previa->second.origen;
        decision.numeroPrevio = previa->second.numero;
        decision.lecturaPrevia = previa->second.lectura;
        return decision;
    }
    ++m_entran;
    if (Cabe()) {
        m_aceptadas.emplace(std::move(clave),
                            Previa{tarjeta.origen, tarjeta.numero, tarjeta.lectura});
        m_nuevas.push_back(*tarjeta.persona);
    } else {
        // With kMaximo - 2 existing records, the third new card empties both. m_entran is not
        // lowered, so Cabe stays false and later new cards are counted but not kept.
        m_aceptadas.clear();
        m_nuevas.clear();
    }
    return decision;
}

}  // namespace tulmira
