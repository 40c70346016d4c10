// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/cambio.h"

#include <stdexcept>

#include "store/bloqueo.h"
#include "store/error_almacen.h"

namespace tulmira {

namespace {

// Runs a step on one opened state of a file and puts the step's output in place only if the name
// still holds that state. Each attempt gets a fresh Cambio, but the lock belongs to CambiarArchivo
// and is shared by pointer, so once taken it is kept through the later attempts.
constexpr int kReintentos = 3;

// Thrown out of a step whose file changed before it took the lock, to run it again.
struct Reintentar {};

}  // namespace

Cambio::Cambio(std::optional<Bloqueo>& bloqueo, std::filesystem::path real, std::string nombre)
    : m_bloqueo(&bloqueo), m_real(std::move(real)), m_nombre(std::move(nombre)) {}

void Cambio::Bloquear() {
    // Either an earlier call in this attempt took the lock and made the comparison below, or an
    // earlier attempt took it and this one opened the file under it.
    if (m_bloqueo->has_value()) {
        return;
    }
    m_bloqueo->emplace(m_real, m_nombre);
    const std::optional<Identidad> antes =
        Existe() ? std::optional(IdentidadDe(m_estado)) : std::nullopt;
    if (IdentidadActual(m_real, m_nombre) != antes) {
        throw Reintentar{};
    }
}

Descriptor Cambio::Leer() {
    // m_existe stays true once the descriptor is moved out, which tells a second read from a
    // missing file.
    if (m_existe && !m_fd.Valido()) {
        throw std::logic_error("Cambio::Leer: the file is read once");
    }
    return std::move(m_fd);
}

std::ostream& Cambio::Nuevo() {
    if (!m_nuevo) {
        Bloquear();
        // A file that could not be opened for writing is not replaced behind its back either.
        if (Existe()) {
            ComprobarEscritura(m_real, m_nombre);
        }
        // What a kill left of an earlier run's change, now that no other change can be writing one.
        BorrarAbandonadosUnaVez(m_real);
        m_nuevo = std::make_unique<ArchivoNuevo>(m_real, m_nombre, Existe() ? &m_estado : nullptr);
    }
    return m_nuevo->Flujo();
}

std::optional<Identidad> CambiarArchivo(const std::filesystem::path& archivo, SiFalta siFalta,
                                        const std::function<void(Cambio&)>& paso) {
    const std::string nombre = archivo.string();
    const std::filesystem::path real = ResolverEnlaces(archivo, nombre);
    std::optional<Bloqueo> bloqueo;
    // Attempts 0 to 3: the first run and kReintentos more.
    for (int intento = 0; intento <= kReintentos; ++intento) {
        Cambio cambio(bloqueo, real, nombre);
        cambio.m_fd = AbrirRegular(real, nombre, cambio.m_estado, siFalta);
        cambio.m_existe = cambio.m_fd.Valido();
        try {
            paso(cambio);
        } catch (const Reintentar&) {
            continue;
        }
        if (!cambio.m_nuevo) {
            return std::nullopt;
        }
        // A false result, like a Reintentar, goes round the loop, and this attempt's new content
        // is dropped with its Cambio.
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
