// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/uid.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "store/formato_linea.h"

namespace tulmira {

namespace {

using TextoUuid = std::array<char, 36>;

// The version 5 UUID of a name's digest, in lower-case 8-4-4-4-12 form.
TextoUuid Texto(const ResumenSha1& resumen) {
    Uuid uuid{};
    std::copy_n(resumen.begin(), uuid.size(), uuid.begin());
    uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0FU) | 0x50U);
    uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3FU) | 0x80U);

    constexpr std::string_view kHex = "0123456789abcdef";
    TextoUuid texto{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            texto[n++] = '-';
        }
        texto[n++] = kHex[uuid[i] >> 4];
        texto[n++] = kHex[uuid[i] & 0x0FU];
    }
    return texto;
}

// The namespace and the line up to the end of their whole blocks.
constexpr std::size_t kBloques = (kEspacioTulmira.size() + kLongitudLinea) / 64;

EstadoSha1 EstadoDeLinea(std::string_view linea) {
    std::array<unsigned char, 64 * kBloques> inicio{};
    std::copy(kEspacioTulmira.begin(), kEspacioTulmira.end(), inicio.begin());
    std::memcpy(inicio.data() + kEspacioTulmira.size(), linea.data(),
                inicio.size() - kEspacioTulmira.size());
    EstadoSha1 estado = kInicioSha1;
    BloquesSha1(estado, inicio.data(), kBloques);
    return estado;
}

// The UID from the state the line's whole blocks reach, the line's last bytes and the number.
TextoUuid Uid(const EstadoSha1& estado, std::string_view cola, std::size_t ocurrencia) {
    std::array<char, 64> resto{};
    std::copy(cola.begin(), cola.end(), resto.begin());
    const auto [fin, error] =
        std::to_chars(resto.data() + cola.size(), resto.data() + resto.size(), ocurrencia);
    const std::string_view nombre(resto.data(), static_cast<std::size_t>(fin - resto.data()));
    return Texto(TerminarSha1(estado, 64 * kBloques, nombre));
}

std::string_view ColaDe(std::string_view linea) {
    return linea.substr(64 * kBloques - kEspacioTulmira.size());
}

// A line's hash for LineasRepetidas: eight bytes at a time, well mixed, as nothing is at stake.
std::uint64_t Huella(std::string_view linea) {
    constexpr std::uint64_t kMultiplo = 0x9E3779B97F4A7C15U;
    std::uint64_t h = linea.size();
    std::size_t i = 0;
    for (; i + 8 <= linea.size(); i += 8) {
        std::uint64_t palabra = 0;
        std::memcpy(&palabra, linea.data() + i, 8);
        h = (h ^ palabra) * kMultiplo;
        h ^= h >> 29;
    }
    for (; i < linea.size(); ++i) {
        h = (h ^ static_cast<unsigned char>(linea[i])) * kMultiplo;
    }
    h ^= h >> 32;
    h *= kMultiplo;
    return h ^ (h >> 29);
}

// 2^23 bits, a mebibyte, in each of LineasRepetidas' two tables: past some eight million lines
// most lines that occur once are taken for repeated ones.
constexpr unsigned kBitsHuella = 23;

std::size_t Posicion(std::string_view linea) {
    return static_cast<std::size_t>(Huella(linea) >> (64 - kBitsHuella));
}

bool Bit(const std::vector<std::uint64_t>& bits, std::size_t i) {
    return ((bits[i / 64] >> (i % 64)) & 1U) != 0;
}

}  // namespace

std::string UuidV5(const Uuid& espacio, std::string_view nombre) {
    std::string datos(espacio.begin(), espacio.end());
    datos.append(nombre);
    const TextoUuid texto = Texto(Sha1(datos));
    return {texto.data(), texto.size()};
}

std::string UidRegistro(const Persona& p, std::size_t ocurrencia) {
    const std::string linea = CodificarLinea(p);
    const TextoUuid texto = Uid(EstadoDeLinea(linea), ColaDe(linea), ocurrencia);
    return {texto.data(), texto.size()};
}

LineasRepetidas::LineasRepetidas()
    : m_vistas((std::size_t{1} << kBitsHuella) / 64), m_repetidas(m_vistas.size()) {}

void LineasRepetidas::Anotar(std::string_view linea) {
    const std::size_t i = Posicion(linea);
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    if ((m_vistas[i / 64] & bit) != 0) {
        m_repetidas[i / 64] |= bit;
    }
    m_vistas[i / 64] |= bit;
}

bool LineasRepetidas::PuedeRepetirse(std::string_view linea) const {
    return Bit(m_repetidas, Posicion(linea));
}

std::size_t GeneradorUid::HashPrefijo::operator()(const Prefijo& prefijo) const noexcept {
    // A digest's state: any of its words is as good a hash as any.
    return static_cast<std::size_t>((std::uint64_t{prefijo.estado[0]} << 32) ^ prefijo.estado[1]);
}

std::string GeneradorUid::Siguiente(const Persona& p) {
    return std::string(SiguienteDeLinea(CodificarLinea(p)));
}

std::string_view GeneradorUid::SiguienteDeLinea(std::string_view linea) {
    Prefijo prefijo{EstadoDeLinea(linea), {}};
    const std::string_view cola = ColaDe(linea);
    std::copy(cola.begin(), cola.end(), prefijo.cola.begin());
    // A line the first reading met once is the first of its kind, and is not kept.
    const std::size_t ocurrencia =
        m_repetidas != nullptr && !m_repetidas->PuedeRepetirse(linea) ? 0 : m_vistas[prefijo]++;
    m_uid = Uid(prefijo.estado, cola, ocurrencia);
    return {m_uid.data(), m_uid.size()};
}

}  // namespace tulmira
