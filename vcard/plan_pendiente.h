// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/persona.h"
#include "vcard/sha1.h"

namespace tulmira {

// The hidden file, beside the state, that holds a sync's writes before it makes the first of them,
// so that a run killed half-way is finished, not planned again, by the next one.
inline constexpr const char* kArchivoPendiente = ".tulmira-pendiente";

// One card file as a sync is to leave it.
struct OperacionTarjeta {
    std::string archivo;
    std::optional<ResumenSha1> antes;  // what it holds now; nothing: it does not exist yet
    std::optional<std::string> texto;  // its new bytes; nothing: it is removed

    friend bool operator==(const OperacionTarjeta&, const OperacionTarjeta&) = default;
};

struct PlanPendiente {
    std::string datos;  // which personas.dat, as the state names it
    // personas.dat's records as read, and as they are to be (nothing: left as they are).
    std::vector<Persona> registrosAntes;
    std::optional<std::vector<Persona>> registrosDespues;
    std::vector<OperacionTarjeta> tarjetas;
    std::string estado;  // the state file's bytes once every write is made

    friend bool operator==(const PlanPendiente&, const PlanPendiente&) = default;
};

std::string TextoPlan(const PlanPendiente& plan);

// Nothing for anything this version did not write whole.
std::optional<PlanPendiente> LeerPlan(std::string_view texto);

}  // namespace tulmira
