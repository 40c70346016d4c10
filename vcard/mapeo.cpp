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

// TEL and EMAIL are text in 3.0 and may be URIs in 4.0; some 3.0 writers send URIs too.
std::u32string ValorContacto(const std::optional<std::u32string>& valor, std::string_view esquema,
                             std::u32string (*extraer)(std::u32string_view)) {
    if (!valor) {
        return {};
    }
    const std::u32string_view texto = Recortar(*valor);
    return EmpiezaSinMayusculas(texto, esquema) ? extraer(texto.substr(esquema.size()))
                                                : std::u32string(texto);
}

struct Limpio {
    std::u32string texto;
    bool saltos = false;    // had line breaks, now spaces
    bool comillas = false;  // had double quotes, now dropped
    bool plegado = false;   // had letters Windows-1252 lacks, now folded
};

// Turns line breaks into spaces, drops double quotes, composes as ComponerCp1252 does, writes other
// scripts in Latin letters (TransliterarALatin), folds as PlegarCp1252 does and trims.
// Quotes go before composing, so that a mark after one still reaches its letter.
Limpio Limpiar(std::u32string valor) {
    Limpio limpio;
    // Never longer than the value: written over it, then cut to size.
    std::u32string& texto = limpio.texto;
    texto = std::move(valor);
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
    const std::u32string_view recortado = Recortar(texto);
    if (recortado.size() != texto.size()) {
        texto.erase(0, static_cast<std::size_t>(recortado.data() - texto.data()));
        texto.resize(recortado.size());
    }
    return limpio;
}

// A TEL or EMAIL value as the field keeps it: never one that itself reads as a URI of its scheme
// (`mailto:mailto:a`, or `"mailto:a"` once its quotes are dropped), which an export would write
// as it is and the next import would take as a URI, giving back another value.
Limpio LimpiarContacto(const std::optional<std::u32string>& valor, std::string_view esquema,
                       std::u32string (*extraer)(std::u32string_view)) {
    Limpio limpio = Limpiar(ValorContacto(valor, esquema, extraer));
    while (EmpiezaSinMayusculas(limpio.texto, esquema)) {
        const Limpio previo = limpio;
        limpio = Limpiar(ValorContacto(previo.texto, esquema, extraer));
        limpio.saltos = limpio.saltos || previo.saltos;
        limpio.comillas = limpio.comillas || previo.comillas;
        limpio.plegado = limpio.plegado || previo.plegado;
    }
    return limpio;
}

}  // namespace

TarjetaImportada Mapear(const TarjetaLeida& tarjeta, std::string origen, ConNombre conNombre) {
    TarjetaImportada importada;
    importada.origen = std::move(origen);
    importada.numero = tarjeta.numero;
    if (conNombre == ConNombre::Si) {
        importada.nombre = NombreVisible(tarjeta);
    }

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

    std::u32string nombres = Unir(tarjeta.nombres, U" ");
    Unir(nombres, tarjeta.adicionales, U" ");
    std::array<Limpio, kNumeroCampos> valores = {
        Limpiar(Unir(tarjeta.apellidos, U" ")),
        Limpiar(std::move(nombres)),
        Limpiar(Unir(tarjeta.calle, U", ")),
        LimpiarContacto(tarjeta.telefono, "tel:", NumeroTel),
        LimpiarContacto(tarjeta.email, "mailto:", DireccionMailto),
    };
    // N names a person even by a given name alone; only a card without any name is named by FN,
    // or else by its organisation.
    if (valores[0].texto.empty() && valores[1].texto.empty()) {
        for (const auto* otro : {&tarjeta.fn, &tarjeta.organizacion}) {
            if (!*otro) {
                continue;
            }
            if (Limpio limpio = Limpiar(**otro); !limpio.texto.empty()) {
                valores[0] = std::move(limpio);
                break;
            }
        }
    }

    Persona persona;
    for (std::size_t campo = 0; campo < kNumeroCampos; ++campo) {
        const Limpio& valor = valores[campo];
        for (const char32_t c : valor.texto) {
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
        if (valor.saltos) {
            importada.avisos.push_back({TipoAviso::SaltosDeLinea, campo});
        }
        if (valor.comillas) {
            importada.avisos.push_back({TipoAviso::ComillasQuitadas, campo});
        }
        if (valor.plegado) {
            importada.avisos.push_back({TipoAviso::Plegado, campo});
        }
        if (valor.texto.size() > kAnchos[campo]) {
            importada.avisos.push_back({TipoAviso::Recortado, campo});
        }
        AsignarCampo(persona, campo, valor.texto);
    }
    if (std::all_of(valores.begin(), valores.end(),
                    [](const Limpio& valor) { return valor.texto.empty(); })) {
        importada.avisos.push_back({TipoAviso::SinDatos, 0});
    }
    importada.persona = persona;
    return importada;
}

void Unir(std::u32string& unido, const std::vector<std::u32string>& valores,
          std::u32string_view separador) {
    for (const auto& valor : valores) {
        const std::u32string_view recortado = Recortar(valor);
        if (recortado.empty()) {
            continue;
        }
        if (!unido.empty()) {
            unido += separador;
        }
        unido += recortado;
    }
}

std::u32string Unir(const std::vector<std::u32string>& valores, std::u32string_view separador) {
    std::u32string unido;
    Unir(unido, valores, separador);
    return unido;
}

}  // namespace tulmira
