// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <filesystem>

#include "archivos.h"

namespace tulmira {

// Removes record k from `datos` through `temporal`, which is left holding the survivors. The
// record counter is 8 bits: a file of 256 or more records throws Desbordamiento after the 256th
// is read, with `datos` untouched and `temporal` holding the copy made so far. Both files are
// replaced whole, never rewritten in place.
void BorrarRegistro(std::int16_t k, const std::filesystem::path& datos = kArchivoDatos,
                    const std::filesystem::path& temporal = kArchivoTemporal);

}  // namespace tulmira
