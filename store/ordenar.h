// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "store/persona.h"

namespace tulmira {

class ArchivoEntrada;

// The size of the sort table, and so the most contacts that can be listed.
inline constexpr int kCapacidad = 101;

// The sort table: the records left to read, at most kCapacidad; the 102nd is read, then refused
// with SubindiceFueraDeIntervalo naming the file.
std::vector<Persona> LeerTabla(ArchivoEntrada& entrada);

// Sorts the file by surname with an exchange sort (not stable: equal surnames can change order)
// and rewrites it. More than kCapacidad records throw SubindiceFueraDeIntervalo with the file as
// it was; the rewrite replaces the file whole or not at all.
void OrdenarArchivo(const std::filesystem::path& archivo);

// Picks, from the records a file holds now, the records to add to it; may run more than once.
using ElegirRegistros = std::function<std::vector<Persona>(const std::vector<Persona>& existentes)>;

// Adds the records `elegir` picks and sorts the whole as OrdenarArchivo does, in one replace of
// the file under its lock; a missing file is created. More than kCapacidad records in the file
// throw SubindiceFueraDeIntervalo, and a result past kCapacidad SinCapacidad, with nothing
// changed. Returns how many were added; none changes nothing.
std::size_t AgregarYOrdenar(const std::filesystem::path& archivo, const ElegirRegistros& elegir);

// From the records a file holds now, its whole new table, or nothing to leave it as it is; may
// run more than once.
using RehacerTabla =
    std::function<std::optional<std::vector<Persona>>(const std::vector<Persona>& existentes)>;

// Puts the table `rehacer` gives in place of the file's records, sorted as OrdenarArchivo sorts,
// in one replace of the file under its lock; a missing file holds none and is created. More than
// kCapacidad records in the file throw SubindiceFueraDeIntervalo, and a table past kCapacidad
// SinCapacidad, with nothing changed. Returns whether the file was replaced.
bool RehacerYOrdenar(const std::filesystem::path& archivo, const RehacerTabla& rehacer);

// True while the file holds fewer than kCapacidad records (a missing file holds none).
bool CabeOtroRegistro(const std::filesystem::path& archivo);

}  // namespace tulmira
