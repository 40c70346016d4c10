// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "store/archivo_nuevo.h"
#include "store/bloqueo.h"
#include "store/posix.h"

namespace tulmira {

// One attempt at changing a file, as CambiarArchivo hands it to its step: the file as it was
// found, and its new content.
class Cambio {
public:
    Cambio(std::optional<Bloqueo>& bloqueo, std::filesystem::path real, std::string nombre);

    // False only where the file may be missing and is.
    bool Existe() const { return m_existe; }
    // The file as it was opened, at its start, for the step to read once (no descriptor where it
    // may be missing and is); it is never opened again by name.
    Descriptor Leer();
    const struct stat& Estado() const { return m_estado; }
    const std::string& Nombre() const { return m_nombre; }

    // Takes the lock before the step writes anything, even beside the file. If the file is no
    // longer the one read, the step is abandoned and runs again, under the lock, on what is there.
    void Bloquear();
    // The new content, created beside the file on first use (after Bloquear) with its mode, owner
    // and group. A step that never asks for it changes nothing.
    std::ostream& Nuevo();

private:
    friend std::optional<Identidad> CambiarArchivo(const std::filesystem::path&, SiFalta,
                                                   const std::function<void(Cambio&)>&);

    std::optional<Bloqueo>* m_bloqueo = nullptr;
    std::filesystem::path m_real;
    std::string m_nombre;
    Descriptor m_fd;
    bool m_existe = false;
    struct stat m_estado {};
    std::unique_ptr<ArchivoNuevo> m_nuevo;
};

// Changes `archivo` (through its links: the links stay, the file they lead to is replaced) under
// the lock of its directory; with SiFalta::Vacio a missing file is read as empty and the change
// creates it. `paso` reads the file and writes its new content to Nuevo(). The
// lock is taken at the step's first Bloquear() or Nuevo(), and the file must then still be the
// one read, so a step that finds nothing to change (a list load's sort) never waits and writes
// nothing; every change holds the lock over what it read, up to its rename. Just before the
// rename the file must again be the one read (or still missing). If another program changed it,
// `paso` runs again on what is there now, at most three more times, and then the change fails
// with ArchivoEnUso and nothing changed. Returns the identity of the file put in place, or
// nothing when `paso` found nothing to change.
std::optional<Identidad> CambiarArchivo(const std::filesystem::path& archivo, SiFalta siFalta,
                                        const std::function<void(Cambio&)>& paso);

}  // namespace tulmira
