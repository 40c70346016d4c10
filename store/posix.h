// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tulmira {

// An owned POSIX file descriptor, closed when it goes out of scope.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor&& otro) noexcept : m_fd(otro.Soltar()) {}
    Descriptor& operator=(Descriptor&& otro) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int Fd() const { return m_fd; }
    bool Valido() const { return m_fd >= 0; }
    int Soltar();

private:
    int m_fd = -1;
};

// Writes the whole buffer, retrying short writes; returns 0 or the errno of the failure.
int EscribirTodo(int fd, const char* datos, std::size_t n);

// The directory that holds `archivo`: "." for a bare name.
std::filesystem::path DirectorioDe(const std::filesystem::path& archivo);

// fsync of the directory holding `archivo`, so that a rename or a new name there is durable;
// returns 0 or errno.
int SincronizarDirectorioDe(const std::filesystem::path& archivo);

// The name a chain of symbolic links finally leads to, built from the links' own texts so that it
// stays relative where they are; a name that is no link, or names nothing, comes back as it is.
// Any other failure to tell is an error. `nombre` is for messages.
std::filesystem::path ResolverEnlaces(std::filesystem::path ruta, const std::string& nombre);

// Opens an existing file for reading without ever blocking (a FIFO would wait for a writer) and
// refuses anything but a regular file. A missing file is ArchivoNoEncontrado; `estado` receives
// its fstat. `nombre` is for messages.
Descriptor AbrirRegular(const std::filesystem::path& ruta, const std::string& nombre,
                        struct stat& estado);

// What tells one version of a file from another without reading it.
struct Identidad {
    dev_t dispositivo = 0;
    ino_t nodo = 0;
    off_t tamano = 0;
    std::int64_t segundos = 0;
    long nanosegundos = 0;

    friend bool operator==(const Identidad&, const Identidad&) = default;
};
Identidad IdentidadDe(const struct stat& estado);
// The identity of what the name holds now (not following a link there), or nothing if it holds
// nothing.
std::optional<Identidad> IdentidadActual(const std::filesystem::path& ruta,
                                         const std::string& nombre);

}  // namespace tulmira
