// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cambio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "bloqueo.h"
#include "store_error.h"

namespace tulmira {

namespace {

constexpr int kReintentos = 3;

}  // namespace

Cambio::Cambio(std::filesystem::path real, std::string nombre)
    : m_real(std::move(real)), m_nombre(std::move(nombre)) {}

Descriptor Cambio::Leer() const {
    Descriptor copia(::fcntl(m_fd.Fd(), F_DUPFD_CLOEXEC, 0));
    if (!copia.Valido() || ::lseek(copia.Fd(), 0, SEEK_SET) < 0) {
        throw ErrorAlmacen::Sistema(m_nombre, errno);
    }
    return copia;
}

std::ostream& Cambio::Nuevo() {
    if (!m_nuevo) {
        // A file that could not be opened for writing is not replaced behind its back either.
        if (Existe() && ::faccessat(AT_FDCWD, m_real.c_str(), W_OK, AT_EACCESS) != 0) {
            throw ErrorAlmacen::Sistema(m_nombre, errno);
        }
        m_nuevo = std::make_unique<ArchivoNuevo>(m_real, m_nombre, Existe() ? &m_estado : nullptr);
    }
    return m_nuevo->Flujo();
}

std::optional<Identidad> CambiarArchivo(const std::filesystem::path& archivo, bool puedeFaltar,
                                        const std::function<void(Cambio&)>& paso) {
    const std::string nombre = archivo.string();
    const std::filesystem::path real = ResolverEnlaces(archivo, nombre);
    const Bloqueo bloqueo(real, nombre);
    for (int intento = 0; intento <= kReintentos; ++intento) {
        Cambio cambio(real, nombre);
        try {
            cambio.m_fd = AbrirRegular(real, nombre, cambio.m_estado);
        } catch (const ErrorAlmacen& error) {
            if (!puedeFaltar || error.Tipo() != TipoError::ArchivoNoEncontrado) {
                throw;
            }
        }
        paso(cambio);
        if (!cambio.m_nuevo) {
            return std::nullopt;
        }
        const bool hecho = cambio.Existe()
                               ? cambio.m_nuevo->ConfirmarSi(IdentidadDe(cambio.m_estado))
                               : cambio.m_nuevo->ConfirmarNuevo();
        if (hecho) {
            return cambio.m_nuevo->Puesto();
        }
    }
    throw ErrorAlmacen(TipoError::ArchivoEnUso, nombre);
}

}  // namespace tulmira
