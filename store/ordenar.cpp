// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ordenar.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>

#include "cambio.h"
#include "line_format.h"
#include "record_file.h"
#include "store_error.h"

namespace tulmira {

namespace {

// Whether the file read holds exactly `contenido`.
bool Igual(const Cambio& cambio, const std::string& contenido) {
    if (cambio.Estado().st_size != static_cast<off_t>(contenido.size())) {
        return false;
    }
    std::string actual(contenido.size(), '\0');
    const Descriptor fd = cambio.Leer();
    std::size_t leidos = 0;
    while (leidos < actual.size()) {
        const ssize_t n = ::read(fd.Fd(), actual.data() + leidos, actual.size() - leidos);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw ErrorAlmacen::Sistema(cambio.Nombre(), errno);
        }
        if (n == 0) {
            return false;
        }
        leidos += static_cast<std::size_t>(n);
    }
    return actual == contenido;
}

void Ordenar(Cambio& cambio) {
    auto tabla = std::make_unique<std::array<Persona, kCapacidad>>();
    std::int16_t n = -1;
    {
        ArchivoEntrada entrada(cambio.Leer(), cambio.Nombre());
        while (!entrada.Fin()) {
            ++n;
            const Persona leido = entrada.Leer();
            if (n >= kCapacidad) {
                throw ErrorAlmacen(TipoError::SubindiceFueraDeIntervalo, cambio.Nombre());
            }
            (*tabla)[static_cast<std::size_t>(n)] = leido;
        }
    }

    // The exchange sort moves slot numbers rather than whole records: the same exchanges, so
    // the same order, without copying 420 bytes at each one.
    std::array<std::uint8_t, kCapacidad> orden{};
    for (int i = 0; i <= n; ++i) {
        orden[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    const auto apellido = [&](int i) -> const auto& {
        return (*tabla)[orden[static_cast<std::size_t>(i)]].Apellido;
    };
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            if (apellido(i) > apellido(j)) {
                std::swap(orden[static_cast<std::size_t>(i)], orden[static_cast<std::size_t>(j)]);
            }
        }
    }

    std::string contenido;
    contenido.reserve(static_cast<std::size_t>(n + 1) * kLongitudLinea);
    for (int i = 0; i <= n; ++i) {
        contenido += CodificarLinea((*tabla)[orden[static_cast<std::size_t>(i)]], cambio.Nombre());
    }
    // A file already in order, in the written form, is left alone: no new file, no rename.
    if (!Igual(cambio, contenido)) {
        cambio.Nuevo() << contenido;
    }
}

}  // namespace

void OrdenarArchivo(const std::filesystem::path& archivo) {
    CambiarArchivo(archivo, false, Ordenar);
}

bool CabeOtroRegistro(const std::filesystem::path& archivo) {
    std::error_code error;
    if (!std::filesystem::exists(archivo, error) && !error) {
        return true;
    }
    ArchivoEntrada entrada(archivo);
    for (int n = 0; n < kCapacidad; ++n) {
        if (entrada.Fin()) {
            return true;
        }
        entrada.Leer();
    }
    return false;
}

}  // namespace tulmira
