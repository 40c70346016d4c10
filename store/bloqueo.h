// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "store/posix.h"

namespace tulmira {

// How long a change waits for another program to finish with the file.
inline constexpr std::chrono::milliseconds kEsperaBloqueo{2000};

// An advisory lock (flock) on the directory that holds a file, held while the object lives. Every
// change of the file takes it, so two running copies of Tulmira change the file one at a time; a
// lock on the directory adds no file of its own. Waits at most `espera`, then throws ArchivoEnUso
// naming `nombre`.
class Bloqueo {
public:
    Bloqueo(const std::filesystem::path& archivo, const std::string& nombre,
            std::chrono::milliseconds espera = kEsperaBloqueo);

private:
    Descriptor m_directorio;
};

}  // namespace tulmira
