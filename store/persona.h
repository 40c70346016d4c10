// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

namespace tulmira {

// A fixed-width text field: it always holds exactly W characters, so there is no length and no
// terminator. Comparison is ordinal on the characters' code values, padding included.
template <std::size_t W>
class Campo {
public:
    static constexpr std::size_t kAncho = W;

    Campo() { m_texto.fill(U' '); }

    // The padding rule: keep the first W characters, or pad on the right with spaces to W.
    void Asignar(std::u32string_view valor) {
        const std::size_t n = valor.copy(m_texto.data(), W);
        std::fill(m_texto.begin() + static_cast<std::ptrdiff_t>(n), m_texto.end(), U' ');
    }

    std::u32string_view Texto() const { return {m_texto.data(), W}; }

    friend bool operator==(const Campo&, const Campo&) = default;
    // The first differing character decides, by its code value.
    friend std::strong_ordering operator<=>(const Campo& a, const Campo& b) {
        for (std::size_t i = 0; i < W; ++i) {
            if (a.m_texto[i] != b.m_texto[i]) {
                return a.m_texto[i] <=> b.m_texto[i];
            }
        }
        return std::strong_ordering::equal;
    }

private:
    std::array<char32_t, W> m_texto;
};

struct Persona {
    Campo<25> Apellido;
    Campo<20> Nombre;
    Campo<20> Direccion;
    Campo<15> Telefono;
    Campo<25> Email;

    friend bool operator==(const Persona&, const Persona&) = default;
};

inline constexpr std::size_t kNumeroCampos = 5;
inline constexpr std::array<std::size_t, kNumeroCampos> kAnchos = {25, 20, 20, 15, 25};
inline constexpr std::size_t kAnchoMaximo = *std::max_element(kAnchos.begin(), kAnchos.end());

// Calls f on each field of p in file order.
template <typename P, typename F>
void ParaCadaCampo(P& p, F&& f) {
    f(p.Apellido);
    f(p.Nombre);
    f(p.Direccion);
    f(p.Telefono);
    f(p.Email);
}

// Field access by position 0 to 4, the order of the text boxes.
std::u32string_view TextoCampo(const Persona& p, std::size_t indice);
void AsignarCampo(Persona& p, std::size_t indice, std::u32string_view valor);

// The five fields at full width, one after another: equal keys are records equal in all five.
std::u32string ClaveRegistro(const Persona& p);
// The same with each field as the window shows it (Recortar), so that records equal on screen
// have equal keys.
std::u32string ClaveMostrada(const Persona& p);
// The record with each field as the window shows it, its leading spaces moved to the end, and a
// hash of it: a key of fixed size for tables of records equal on screen (as ClaveMostrada), whose
// hash is worked out once however many tables it goes in or however often they grow.
struct RegistroMostrado {
    explicit RegistroMostrado(const Persona& p);

    Persona persona;
    std::size_t hash;

    friend bool operator==(const RegistroMostrado& a, const RegistroMostrado& b) {
        return a.hash == b.hash && a.persona == b.persona;
    }

    struct Hash {
        std::size_t operator()(const RegistroMostrado& r) const noexcept { return r.hash; }
    };
};

// Removes leading and trailing U+0020 only; tabs and other blanks stay.
std::u32string_view Recortar(std::u32string_view texto);

}  // namespace tulmira
