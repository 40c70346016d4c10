// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>

namespace tulmira {

// The size of the sort table, and so the most contacts that can be listed.
inline constexpr int kCapacidad = 101;

// Sorts the file by surname with an exchange sort (not stable: equal surnames can change order)
// and rewrites it. More than kCapacidad records throw SubindiceFueraDeIntervalo with the file as
// it was; the rewrite replaces the file whole or not at all.
void OrdenarArchivo(const std::filesystem::path& archivo);

// True while the file holds fewer than kCapacidad records (a missing file holds none).
bool CabeOtroRegistro(const std::filesystem::path& archivo);

}  // namespace tulmira
