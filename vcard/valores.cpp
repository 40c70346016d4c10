// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/valores.h"

#include <algorithm>
#include <span>
#include <utility>

#include "store/cp1252.h"
#include "vcard/ascii.h"
#include "vcard/escape_texto.h"
#include "vcard/utf8.h"

namespace tulmira {

namespace {

// Turns the raw bytes of a value into UTF-32 text and resolves the escapes in it.
// DecodificarQuotedPrintable gives bytes, and DecodificarJuego reads bytes as text in the Juego
// that JuegoDe finds for a charset name. The text then suits either TextoSinEscapes or
// DividirEstructurado, not one after the other: resolving escapes first would turn an escaped ';'
// into a separator. Both look escapes up through CaracterEscapado, and no state is kept between
// calls.
int ValorHex(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char m = Mayuscula(c);
    return m >= 'A' && m <= 'F' ? m - 'A' + 10 : -1;
}

// The character a backslash and `letra` stand for; 0 for an unknown escape.
char32_t CaracterEscapado(char32_t letra) {
    for (const EscapeTexto& escape : kEscapesTexto) {
        // The casts keep a char above 0x7F from being sign-extended before it is compared with a
        // char32_t.
        if (letra == static_cast<unsigned char>(escape.letra) ||
            letra == static_cast<unsigned char>(Mayuscula(escape.letra))) {
            return static_cast<unsigned char>(escape.caracter);
        }
    }
    return 0;
}

// One byte gives one character, so the size is known beforehand and whatever `texto` held is
// overwritten.
void TextoCp1252(std::string_view bytes, std::u32string& texto) {
    texto.resize(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        texto[i] = DecodificarCp1252(static_cast<unsigned char>(bytes[i]));
    }
}

}  // namespace

std::string DecodificarQuotedPrintable(std::string_view texto) {
    std::string bytes;
    bytes.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        // Both digits must lie inside the text: a final "=4" is copied as written.
        if (texto[i] == '=' && i + 2 < texto.size() && ValorHex(texto[i + 1]) >= 0 &&
            ValorHex(texto[i + 2]) >= 0) {
            // "=C3" gives 12 * 16 + 3 = 195; the loop's own step then passes the '='.
            bytes += static_cast<char>(ValorHex(texto[i + 1]) * 16 + ValorHex(texto[i + 2]));
            i += 2;
        } else {
            bytes += texto[i];
        }
    }
    return bytes;
}

std::u32string TextoSinEscapes(std::u32string_view texto) {
    std::u32string resultado;
    TextoSinEscapes(texto, resultado);
    return resultado;
}

void TextoSinEscapes(std::u32string_view texto, std::u32string& resultado) {
    std::size_t i = texto.find(U'\\');
    // Never longer than the value: written over its copy, then cut to size.
    resultado.assign(texto);
    if (i == std::u32string_view::npos) {
        return;
    }
    std::size_t n = i;
    for (; i < texto.size(); ++i) {
        if (texto[i] != U'\\' || i + 1 == texto.size()) {
            resultado[n++] = texto[i];
            continue;
        }
        const char32_t siguiente = texto[++i];
        if (const char32_t escapado = CaracterEscapado(siguiente); escapado != 0) {
            resultado[n++] = escapado;
        } else {
            resultado[n++] = U'\\';
            resultado[n++] = siguiente;
        }
    }
    resultado.resize(n);
}

namespace {

// Splits as DividirEstructurado does into `componentes`, as many as it holds; how many the text
// has, up to that, and whether any holds more than spaces.
std::pair<std::size_t, bool> Dividir(std::u32string_view texto,
                                     std::span<std::vector<std::u32string>> componentes) {
    const std::size_t maximo = componentes.size();
    bool conTexto = false;
    std::size_t componente = 0;
    // The values kept so far in each component; those past them are dropped at the end, and the
    // room of those before is used again.
    std::size_t valores = 0;
    std::u32string* actual = nullptr;  // the value being gathered, once it has a character
    const auto empezar = [&]() -> std::u32string& {
        if (actual == nullptr) {
            std::vector<std::u32string>& destino = componentes[componente];
            if (valores == destino.size()) {
                destino.emplace_back();
            }
            actual = &destino[valores];
            actual->clear();
        }
        return *actual;
    };
    const auto anadir = [&](std::u32string_view parte) {
        conTexto = conTexto || parte.find_first_not_of(U' ') != std::u32string_view::npos;
        if (componente < maximo && !parte.empty()) {
            empezar() += parte;
        }
    };
    const auto anadirCaracter = [&](char32_t caracter) {
        conTexto = conTexto || caracter != U' ';
        if (componente < maximo) {
            empezar() += caracter;
        }
    };
    const auto cerrarValor = [&] {
        if (actual != nullptr) {
            ++valores;
            actual = nullptr;
        }
    };
    const auto cerrarComponente = [&] {
        cerrarValor();
        if (componente < maximo) {
            componentes[componente].resize(valores);
        }
        valores = 0;
    };
    std::size_t i = 0;
    while (i < texto.size()) {
        // Text between separators and escapes is taken a run at a time.
        std::size_t fin = i;
        while (fin < texto.size() && texto[fin] != U';' && texto[fin] != U',' &&
               texto[fin] != U'\\') {
            ++fin;
        }
        anadir(texto.substr(i, fin - i));
        if (fin == texto.size()) {
            break;
        }
        const char32_t c = texto[fin];
        i = fin + 1;
        if (c == U';') {
            cerrarComponente();
            ++componente;
        } else if (c == U',') {
            cerrarValor();
        } else if (i == texto.size()) {
            anadirCaracter(U'\\');
        } else {
            const char32_t siguiente = texto[i++];
            const char32_t escapado = CaracterEscapado(siguiente);
            // An unknown escape keeps its backslash, which alone gives no text.
            if (escapado == 0 && componente < maximo) {
                empezar() += U'\\';
            }
            anadirCaracter(escapado != 0 ? escapado : siguiente);
        }
    }
    cerrarComponente();
    const std::size_t vistos = std::min(componente + 1, maximo);
    for (std::size_t k = vistos; k < maximo; ++k) {
        componentes[k].clear();
    }
    return {vistos, conTexto};
}

}  // namespace

ValorEstructurado DividirEstructurado(std::u32string_view texto, std::size_t maximo) {
    ValorEstructurado valor;
    valor.componentes.resize(std::min(maximo, texto.size() + 1));
    const auto [vistos, conTexto] = Dividir(texto, valor.componentes);
    valor.componentes.resize(std::max<std::size_t>(vistos, 1));
    valor.conTexto = conTexto;
    return valor;
}

bool DividirEstructurado(std::u32string_view texto,
                         std::span<std::vector<std::u32string>> componentes) {
    return Dividir(texto, componentes).second;
}

// The match is exact: a name in lower case gives Desconocido. ASCII is a subset of UTF-8 and
// shares its decoder.
Juego JuegoDe(std::string_view nombre) {
    for (const std::string_view utf8 : {"UTF-8", "UTF8", "US-ASCII", "ASCII"}) {
        if (nombre == utf8) {
            return Juego::Utf8;
        }
    }
    for (const std::string_view cp1252 :
         {"WINDOWS-1252", "CP1252", "ISO-8859-1", "ISO8859-1", "ISO_8859-1", "LATIN1", "L1"}) {
        if (nombre == cp1252) {
            return Juego::Cp1252;
        }
    }
    return Juego::Desconocido;
}

std::optional<std::u32string> DecodificarJuego(std::string_view bytes, Juego juego) {
    std::u32string texto;
    if (!DecodificarJuego(bytes, juego, texto)) {
        return std::nullopt;
    }
    return texto;
}

bool DecodificarJuego(std::string_view bytes, Juego juego, std::u32string& texto) {
    if (juego == Juego::Desconocido) {
        return false;
    }
    // A failure is final for Utf8 only. Under Utf8OCp1252 a lone byte 0xE9, not valid UTF-8, falls
    // through and is read as U+00E9.
    if (juego != Juego::Cp1252) {
        const bool utf8 = DecodificarUtf8(bytes, texto);
        if (utf8 || juego == Juego::Utf8) {
            return utf8;
        }
    }
    TextoCp1252(bytes, texto);
    return true;
}

}  // namespace tulmira
