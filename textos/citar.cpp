// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "textos/citar.h"

#include "textos/codificacion_local.h"
#include "vcard/texto_mostrable.h"

namespace tulmira {

namespace {

// Builds quoted text for messages: each public function first makes its input showable, as plain
// text or as a file name, and only then puts it between « and ».
std::string EntreComillas(const std::string& texto) {
    return "«" + texto + "»";
}

}  // namespace

std::string Citar(std::string_view texto) {
    return EntreComillas(TextoMostrable(texto));
}

std::string CitarArchivo(std::string_view nombre, std::size_t maximo) {
    return EntreComillas(NombreMostrable(nombre, maximo));
}

}  // namespace tulmira
