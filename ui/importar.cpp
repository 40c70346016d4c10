// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "importar.h"

#include <sys/stat.h>

#include <algorithm>
#include <istream>

#include "fd_stream.h"
#include "ordenar.h"
#include "reader.h"
#include "record_file.h"
#include "store_error.h"

namespace tulmira {

namespace {

// Gathers contacts from vCard streams into a plan seeded with the records the data file already
// holds, and writes only when told to. Successive reads feed the same plan and the same list of
// problems, so several files make one import. Only Escribir changes the data file, and the exit
// code comes from the plan's counts.
std::vector<Persona> Existentes(const std::filesystem::path& datos) {
    std::vector<Persona> registros;
    std::error_code error;
    // Only a file known to be absent counts as empty. When the check itself fails, the open below
    // is still tried.
    if (!std::filesystem::exists(datos, error) && !error) {
        return registros;
    }
    ArchivoEntrada entrada(datos);
    while (!entrada.Fin()) {
        registros.push_back(entrada.Leer());
    }
    return registros;
}

}  // namespace

// m_datos is declared before m_plan, so it is already set when Existentes reads it; swapping the
// members would break this.
Importacion::Importacion(std::filesystem::path datos)
    : m_datos(std::move(datos)), m_plan(Existentes(m_datos)) {}

void Importacion::LeerArchivo(const std::filesystem::path& archivo) {
    struct stat estado {};
    Descriptor fd = AbrirRegular(archivo, archivo.string(), estado);
    LecturaFd buffer(fd.Fd(), archivo.string());
    std::istream flujo(&buffer);
    LeerFlujo(flujo, archivo.string());
}

void Importacion::LeerFlujo(std::istream& entrada, const std::string& nombre) {
    LectorVcard lector(entrada, nombre);
    while (const auto leida = lector.Siguiente()) {
        const TarjetaImportada tarjeta = Mapear(*leida, nombre);
        for (std::string& texto : TextosTarjeta(tarjeta, m_plan.Agregar(tarjeta))) {
            m_problemas.push_back(std::move(texto));
        }
    }
}

std::size_t Importacion::Escribir() {
    if (!m_plan.Cabe()) {
        return 0;
    }
    const std::vector<Persona> nuevas = m_plan.Nuevas();
    // Filters against the records handed over at writing time, not those read by the constructor:
    // of 3 planned contacts, one stored meanwhile leaves 2.
    return AgregarYOrdenar(m_datos, [&](const std::vector<Persona>& existentes) {
        std::vector<Persona> elegidas;
        for (const Persona& p : nuevas) {
            if (std::find(existentes.begin(), existentes.end(), p) == existentes.end()) {
                elegidas.push_back(p);
            }
        }
        return elegidas;
    });
}

int Importacion::CodigoSalida() const {
    if (!m_plan.Cabe()) {
        return 1;
    }
    // With 5 cards read and 4 going in the code is 3; with none read, 0 equals 0 and the code is
    // 0.
    return m_plan.Entran() == m_plan.Leidas() ? 0 : 3;
}

}  // namespace tulmira
