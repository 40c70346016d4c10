// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/mapeo.h"

#include <algorithm>
#include <array>
#include <utility>

#include "store/composicion.h"
#include "store/cp1252.h"
#include "store/plegado.h"
#include "vcard/ascii.h"
#include "vcard/texto_mostrable.h"
#include "vcard/transliteracion.h"
#include "vcard/utf8.h"

namespace tulmira {

namespace {

constexpr std::size_t kLargoNombre = 40;

}  // namespace

// What reports call the card by: something the user will recognise, never a control.
std::string NombreVisible(const TarjetaLeida& tarjeta) {
    std::u32string nombre;
    if (tarjeta.fn) {
        nombre = Recortar(*tarjeta.fn);
    }
    if (nombre.empty()) {
        for (const auto* partes : {&tarjeta.nombres, &tarjeta.adicionales, &tarjeta.apellidos}) {
            Unir(nombre, *partes, U" ");
        }
    }
    if (nombre.empty() && tarjeta.organizacion) {
        nombre = Recortar(*tarjeta.organizacion);
    }
    if (nombre.empty() && tarjeta.email) {
        nombre = Recortar(*tarjeta.email);
    }
    if (nombre.empty() && tarjeta.telefono) {
        nombre = Recortar(*tarjeta.telefono);
    }
    return TextoMostrable(nombre, kLargoNombre);
}

namespace {

// A tel: URI's number, then its extension; phone-context and other parameters are dropped.
std::u32string NumeroTel(std::u32string_view uri) {
    std::size_t fin = uri.find(U';');
    std::u32string numero(uri.substr(0, fin));
    while (fin != std::u32string_view::npos) {
        const std::size_t inicio = fin + 1;
        fin = uri.find(U';', inicio);
        const std::u32string_view parametro =
            uri.substr(inicio, fin == std::u32string_view::npos ? fin : fin - inicio);
        if (EmpiezaSinMayusculas(parametro, "ext=") && parametro.size() > 4) {
            numero.append(U" ext. ").append(parametro.substr(4));
        }
    }
    return numero;
}

int ValorHex(char32_t c) {
    if (c >= U'0' && c <= U'9') {
        return static_cast<int>(c - U'0');
    }
    if ((c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f')) {
        return static_cast<int>((c | 0x20U) - U'a') + 10;
    }
    return -1;
}

// A mailto: URI's first address, percent escapes decoded; headers after '?' are dropped. Escapes
// that do not decode to UTF-8 stay as written.
std::u32string DireccionMailto(std::u32string_view uri) {
    const std::u32string_view direccion = uri.substr(0, uri.find_first_of(U",?"));
    std::string bytes;
    for (std::size_t i = 0; i < direccion.size(); ++i) {
        if (direccion[i] == U'%' && i + 2 < direccion.size() && ValorHex(direccion[i + 1]) >= 0 &&
            ValorHex(direccion[i + 2]) >= 0) {
            bytes +=
                static_cast<char>(ValorHex(direccion[i + 1]) * 16 + ValorHex(direccion[i + 2]));
            i += 2;
        } else {
            AnadirUtf8(bytes, direccion[i]);
        }
    }
    std::optional<std::u32string> decodificada = DecodificarUtf8(bytes);
    return decodificada ? std::move(*decodificada) : std::u32string(direccion);
}

// TEL and EMAIL are text in 3.0 and may be URIs in 4.0; some 3.0 writers send URIs too. Into
// `texto`.
void ValorContacto(std::u32string_view valor, std::string_view esquema,
                   std::u32string (*extraer)(std::u32string_view), std::u32string& texto) {
    const std::u32string_view recortado = Recortar(valor);
    if (EmpiezaSinMayusculas(recortado, esquema)) {
        texto = extraer(recortado.substr(esquema.size()));
    } else {
        texto.assign(recortado);
    }
}

// What Limpiar changed.
struct Limpio {
    bool saltos = false;    // had line breaks, now spaces
    bool comillas = false;  // had double quotes, now dropped
    bool plegado = false;   // had letters Windows-1252 lacks, now folded
    bool directo = false;   // holds only characters a field takes as they are (Directo)
};

// Whether Limpiar leaves `c` as it is: a character Windows-1252 holds as itself that neither
// breaks a line, is a double quote, nor composes with the one before it.
bool Directo(char32_t c) {
    return (c < 0x80 && c != U'"' && c != U'\r' && c != U'\n') || (c >= 0xA0 && c <= 0xFF);
}

void RecortarEnSitio(std::u32string& texto) {
    const std::u32string_view recortado = Recortar(texto);
    if (recortado.size() != texto.size()) {
        texto.erase(0, static_cast<std::size_t>(recortado.data() - texto.data()));
        texto.resize(recortado.size());
    }
}

// Turns line breaks into spaces, drops double quotes, composes as ComponerCp1252 does, writes other
// scripts in Latin letters (TransliterarALatin), folds as PlegarCp1252 does and trims, in place.
// Quotes go before composing, so that a mark after one still reaches its letter.
Limpio Limpiar(std::u32string& texto) {
    Limpio limpio;
    // Most values hold only what the field keeps as it is: nothing to do but trim them.
    if (std::all_of(texto.begin(), texto.end(), Directo)) {
        RecortarEnSitio(texto);
        limpio.directo = true;
        return limpio;
    }
    // Never longer than the value: written over it, then cut to size.
    std::size_t n = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char32_t c = texto[i];
        if (c == U'\r' || c == U'\n') {
            limpio.saltos = true;
            texto[n++] = U' ';
            if (c == U'\r' && i + 1 < texto.size() && texto[i + 1] == U'\n') {
                ++i;
            }
            continue;
        }
        if (c == U'"') {
            limpio.comillas = true;
            continue;
        }
        texto[n++] = c;
    }
    texto.resize(n);
    ComponerCp1252EnSitio(texto);
    if (!std::all_of(texto.begin(), texto.end(),
                     [](char32_t c) { return CodificarCp1252(c).has_value(); })) {
        std::u32string plegado = texto;
        if (NecesitaTransliteracion(plegado)) {
            plegado = TransliterarALatin(plegado);
        }
        plegado = TransliterarLoQueFalta(PlegarCp1252(plegado));
        // A transliteration may write a double quote (Cyrillic ъ), which the card did not have.
        std::erase(plegado, U'"');
        limpio.plegado = plegado != texto;
        texto = std::move(plegado);
    }
    RecortarEnSitio(texto);
    return limpio;
}

// A TEL or EMAIL value as the field keeps it, into `texto`: never one that itself reads as a URI
// of its scheme (`mailto:mailto:a`, or `"mailto:a"` once its quotes are dropped), which an export
// would write as it is and the next import would take as a URI, giving back another value.
Limpio LimpiarContacto(const std::optional<std::u32string>& valor, std::string_view esquema,
                       std::u32string (*extraer)(std::u32string_view), std::u32string& texto) {
    if (!valor) {
        texto.clear();
        return {};
    }
    ValorContacto(*valor, esquema, extraer, texto);
    Limpio limpio = Limpiar(texto);
    while (EmpiezaSinMayusculas(texto, esquema)) {
        const std::u32string previo = texto;
        ValorContacto(previo, esquema, extraer, texto);
        const Limpio otro = Limpiar(texto);
        limpio.saltos = limpio.saltos || otro.saltos;
        limpio.comillas = limpio.comillas || otro.comillas;
        limpio.plegado = limpio.plegado || otro.plegado;
        limpio.directo = otro.directo;
    }
    return limpio;
}

}  // namespace

TarjetaImportada Mapear(const TarjetaLeida& tarjeta, std::string origen, ConNombre conNombre) {
    EspacioMapeo espacio;
    TarjetaImportada importada = Mapear(tarjeta, std::move(origen), espacio);
    if (conNombre == ConNombre::Si) {
        importada.nombre = NombreVisible(tarjeta);
    }
    return importada;
}

TarjetaImportada Mapear(const TarjetaLeida& tarjeta, std::string origen, EspacioMapeo& espacio) {
    TarjetaImportada importada;
    importada.origen = std::move(origen);
    importada.numero = tarjeta.numero;

    if (tarjeta.defecto != DefectoTarjeta::Ninguno) {
        Rechazo rechazo;
        rechazo.motivo = tarjeta.defecto == DefectoTarjeta::JuegoDeCaracteres
                             ? MotivoRechazo::JuegoDeCaracteres
                             : MotivoRechazo::MalFormada;
        rechazo.defecto = tarjeta.defecto;
        rechazo.linea = tarjeta.lineaDefecto;
        rechazo.juegoDeCaracteres = tarjeta.juegoDeCaracteres;
        importada.rechazo = std::move(rechazo);
        return importada;
    }

    std::array<std::u32string, kNumeroCampos>& valores = espacio.valores;
    for (std::u32string& valor : valores) {
        valor.clear();
    }
    Unir(valores[0], tarjeta.apellidos, U" ");
    Unir(valores[1], tarjeta.nombres, U" ");
    Unir(valores[1], tarjeta.adicionales, U" ");
    Unir(valores[2], tarjeta.calle, U", ");
    std::array<Limpio, kNumeroCampos> limpios = {
        Limpiar(valores[0]),
        Limpiar(valores[1]),
        Limpiar(valores[2]),
        LimpiarContacto(tarjeta.telefono, "tel:", NumeroTel, valores[3]),
        LimpiarContacto(tarjeta.email, "mailto:", DireccionMailto, valores[4]),
    };
    // N names a person even by a given name alone; only a card without any name is named by FN,
    // or else by its organisation.
    if (valores[0].empty() && valores[1].empty()) {
        for (const auto* otro : {&tarjeta.fn, &tarjeta.organizacion}) {
            if (!*otro) {
                continue;
            }
            espacio.otro.assign(**otro);
            if (const Limpio limpio = Limpiar(espacio.otro); !espacio.otro.empty()) {
                valores[0].swap(espacio.otro);
                limpios[0] = limpio;
                break;
            }
        }
    }

    Persona persona;
    for (std::size_t campo = 0; campo < kNumeroCampos; ++campo) {
        const std::u32string& valor = valores[campo];
        const Limpio& limpio = limpios[campo];
        for (const char32_t c : limpio.directo ? std::u32string_view() : valor) {
            if (!CaracterAdmitido(c)) {
                Rechazo rechazo;
                rechazo.motivo = MotivoRechazo::Caracter;
                rechazo.campo = campo;
                rechazo.caracter = c;
                importada.rechazo = std::move(rechazo);
                importada.avisos.clear();
                return importada;
            }
        }
        if (limpio.saltos) {
            importada.avisos.push_back({TipoAviso::SaltosDeLinea, campo});
        }
        if (limpio.comillas) {
            importada.avisos.push_back({TipoAviso::ComillasQuitadas, campo});
        }
        if (limpio.plegado) {
            importada.avisos.push_back({TipoAviso::Plegado, campo});
        }
        if (valor.size() > kAnchos[campo]) {
            importada.avisos.push_back({TipoAviso::Recortado, campo});
        }
        AsignarCampo(persona, campo, valor);
    }
    if (std::all_of(valores.begin(), valores.end(),
                    [](const std::u32string& valor) { return valor.empty(); })) {
        importada.avisos.push_back({TipoAviso::SinDatos, 0});
    }
    importada.persona = persona;
    return importada;
}

void Unir(std::u32string& unido, std::u32string_view valor, std::u32string_view separador) {
    const std::u32string_view recortado = Recortar(valor);
    if (recortado.empty()) {
        return;
    }
    if (!unido.empty()) {
        unido += separador;
    }
    unido += recortado;
}

void Unir(std::u32string& unido, const std::vector<std::u32string>& valores,
          std::u32string_view separador) {
    for (const auto& valor : valores) {
        Unir(unido, valor, separador);
    }
}

std::u32string Unir(const std::vector<std::u32string>& valores, std::u32string_view separador) {
    std::u32string unido;
    Unir(unido, valores, separador);
    return unido;
}

}  // namespace tulmira
