// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ordenar.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "line_format.h"
#include "record_file.h"
#include "replace_file.h"
#include "store_error.h"

namespace tulmira {

void OrdenarArchivo(const std::filesystem::path& archivo) {
    auto tabla = std::make_unique<std::array<Persona, kCapacidad>>();
    std::int16_t n = -1;
    {
        ArchivoEntrada entrada(archivo);
        while (!entrada.Fin()) {
            ++n;
            const Persona leido = entrada.Leer();
            if (n >= kCapacidad) {
                throw ErrorAlmacen(TipoError::SubindiceFueraDeIntervalo, archivo.string());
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

    ArchivoNuevo nuevo(archivo, Enlace::ReemplazarDestino);
    for (int i = 0; i <= n; ++i) {
        EscribirRegistro(nuevo.Flujo(), (*tabla)[orden[static_cast<std::size_t>(i)]],
                         archivo.string());
    }
    nuevo.Confirmar();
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
