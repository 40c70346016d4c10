// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "store/flujo_fd.h"
#include "store/posix.h"

namespace tulmira {

// The new content of a file, written to a hidden file beside it and put in its place only by a
// Confirmar: flush, fsync, rename over the name, fsync the directory. Until then the old file is
// untouched, and an unconfirmed new file is removed, also by the handler InstalarBorradoDeOcultos
// installs when SIGINT, SIGTERM or SIGHUP ends the process. This is the one way the store changes
// a file. The hidden file is `.NAME.XXXXXX`, NAME cut short where the directory's longest name
// would not hold the whole.
// When a confirmed file's directory is fsynced: at once, or by the caller once for a batch of
// files in one directory (SincronizarDirectorioDe), before anything that must come after them.
enum class DirectorioSincronizado { Ahora, Despues };

class ArchivoNuevo {
public:
    // With `modelo`, the new file gets its mode, group and owner, or ArchivoNuevo fails with
    // nothing changed (PropietarioNoConservado); without, the kernel applies the umask to 0666.
    // `destino` is replaced as it is named: a link there is itself replaced. `nombre` is for
    // messages.
    ArchivoNuevo(const std::filesystem::path& destino, const std::string& nombre,
                 const struct stat* modelo);
    ArchivoNuevo(const ArchivoNuevo&) = delete;
    ArchivoNuevo& operator=(const ArchivoNuevo&) = delete;

    std::ostream& Flujo() { return m_flujo; }

    // Hands what was written to the system and starts it on its way to the disk, for a caller that
    // writes several files before it confirms the first (AdelantarEscritura).
    void Adelantar();

    // Replaces whatever the name holds.
    void Confirmar(DirectorioSincronizado directorio = DirectorioSincronizado::Ahora);
    // Replaces the name only if it is still the file `esperado` describes; false, with nothing
    // changed, if it is not.
    bool ConfirmarSi(const Identidad& esperado,
                     DirectorioSincronizado directorio = DirectorioSincronizado::Ahora);
    // Creates the name only if nothing has it yet; false, with nothing changed, if something has.
    bool ConfirmarNuevo(DirectorioSincronizado directorio = DirectorioSincronizado::Ahora);

    // After a Confirmar: the file now in place, open for reading from its start, and its identity.
    Descriptor Releer();
    const Identidad& Puesto() const { return m_puesto; }

private:
    // The hidden file's name, removed with it unless it was renamed into place; a member, so that
    // a constructor that fails after creating the file removes it too.
    struct Oculto {
        std::filesystem::path ruta;
        int anotacion = -1;  // its place in the table the signal handler removes files by
        bool puesto = false;
        ~Oculto();
        void Poner();
    };

    void Preparar();
    void Terminar(DirectorioSincronizado directorio);

    std::string m_nombre;
    std::filesystem::path m_destino;
    Oculto m_temporal;
    Descriptor m_fd;
    EscrituraFd m_buffer;
    std::ostream m_flujo;
    Identidad m_puesto;
};

// How old a hidden file of ArchivoNuevo's must be before a later write takes it for one that a
// kill the handler cannot catch left behind (SIGKILL, a crash, a power cut): far longer than any
// write takes.
inline constexpr std::chrono::hours kEdadAbandonado{1};

// Removes what ArchivoNuevo left beside `destino` when it was killed mid-write: names of exactly
// the form it gives the hidden files for that name, that are regular files of this user's last
// changed more than kEdadAbandonado ago. Nothing else is touched; a failure stops the search and
// is not an error, as only tidying is lost.
void BorrarAbandonados(const std::filesystem::path& destino);
// The same in `directorio`, for every name `esDestino` takes for one of its caller's files.
void BorrarAbandonados(const std::filesystem::path& directorio,
                       const std::function<bool(std::string_view)>& esDestino);
// BorrarAbandonados(destino) unless this process has already tidied beside `destino` (a sync does
// before it changes personas.dat): what a kill left is there before this process's first change
// of the file, and each later change would only list the directory again.
void BorrarAbandonadosUnaVez(const std::filesystem::path& destino);

}  // namespace tulmira
