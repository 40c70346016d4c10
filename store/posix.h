// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// Reads what is there, at most `n` bytes, retrying an interrupted read; 0 at the end. A failure
// throws EntradaSalida naming `nombre`.
std::size_t LeerHasta(int fd, char* datos, std::size_t n, const std::string& nombre);

// The directory that holds `archivo`: "." for a bare name.
std::filesystem::path DirectorioDe(const std::filesystem::path& archivo);

// The directory that holds `archivo`, open for an fsync or a lock; no descriptor on failure, with
// errno saying why.
Descriptor AbrirDirectorioDe(const std::filesystem::path& archivo);

// fsync of the directory holding `archivo`, so that a rename or a new name there is durable;
// returns 0 or errno.
int SincronizarDirectorioDe(const std::filesystem::path& archivo);

// Starts writing what the file holds to the disk without waiting for it, so that the fsyncs of
// several files written one after another find their data on its way; only a hint, the fsync
// still says whether the data got there.
void AdelantarEscritura(int fd);

// The name a chain of symbolic links finally leads to, built from the links' own texts so that it
// stays relative where they are; a name that is no link, or names nothing, comes back as it is.
// Any other failure to tell is an error. `nombre` is for messages.
std::filesystem::path ResolverEnlaces(std::filesystem::path ruta, const std::string& nombre);

// The descriptor of this process that the name leads to through its descriptor directory
// (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, or a link to one of them), or nothing for
// any other name. Such a name is written through the descriptor: what it finally leads to may be
// a pipe, or a file that others write too. A descriptor named there but not open is EntradaSalida
// (EBADF). `nombre` is for messages.
std::optional<int> DescriptorNombrado(std::filesystem::path ruta, const std::string& nombre);

// Back to the start of an open file; a failure throws naming `nombre`.
void Rebobinar(int fd, const std::string& nombre);

// The longest file name the directory takes.
std::size_t LargoMaximoNombre(const std::filesystem::path& directorio);

// What an operation takes a missing file for.
enum class SiFalta {
    Error,  // ArchivoNoEncontrado
    Vacio,  // a file that holds nothing yet; a change creates it
};

// Opens an existing file for reading without ever blocking (a FIFO would wait for a writer) and
// refuses anything but a regular file. A missing file is ArchivoNoEncontrado, or with
// SiFalta::Vacio no descriptor; `estado` receives its fstat. `nombre` is for messages.
Descriptor AbrirRegular(const std::filesystem::path& ruta, const std::string& nombre,
                        struct stat& estado, SiFalta siFalta = SiFalta::Error);

// Refuses anything but a regular file: a directory as NoEsArchivoRegular with EISDIR.
void ComprobarRegular(const struct stat& estado, const std::string& nombre);

// The regular file the name itself holds, open for reading, with its fstat in `estado`; no
// descriptor for anything else there (a link, a FIFO, nothing) or a file this user may not read.
Descriptor AbrirSinEnlace(const std::filesystem::path& ruta, struct stat& estado);

// EntradaSalida, with the reason, unless this process may write the file, as open would decide.
void ComprobarEscritura(const std::filesystem::path& ruta, const std::string& nombre);

// The stat of what the name leads to, or nothing if it names nothing; any other failure throws
// naming `nombre`.
std::optional<struct stat> EstadoDe(const std::filesystem::path& ruta, const std::string& nombre);
// The same of the name itself: a link's own stat.
std::optional<struct stat> EstadoPropioDe(const std::filesystem::path& ruta,
                                          const std::string& nombre);
// Whether the name leads to the very file `estado` describes; false also when that cannot be told.
bool MismoArchivo(const std::filesystem::path& ruta, const struct stat& estado);
// Whether the name leads to the file the descriptor is open on; false also when that cannot be
// told.
bool MismoArchivo(const std::filesystem::path& ruta, int fd);
// Whether two descriptors are open on one file; false also when that cannot be told.
bool MismoArchivo(int fd, int otro);
// Whether the name itself is a symbolic link; false also when that cannot be told.
bool EsEnlaceSimbolico(const std::filesystem::path& ruta);
// Whether the name itself (not what a link leads to) is a regular file of this user's, last
// changed longer than `edad` ago; false also when that cannot be told.
bool ArchivoPropioMasViejoQue(const std::filesystem::path& ruta, std::chrono::seconds edad);
// Whether the descriptor's file is empty and was opened without O_APPEND: what a shell's `>`
// leaves of a file, where `>>` leaves it as it was.
bool VaciadoAlAbrir(int fd);

// Makes the directory, with the mode the umask gives, unless the name is already taken: by what,
// is for the caller to check. A directory above that is missing is DirectorioNoEncontrado naming
// it (EnlaceRoto where it is a link to nothing): it is not made.
void CrearDirectorioSiFalta(const std::filesystem::path& directorio, const std::string& nombre);
// What the directory holds, in the order the system lists it; a failure throws naming `nombre`.
std::vector<std::filesystem::path> EntradasDe(const std::filesystem::path& directorio,
                                              const std::string& nombre);
// The same as names alone, without making a path of each.
std::vector<std::string> NombresDe(const std::filesystem::path& directorio,
                                   const std::string& nombre);
// Removes the name, a link itself and never what it leads to; a failure throws naming the file.
void BorrarArchivo(const std::filesystem::path& ruta);

// Blocks SIGINT, SIGTERM and SIGHUP in this thread while it lives, so that a hidden file is made,
// renamed or removed together with its note in the table below, as one step for the handler.
class SenalesRetenidas {
public:
    SenalesRetenidas();
    SenalesRetenidas(const SenalesRetenidas&) = delete;
    SenalesRetenidas& operator=(const SenalesRetenidas&) = delete;
    ~SenalesRetenidas();

private:
    sigset_t m_antes{};
};

// Notes a hidden file being written in a fixed table that a signal handler can read; returns its
// place there, or -1 when the table is full or the name too long: such a file is left by a kill
// as it is by SIGKILL. The store keeps the table whether or not the handler is installed.
int AnotarOculto(const std::filesystem::path& ruta);
// Takes the note out of the table, once the file is renamed into place or removed.
void OlvidarOculto(int anotacion);
// For a program's start-up: a handler of SIGINT, SIGTERM and SIGHUP (those not ignored, as under
// nohup) that removes the noted hidden files and then ends the process by the signal's default
// action.
void InstalarBorradoDeOcultos();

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
