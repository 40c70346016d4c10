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

#include "fd_stream.h"
#include "replace_file.h"

namespace tulmira {

// One attempt at changing a file, as CambiarArchivo hands it to its step: the file as it was
// found, and its new content.
class Cambio {
public:
    Cambio(std::filesystem::path real, std::string nombre);

    // False only where the file may be missing and is.
    bool Existe() const { return m_fd.Valido(); }
    // The file as it was opened, read from its start; it is never read again by name.
    Descriptor Leer() const;
    const struct stat& Estado() const { return m_estado; }
    const std::string& Nombre() const { return m_nombre; }

    // The new content, created beside the file on first use with its mode, owner and group. A
    // step that never asks for it changes nothing.
    std::ostream& Nuevo();

private:
    friend std::optional<Identidad> CambiarArchivo(const std::filesystem::path&, bool,
                                                   const std::function<void(Cambio&)>&);

    std::filesystem::path m_real;
    std::string m_nombre;
    Descriptor m_fd;
    struct stat m_estado {};
    std::unique_ptr<ArchivoNuevo> m_nuevo;
};

// Changes `archivo` (through its links: the links stay, the file they lead to is replaced) under
// the lock of its directory. `paso` reads the file and writes its new content to Nuevo(). Just
// before the rename the file must still be the one read (or still missing); if another program
// changed it, `paso` runs again on what is there now, at most three more times, and then the
// change fails with ArchivoEnUso and nothing changed. Returns the identity of the file put in
// place, or nothing when `paso` found nothing to change.
std::optional<Identidad> CambiarArchivo(const std::filesystem::path& archivo, bool puedeFaltar,
                                        const std::function<void(Cambio&)>& paso);

}  // namespace tulmira
