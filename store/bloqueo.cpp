// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/bloqueo.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

#include "store/error_almacen.h"

namespace tulmira {

// A directory's lock as this thread holds it: the descriptor the flock is on.
struct Bloqueo::Tomado {
    Descriptor directorio;
};

namespace {

// Per thread: another thread of this process waits for the lock as another program would.
thread_local std::vector<std::weak_ptr<Bloqueo::Tomado>> t_tomados;

}  // namespace

Bloqueo::Bloqueo(const std::filesystem::path& archivo, const std::string& nombre,
                 std::chrono::milliseconds espera) {
    Descriptor directorio = AbrirDirectorioDe(archivo);
    if (!directorio.Valido()) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    std::erase_if(t_tomados, [](const auto& tomado) { return tomado.expired(); });
    for (const std::weak_ptr<Tomado>& tomado : t_tomados) {
        std::shared_ptr<Tomado> mismo = tomado.lock();
        if (mismo && MismoArchivo(mismo->directorio.Fd(), directorio.Fd())) {
            m_tomado = std::move(mismo);
            return;
        }
    }
    const auto limite = std::chrono::steady_clock::now() + espera;
    while (::flock(directorio.Fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            throw ErrorAlmacen::Sistema(nombre, errno);
        }
        if (std::chrono::steady_clock::now() >= limite) {
            throw ErrorAlmacen(TipoError::ArchivoEnUso, nombre);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_tomado = std::make_shared<Tomado>(Tomado{std::move(directorio)});
    t_tomados.push_back(m_tomado);
}

}  // namespace tulmira
