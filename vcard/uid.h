// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/formato_linea.h"
#include "store/persona.h"
#include "vcard/sha1.h"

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

// Which lines of a file may occur in it more than once, told by a reading of every line first
// (Anotar) in a fixed amount of memory: a line it does not name occurs once. Some lines that
// occur once may be named too, more of them the more lines there are.
class LineasRepetidas {
public:
    LineasRepetidas();

    void Anotar(std::string_view linea);
    bool PuedeRepetirse(std::string_view linea) const;

private:
    std::vector<std::uint64_t> m_vistas;     // a bit per hash of a line met
    std::vector<std::uint64_t> m_repetidas;  // a bit per hash met again
};

// UIDs for records taken in file order: counts identical lines, so equal records differ.
class GeneradorUid {
public:
    GeneradorUid() = default;
    // Counts only the lines `repetidas` (which must outlive it) names, so that it holds no more
    // than the lines that repeat need however long the file.
    explicit GeneradorUid(const LineasRepetidas* repetidas) : m_repetidas(repetidas) {}

    std::string Siguiente(const Persona& p);
    // The same for the record whose line (kLongitudLinea bytes, as CodificarLinea writes it) is
    // `linea`; the text is valid until the next call.
    std::string_view SiguienteDeLinea(std::string_view linea);

private:
    // The bytes of the UID's name past its whole SHA-1 blocks: the end of the line.
    static constexpr std::size_t kCola = (kEspacioTulmira.size() + kLongitudLinea) % 64;

    // A line, told apart from every other by the SHA-1 state its UID's name reaches after its
    // whole blocks and the bytes left: what the digest needs anyway, in a quarter of the line.
    struct Prefijo {
        EstadoSha1 estado;
        std::array<char, kCola> cola;

        friend bool operator==(const Prefijo&, const Prefijo&) = default;
    };
    struct HashPrefijo {
        std::size_t operator()(const Prefijo& prefijo) const noexcept;
    };

    const LineasRepetidas* m_repetidas = nullptr;
    std::unordered_map<Prefijo, std::size_t, HashPrefijo> m_vistas;
    std::array<char, 36> m_uid{};
};

}  // namespace tulmira
