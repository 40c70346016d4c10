// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/formato_linea.h"
#include "store/persona.h"

// A record with its fields stored by the padding rule, in the order of the text boxes.
inline tulmira::Persona Registro(std::u32string_view apellido, std::u32string_view nombre = U"",
                                 std::u32string_view direccion = U"",
                                 std::u32string_view telefono = U"",
                                 std::u32string_view email = U"") {
    tulmira::Persona p;
    p.Apellido.Asignar(apellido);
    p.Nombre.Asignar(nombre);
    p.Direccion.Asignar(direccion);
    p.Telefono.Asignar(telefono);
    p.Email.Asignar(email);
    return p;
}

// The records' lines, as the store writes them.
inline std::string Lineas(const std::vector<tulmira::Persona>& registros) {
    std::string bytes;
    for (const tulmira::Persona& p : registros) {
        bytes += tulmira::CodificarLinea(p);
    }
    return bytes;
}
