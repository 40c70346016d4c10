// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <filesystem>

#include "store/archivos.h"
#include "store/persona.h"

namespace tulmira {

// Removes record k from `datos` through `temporal`, which is left holding the survivors. The
// record counter is 8 bits: a file of 256 or more records throws Desbordamiento after the 256th
// is read, with `datos` untouched and `temporal` holding the copy made so far. Both files are
// replaced whole, never rewritten in place, under the lock of `datos`'s directory.
void BorrarRegistro(std::int16_t k, const std::filesystem::path& datos = kArchivoDatos,
                    const std::filesystem::path& temporal = kArchivoTemporal);

// As BorrarRegistro, but only if record k is `esperado` (all five fields): otherwise nothing is
// written, neither file, and it returns false. The check and the deletion happen under one lock,
// so no other running copy can change the file in between.
bool BorrarRegistroSi(std::int16_t k, const Persona& esperado,
                      const std::filesystem::path& datos = kArchivoDatos,
                      const std::filesystem::path& temporal = kArchivoTemporal);

}  // namespace tulmira
