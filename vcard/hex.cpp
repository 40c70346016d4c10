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
