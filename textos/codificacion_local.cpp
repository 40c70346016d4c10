// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "textos/codificacion_local.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "vcard/texto_mostrable.h"
#include "vcard/utf8.h"

namespace tulmira {

namespace {

// Converts text between UTF-8 and the locale's encoding, and makes system names showable. Each
// public function asks for the codeset anew, so a change of locale counts from the next call.
// Where EsUtf8 accepts the codeset, iconv is not used; otherwise Convertir runs the conversion,
// and the Sustituir function it is given decides what happens at input iconv refuses: give up, or
// put a replacement and go on.
std::string Codificacion() {
    const char* nombre = ::nl_langinfo(CODESET);
    return nombre == nullptr ? std::string() : std::string(nombre);
}

bool EsUtf8(const std::string& codificacion) {
    constexpr std::array<const char*, 6> kComoUtf8 = {"",      "UTF-8",   "UTF8", "ANSI_X3.4-1968",
                                                      "ASCII", "US-ASCII"};
    return std::ranges::any_of(kComoUtf8, [&](const char* nombre) {
        return ::strcasecmp(codificacion.c_str(), nombre) == 0;
    });
}

// What to put where the conversion refuses the bytes that start `resto`, and how many of them it
// stands for; nothing to give up.
using Sustitucion = std::optional<std::pair<std::size_t, std::string_view>>;
using Sustituir = Sustitucion (*)(std::string_view resto);

Sustitucion Rechazar(std::string_view /*resto*/) {
    return std::nullopt;
}

// A character a terminal's encoding has no bytes for, even near ones.
Sustitucion Interrogacion(std::string_view resto) {
    const auto inicio = static_cast<unsigned char>(resto.front());
    // The lead byte tells the length, so a whole character becomes one "?": ñ is 0xC3 0xB1, and
    // 0xC3 gives 2. The min keeps the count inside `resto` when the text ends in mid-character.
    const std::size_t largo = inicio >= 0xF0 ? 4 : inicio >= 0xE0 ? 3 : inicio >= 0xC0 ? 2 : 1;
    return std::pair<std::size_t, std::string_view>(std::min(largo, resto.size()), "?");
}

// A byte a name's encoding cannot read; the next may start a character.
Sustitucion Reemplazo(std::string_view /*resto*/) {
    return std::pair<std::size_t, std::string_view>(1, "\uFFFD");
}

// Gives nothing when iconv has no such conversion, when `sustituir` gives up, or on an unexpected
// error; what was converted up to then is dropped.
std::optional<std::string> Convertir(const std::string& hacia, const std::string& desde,
                                     std::string_view entrada, Sustituir sustituir) {
    const iconv_t conversor = ::iconv_open(hacia.c_str(), desde.c_str());
    if (conversor == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
        return std::nullopt;
    }
    std::optional<std::string> salida(std::in_place);
    std::array<char, 256> bloque{};
    // iconv takes a pointer to non-const input, which it does not write through.
    char* origen = const_cast<char*>(entrada.data());
    std::size_t quedan = entrada.size();
    bool vaciado = false;
    // Each pass fills at most one block. 600 bytes of ASCII going to UTF-8 take passes of 256, 256
    // and 88, the first two ending in E2BIG, then one without input that flushes and ends the
    // loop.
    while (!vaciado) {
        char* destino = bloque.data();
        std::size_t libre = bloque.size();
        // With the input done, once more to write out what a stateful encoding still holds.
        const bool fin = quedan == 0;
        const std::size_t hecho = fin ? ::iconv(conversor, nullptr, nullptr, &destino, &libre)
                                      : ::iconv(conversor, &origen, &quedan, &destino, &libre);
        // errno is read at once, before the append below can change it.
        const int error = hecho == static_cast<std::size_t>(-1) ? errno : 0;
        salida->append(bloque.data(), static_cast<std::size_t>(destino - bloque.data()));
        if (error == EILSEQ || error == EINVAL) {
            const Sustitucion cambio = sustituir(std::string_view(origen, quedan));
            if (!cambio) {
                salida.reset();
                break;
            }
            *salida += cambio->second;
            // A substitution must stand for at least one byte, or the loop would meet the same
            // refused bytes for ever.
            origen += cambio->first;
            quedan -= cambio->first;
            ::iconv(conversor, nullptr, nullptr, nullptr, nullptr);
        } else if (error != 0 && error != E2BIG) {
            salida.reset();
            break;
        } else {
            vaciado = fin && error == 0;
        }
    }
    ::iconv_close(conversor);
    return salida;
}

}  // namespace

std::optional<std::string> Utf8DesdeLocal(std::string_view bytes) {
    const std::string codificacion = Codificacion();
    if (EsUtf8(codificacion)) {
        // Nothing to convert, but invalid bytes must still give nothing, as they do through
        // Rechazar.
        return DecodificarUtf8(bytes) ? std::optional<std::string>(bytes) : std::nullopt;
    }
    return Convertir("UTF-8", codificacion, bytes, Rechazar);
}

std::optional<std::string> LocalDesdeUtf8(std::string_view utf8) {
    const std::string codificacion = Codificacion();
    if (EsUtf8(codificacion)) {
        return DecodificarUtf8(utf8) ? std::optional<std::string>(utf8) : std::nullopt;
    }
    return Convertir(codificacion, "UTF-8", utf8, Rechazar);
}

std::string TextoLocal(std::string_view utf8) {
    const std::string codificacion = Codificacion();
    if (EsUtf8(codificacion)) {
        return std::string(utf8);
    }
    const std::optional<std::string> local =
        Convertir(codificacion + "//TRANSLIT", "UTF-8", utf8, Interrogacion);
    // With no converter for the codeset, the UTF-8 goes out unchanged.
    return local.value_or(std::string(utf8));
}

std::string NombreMostrable(std::string_view nombre, std::size_t maximo) {
    const std::string codificacion = Codificacion();
    if (EsUtf8(codificacion)) {
        return TextoMostrable(nombre, maximo);
    }
    // Converted whole and cut afterwards, so `maximo` applies to the UTF-8 text and not to bytes
    // in the locale's encoding.
    const std::optional<std::string> utf8 = Convertir("UTF-8", codificacion, nombre, Reemplazo);
    return TextoMostrable(utf8 ? std::string_view(*utf8) : nombre, maximo);
}

}  // namespace tulmira
