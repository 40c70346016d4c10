// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "fd_stream.h"

namespace tulmira {

// What replacing a name that is a symbolic link does.
enum class Enlace {
    ReemplazarDestino,  // the link stays and the file it points to is replaced
    ReemplazarNombre,   // the link itself is replaced; what it pointed to is never opened
};

// The new content of a file, written beside it and put in its place only by Confirmar(): flush,
// fsync, rename over the old name, fsync the directory. Until then the old file is untouched, and
// an unconfirmed new file is removed. The replacement keeps the old file's permission bits.
class ArchivoNuevo {
public:
    ArchivoNuevo(const std::filesystem::path& destino, Enlace enlace);
    ~ArchivoNuevo();
    ArchivoNuevo(const ArchivoNuevo&) = delete;
    ArchivoNuevo& operator=(const ArchivoNuevo&) = delete;

    std::ostream& Flujo() { return m_flujo; }

    // Puts the new content in place. Returns the new file open for reading from its start.
    Descriptor Confirmar();

private:
    struct Preparado {
        std::filesystem::path destino;
        std::filesystem::path temporal;
        Descriptor fd;
    };
    static Preparado Preparar(const std::filesystem::path& destino, const std::string& nombre,
                              Enlace enlace);
    ArchivoNuevo(std::string nombre, Preparado preparado);

    std::string m_nombre;  // as the caller gave it, for messages
    std::filesystem::path m_destino;
    std::filesystem::path m_temporal;
    Descriptor m_fd;
    EscrituraFd m_buffer;
    std::ostream m_flujo;
    bool m_confirmado = false;
};

}  // namespace tulmira
