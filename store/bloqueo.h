// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "store/posix.h"

namespace tulmira {

// How long a change waits for another program to finish with the file.
inline constexpr std::chrono::milliseconds kEsperaBloqueo{2000};

// An advisory lock (flock) on the directory that holds a file, held while the object lives. Every
// change of the file takes it, so two running copies of Tulmira change the file one at a time; a
// lock on the directory adds no file of its own. Waits at most `espera`, then throws ArchivoEnUso
// naming `nombre`. A thread that already holds the directory's lock (a sync whose vdir holds
// personas.dat) shares it instead of waiting for itself; it is let go with the last of them.
class Bloqueo {
public:
    Bloqueo(const std::filesystem::path& archivo, const std::string& nombre,
            std::chrono::milliseconds espera = kEsperaBloqueo);

    struct Tomado;

private:
    std::shared_ptr<Tomado> m_tomado;
};

}  // namespace tulmira
