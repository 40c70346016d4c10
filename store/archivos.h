// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace tulmira {

// Both names are relative to the working directory.
inline constexpr const char* kArchivoDatos = "personas.dat";
inline constexpr const char* kArchivoTemporal = "temp.tmp";

}  // namespace tulmira
