// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "archivos.h"
#include "import_plan.h"
#include "report.h"

namespace tulmira {

// Stand-in for the command line's import until it is merged: the same interface, built on the
// vCard library's reader, mapping and plan.
class Importacion {
public:
    explicit Importacion(std::filesystem::path datos = kArchivoDatos);
    void LeerArchivo(const std::filesystem::path& archivo);
    void LeerFlujo(std::istream& entrada, const std::string& nombre);
    std::size_t Tarjetas() const { return m_plan.Leidas(); }
    std::size_t Entran() const { return m_plan.Entran(); }
    bool Cabe() const { return m_plan.Cabe(); }
    std::string Resumen(Momento momento) const { return TextoResumen(m_plan, momento); }
    const std::vector<std::string>& Problemas() const { return m_problemas; }
    std::size_t Escribir();
    int CodigoSalida() const;

private:
    std::filesystem::path m_datos;
    PlanImportacion m_plan;
    std::vector<std::string> m_problemas;
};

}  // namespace tulmira
