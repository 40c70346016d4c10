// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ordenar.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "cambio.h"
#include "line_format.h"
#include "record_file.h"
#include "store_error.h"

namespace tulmira {

namespace {

void Ordenar(Cambio& cambio) {
    // The table's 101 slots are reserved, not filled: each is written once, from its line.
    std::vector<Persona> tabla;
    tabla.reserve(kCapacidad);
    std::int16_t n = -1;
    bool formaEscrita = false;
    {
        ArchivoEntrada entrada(cambio.Leer(), cambio.Nombre());
        while (!entrada.Fin()) {
            ++n;
            if (n >= kCapacidad) {
                entrada.Leer();  // the 102nd record is read, then refused
                throw ErrorAlmacen(TipoError::SubindiceFueraDeIntervalo, cambio.Nombre());
            }
            tabla.push_back(entrada.Leer());
        }
        formaEscrita = entrada.FormaEscrita();
    }

    // The exchange sort exchanges nothing in a table already in order, so then the file is
    // left alone when its lines are also in the written form: writing would give the same bytes.
    bool enOrden = true;
    for (std::size_t i = 1; enOrden && i < tabla.size(); ++i) {
        enOrden = !(tabla[i - 1].Apellido > tabla[i].Apellido);
    }
    if (enOrden && formaEscrita) {
        return;
    }

    // The exchange sort moves slot numbers rather than whole records: the same exchanges, so
    // the same order, without copying 420 bytes at each one.
    std::array<std::uint8_t, kCapacidad> orden{};
    for (int i = 0; i <= n; ++i) {
        orden[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    const auto apellido = [&](int i) -> const auto& {
        return tabla[orden[static_cast<std::size_t>(i)]].Apellido;
    };
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            if (apellido(i) > apellido(j)) {
                std::swap(orden[static_cast<std::size_t>(i)], orden[static_cast<std::size_t>(j)]);
            }
        }
    }

    std::ostream& nuevo = cambio.Nuevo();
    for (int i = 0; i <= n; ++i) {
        EscribirRegistro(nuevo, tabla[orden[static_cast<std::size_t>(i)]], cambio.Nombre());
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
