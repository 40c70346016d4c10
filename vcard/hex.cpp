// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/hex.h"

#include <array>
#include <cstdint>

namespace tulmira {

namespace {

constexpr std::string_view kHex = "0123456789abcdef";

// Each byte's value as a lower-case hex digit, -1 for any other byte.
constexpr std::array<std::int8_t, 256> kCifras = [] {
    std::array<std::int8_t, 256> cifras{};
    cifras.fill(-1);
    for (std::size_t i = 0; i < kHex.size(); ++i) {
        cifras[static_cast<unsigned char>(kHex[i])] = static_cast<std::int8_t>(i);
    }
    return cifras;
}();

int Cifra(char c) {
    return kCifras[static_cast<unsigned char>(c)];
}

}  // namespace

void AnadirHex(std::string& texto, std::string_view bytes) {
    if (bytes.empty()) {
        texto += '-';
        return;
    }
    const std::size_t inicio = texto.size();
    texto.resize(inicio + bytes.size() * 2);
    char* cifras = texto.data() + inicio;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *cifras++ = kHex[b >> 4U];
        *cifras++ = kHex[b & 0x0FU];
    }
}

bool DeHex(std::string_view texto, std::string& bytes) {
    if (texto == "-") {
        bytes.clear();
        return true;
    }
    if (texto.empty() || texto.size() % 2 != 0) {
        return false;
    }
    bytes.resize(texto.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int alto = Cifra(texto[2 * i]);
        const int bajo = Cifra(texto[2 * i + 1]);
        if (alto < 0 || bajo < 0) {
            return false;
        }
        bytes[i] = static_cast<char>(alto * 16 + bajo);
    }
    return true;
}

}  // namespace tulmira
