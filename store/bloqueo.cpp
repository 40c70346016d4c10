// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/bloqueo.h"

#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "store/error_almacen.h"

namespace tulmira {

// Opens the directory that holds the file and retries a non-blocking exclusive flock on it until
// it is granted or the deadline passes; the lock then lives in the descriptor member.
Bloqueo::Bloqueo(const std::filesystem::path& archivo, const std::string& nombre,
                 std::chrono::milliseconds espera) {
    m_directorio = AbrirDirectorioDe(archivo);
    if (!m_directorio.Valido()) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    const auto limite = std::chrono::steady_clock::now() + espera;
    while (::flock(m_directorio.Fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            throw ErrorAlmacen::Sistema(nombre, errno);
        }
        // The deadline is tested only after a failed try, so even an `espera` of zero makes one
        // attempt.
        if (std::chrono::steady_clock::now() >= limite) {
            throw ErrorAlmacen(TipoError::ArchivoEnUso, nombre);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace tulmira
