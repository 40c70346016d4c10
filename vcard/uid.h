// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "store/persona.h"

namespace tulmira {

using Uuid = std::array<std::uint8_t, 16>;

// Tulmira's own namespace for name-based UUIDs: changing it would change every exported UID.
inline constexpr Uuid kEspacioTulmira = {0x74, 0x6a, 0x0e, 0x6f, 0xba, 0xf8, 0x42, 0x90,
                                         0x80, 0xef, 0x11, 0xbd, 0xb2, 0xf0, 0xed, 0x47};

// RFC 4122 version 5 (SHA-1) UUID of `nombre` in `espacio`, in lower-case 8-4-4-4-12 form.
std::string UuidV5(const Uuid& espacio, std::string_view nombre);

// The UID of a record: the UUID whose name is the record's 121-byte line (CodificarLinea)
// followed by its occurrence number in decimal, 0 for the first of identical lines in the file.
// Only hex digits and hyphens, so `<UID>.vcf` is a safe file name. A record the line format
// cannot carry throws ErrorAlmacen (CaracterNoValido).
std::string UidRegistro(const Persona& p, std::size_t ocurrencia);

// UIDs for records taken in file order: counts identical lines, so equal records differ.
class GeneradorUid {
public:
    std::string Siguiente(const Persona& p);

private:
    std::unordered_map<std::string, std::size_t> m_vistas;
};

}  // namespace tulmira
