// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/persona.h"
#include "vcard/sha1.h"

namespace tulmira {

// What tells a file unchanged without reading it: any write, rename or chmod moves its ctime.
struct HuellaArchivo {
    std::uint64_t dispositivo = 0;
    std::uint64_t nodo = 0;
    std::int64_t tamano = 0;
    std::int64_t modificado = 0;  // ns since the epoch
    std::int64_t cambiado = 0;    // ns since the epoch

    friend bool operator==(const HuellaArchivo&, const HuellaArchivo&) = default;
};

// One contact as both sides had it when they last agreed.
struct EntradaEstado {
    std::string archivo;    // its card's file name in the directory
    std::string uid;        // the card's UID, UTF-8; empty when it had none
    Persona registro;       // the record as personas.dat held it
    Persona tarjeta;        // what the card gave
    ResumenSha1 resumen{};  // of the card file's bytes
    HuellaArchivo huella;   // of the card file as it was then
    bool propia = false;    // Tulmira wrote every byte of that file

    friend bool operator==(const EntradaEstado&, const EntradaEstado&) = default;
};

struct EstadoSincronizacion {
    std::string datos;  // which personas.dat: its absolute name
    std::vector<EntradaEstado> entradas;

    friend bool operator==(const EstadoSincronizacion&, const EstadoSincronizacion&) = default;
};

// The states a file holds, one for each personas.dat that synced or exported there; none for
// anything this version did not write whole (a damaged or foreign file counts as no state, and a
// sync without one deletes nothing).
std::vector<EstadoSincronizacion> LeerEstados(std::string_view texto);

std::string TextoEstados(const std::vector<EstadoSincronizacion>& estados);
// The same for states held apart, in this order.
std::string TextoEstados(const std::vector<const EstadoSincronizacion*>& estados);

}  // namespace tulmira
