// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace tulmira {

// A name or a value inside a sentence, between Spanish quotation marks: «texto». Made safe to
// show as TextoMostrable makes it, so that no text from outside can steer a terminal.
std::string Citar(std::string_view texto);

// The same for a file's name as the system gives and takes it, bytes in the locale's encoding
// (NombreMostrable); cut to `maximo` characters.
std::string CitarArchivo(std::string_view nombre,
                         std::size_t maximo = std::numeric_limits<std::size_t>::max());

}  // namespace tulmira
