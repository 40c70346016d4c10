// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/hex.h"

namespace tulmira {

namespace {

constexpr std::string_view kHex = "0123456789abcdef";

int Cifra(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

std::string Hex(std::string_view bytes) {
    if (bytes.empty()) {
        return "-";
    }
    std::string texto;
    texto.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        texto += kHex[b >> 4];
        texto += kHex[b & 0x0FU];
    }
    return texto;
}

std::optional<std::string> DeHex(std::string_view texto) {
    if (texto == "-") {
        return std::string();
    }
    if (texto.empty() || texto.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes(texto.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int alto = Cifra(texto[2 * i]);
        const int bajo = Cifra(texto[2 * i + 1]);
        if (alto < 0 || bajo < 0) {
            return std::nullopt;
        }
        bytes[i] = static_cast<char>(alto * 16 + bajo);
    }
    return bytes;
}

}  // namespace tulmira
