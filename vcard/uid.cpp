// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/uid.h"

#include <algorithm>

#include "store/formato_linea.h"
#include "vcard/sha1.h"

namespace tulmira {

namespace {

// Derives a record's UID from its content, so none has to be stored: the encoded line plus an
// occurrence number is hashed under the namespace and written as a UUID. GeneradorUid keeps the
// count for each line, so the order in which equal records arrive decides which UID each gets.
std::string Nombre(std::string linea, std::size_t ocurrencia) {
    return linea.append(std::to_string(ocurrencia));
}

}  // namespace

std::string UuidV5(const Uuid& espacio, std::string_view nombre) {
    std::string datos(espacio.begin(), espacio.end());
    datos.append(nombre);
    const ResumenSha1 resumen = Sha1(datos);
    Uuid uuid{};
    std::copy_n(resumen.begin(), uuid.size(), uuid.begin());
    // Overwrites the version nibble with 5 and, below, the top two bits of byte 8 with binary 10:
    // 0xFF becomes 0x5F here and 0xBF there.
    uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0FU) | 0x50U);
    uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3FU) | 0x80U);

    constexpr std::string_view kHex = "0123456789abcdef";
    std::string texto;
    texto.reserve(36);
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            texto += '-';
        }
        texto += kHex[uuid[i] >> 4];
        texto += kHex[uuid[i] & 0x0FU];
    }
    return texto;
}

std::string UidRegistro(const Persona& p, std::size_t ocurrencia) {
    return UuidV5(kEspacioTulmira, Nombre(CodificarLinea(p), ocurrencia));
}

std::string GeneradorUid::Siguiente(const Persona& p) {
    std::string linea = CodificarLinea(p);
    // The map copies the line as its key, so moving `linea` afterwards is harmless. A new line
    // starts at 0.
    std::size_t& vistas = m_vistas[linea];
    return UuidV5(kEspacioTulmira, Nombre(std::move(linea), vistas++));
}

}  // namespace tulmira
