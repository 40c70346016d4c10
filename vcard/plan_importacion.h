// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/persona.h"
#include "vcard/mapeo.h"

namespace tulmira {

enum class Destino {
    Entra,        // a new record
    YaEnArchivo,  // equal to a record of the file in all five fields as shown: skipped
    Repetida,     // equal in the same way to an earlier card that goes in: skipped
    Rechazada,    // the card gives no record (see its Rechazo)
};

struct Decision {
    Destino destino = Destino::Entra;
    std::string origenPrevio;  // for Repetida: the earlier card
    std::size_t numeroPrevio = 0;
    std::size_t lecturaPrevia = 0;
};

// Decides, card by card as they are read, what an import adds to a file. Pure: it neither reads
// nor writes files. If the new records would take the file past kCapacidad, nothing is to be
// imported; from then on it keeps no records and no longer looks for repeats, so its memory
// stays bounded however many cards follow.
class PlanImportacion {
public:
    explicit PlanImportacion(const std::vector<Persona>& existentes);

    Decision Agregar(const TarjetaImportada& tarjeta);
    // The same with the card's record as shown already worked out; none when it gives no record.
    Decision Agregar(const TarjetaImportada& tarjeta, const RegistroMostrado* clave);

    bool Cabe() const;
    // How many more records the file can take.
    std::size_t Caben() const;
    // The records to append, in card order; empty when they do not fit.
    const std::vector<Persona>& Nuevas() const { return m_nuevas; }

    std::size_t Existentes() const { return m_existentes; }
    std::size_t Leidas() const { return m_leidas; }
    std::size_t Entran() const { return m_entran; }
    std::size_t Rechazadas() const { return m_rechazadas; }
    std::size_t YaEnArchivo() const { return m_yaEnArchivo; }
    std::size_t Repetidas() const { return m_repetidas; }

private:
    struct Previa {
        std::string origen;
        std::size_t numero;
        std::size_t lectura;
    };
    std::unordered_set<RegistroMostrado, RegistroMostrado::Hash> m_archivo;
    std::unordered_map<RegistroMostrado, Previa, RegistroMostrado::Hash> m_aceptadas;
    std::vector<Persona> m_nuevas;
    std::size_t m_existentes = 0;
    std::size_t m_leidas = 0;
    std::size_t m_entran = 0;
    std::size_t m_rechazadas = 0;
    std::size_t m_yaEnArchivo = 0;
    std::size_t m_repetidas = 0;
};

}  // namespace tulmira
