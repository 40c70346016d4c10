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
        m_archivo.emplace(p);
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
    if (!tarjeta.persona) {
        return Agregar(tarjeta, nullptr);
    }
    const RegistroMostrado clave(*tarjeta.persona);
    return Agregar(tarjeta, &clave);
}

Decision PlanImportacion::Agregar(const TarjetaImportada& tarjeta, const RegistroMostrado* clave) {
    ++m_leidas;
    Decision decision;
    if (!tarjeta.persona) {
        ++m_rechazadas;
        decision.destino = Destino::Rechazada;
        return decision;
    }
    if (m_archivo.contains(*clave)) {
        ++m_yaEnArchivo;
        decision.destino = Destino::YaEnArchivo;
        return decision;
    }
    // Taken as accepted at once, one lookup for both questions; undone below if it does not fit.
    const auto [previa, nueva] =
        m_aceptadas.try_emplace(*clave, Previa{tarjeta.origen, tarjeta.numero, tarjeta.lectura});
    if (!nueva) {
        ++m_repetidas;
        decision.destino = Destino::Repetida;
        decision.origenPrevio = previa->second.origen;
        decision.numeroPrevio = previa->second.numero;
        decision.lecturaPrevia = previa->second.lectura;
        return decision;
    }
    ++m_entran;
    if (Cabe()) {
        // Room for as many as can go in, made once: a copy at each growth would cost more.
        if (m_nuevas.empty()) {
            m_nuevas.reserve(Caben());
        }
        m_nuevas.push_back(*tarjeta.persona);
    } else {
        m_aceptadas.clear();
        m_nuevas.clear();
    }
    return decision;
}

}  // namespace tulmira
