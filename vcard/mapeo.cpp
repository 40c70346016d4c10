// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/mapeo.h"

#include <algorithm>
#include <array>

#include "store/cp1252.h"
#include "vcard/texto_mostrable.h"

namespace tulmira {

namespace {

constexpr std::size_t kLargoNombre = 40;

struct Composicion {
    char32_t base;
    char32_t marca;
    char32_t compuesto;
};

// Every Windows-1252 character with a canonical decomposition: a Latin letter and one mark.
constexpr std::array<Composicion, 58> kComposiciones = {{
    {U'A', 0x300, 0xC0},  {U'A', 0x301, 0xC1},  {U'A', 0x302, 0xC2},  {U'A', 0x303, 0xC3},
    {U'A', 0x308, 0xC4},  {U'A', 0x30A, 0xC5},  {U'C', 0x327, 0xC7},  {U'E', 0x300, 0xC8},
    {U'E', 0x301, 0xC9},  {U'E', 0x302, 0xCA},  {U'E', 0x308, 0xCB},  {U'I', 0x300, 0xCC},
    {U'I', 0x301, 0xCD},  {U'I', 0x302, 0xCE},  {U'I', 0x308, 0xCF},  {U'N', 0x303, 0xD1},
    {U'O', 0x300, 0xD2},  {U'O', 0x301, 0xD3},  {U'O', 0x302, 0xD4},  {U'O', 0x303, 0xD5},
    {U'O', 0x308, 0xD6},  {U'U', 0x300, 0xD9},  {U'U', 0x301, 0xDA},  {U'U', 0x302, 0xDB},
    {U'U', 0x308, 0xDC},  {U'Y', 0x301, 0xDD},  {U'a', 0x300, 0xE0},  {U'a', 0x301, 0xE1},
    {U'a', 0x302, 0xE2},  {U'a', 0x303, 0xE3},  {U'a', 0x308, 0xE4},  {U'a', 0x30A, 0xE5},
    {U'c', 0x327, 0xE7},  {U'e', 0x300, 0xE8},  {U'e', 0x301, 0xE9},  {U'e', 0x302, 0xEA},
    {U'e', 0x308, 0xEB},  {U'i', 0x300, 0xEC},  {U'i', 0x301, 0xED},  {U'i', 0x302, 0xEE},
    {U'i', 0x308, 0xEF},  {U'n', 0x303, 0xF1},  {U'o', 0x300, 0xF2},  {U'o', 0x301, 0xF3},
    {U'o', 0x302, 0xF4},  {U'o', 0x303, 0xF5},  {U'o', 0x308, 0xF6},  {U'u', 0x300, 0xF9},
    {U'u', 0x301, 0xFA},  {U'u', 0x302, 0xFB},  {U'u', 0x308, 0xFC},  {U'y', 0x301, 0xFD},
    {U'y', 0x308, 0xFF},  {U'S', 0x30C, 0x160}, {U's', 0x30C, 0x161}, {U'Y', 0x308, 0x178},
    {U'Z', 0x30C, 0x17D}, {U'z', 0x30C, 0x17E},
}};

// Characters that NFC replaces by a Windows-1252 one on their own.
char32_t Singular(char32_t c) {
    switch (c) {
        case 0x37E:
            return U';';
        case 0x387:
            return 0xB7;
        case 0x1FEF:
            return U'`';
        case 0x1FFD:
            return 0xB4;
        case 0x212A:
            return U'K';
        case 0x212B:
            return 0xC5;
        default:
            return c;
    }
}

// Appends the values, trimmed, empty ones left out, with the separator between them.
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
    if (nombre.empty() && tarjeta.email) {
        nombre = Recortar(*tarjeta.email);
    }
    if (nombre.empty() && tarjeta.telefono) {
        nombre = Recortar(*tarjeta.telefono);
    }
    return TextoMostrable(nombre, kLargoNombre);
}

struct Limpio {
    std::u32string texto;
    bool saltos = false;    // had line breaks, now spaces
    bool comillas = false;  // had double quotes, now dropped
};

// Composes as NFC does, turns line breaks into spaces, drops double quotes and trims. The
// composition covers what Windows-1252 holds: a sequence it leaves that the code page lacks
// would be refused either way, since no character of the code page carries two marks.
Limpio Limpiar(std::u32string_view valor) {
    Limpio limpio;
    // Never longer than the value: written in place, then cut to size.
    std::u32string& texto = limpio.texto;
    texto.resize(valor.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < valor.size(); ++i) {
        const char32_t c = Singular(valor[i]);
        if (c == U'\r' || c == U'\n') {
            limpio.saltos = true;
            texto[n++] = U' ';
            if (c == U'\r' && i + 1 < valor.size() && valor[i + 1] == U'\n') {
                ++i;
            }
            continue;
        }
        if (c == U'"') {
            limpio.comillas = true;
            continue;
        }
        if (n > 0 && c >= 0x300 && c <= 0x327) {
            const char32_t base = texto[n - 1];
            const auto* composicion =
                std::find_if(kComposiciones.begin(), kComposiciones.end(),
                             [&](const Composicion& k) { return k.base == base && k.marca == c; });
            if (composicion != kComposiciones.end()) {
                texto[n - 1] = composicion->compuesto;
                continue;
            }
        }
        texto[n++] = c;
    }
    texto.resize(n);
    const std::u32string_view recortado = Recortar(texto);
    if (recortado.size() != texto.size()) {
        texto = std::u32string(recortado);
    }
    return limpio;
}

}  // namespace

TarjetaImportada Mapear(const TarjetaLeida& tarjeta, std::string origen) {
    TarjetaImportada importada;
    importada.origen = std::move(origen);
    importada.numero = tarjeta.numero;
    importada.nombre = NombreVisible(tarjeta);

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
        Limpiar(Unir(tarjeta.apellidos, U" ")), Limpiar(nombres),
        Limpiar(Unir(tarjeta.calle, U", ")),    Limpiar(tarjeta.telefono.value_or(U"")),
        Limpiar(tarjeta.email.value_or(U"")),
    };
    if (valores[0].texto.empty() && tarjeta.fn) {
        Limpio fn = Limpiar(*tarjeta.fn);
        if (fn.texto != valores[1].texto) {
            valores[0] = std::move(fn);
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
        if (valor.texto.size() > kAnchos[campo]) {
            importada.avisos.push_back({TipoAviso::Recortado, campo});
        }
        AsignarCampo(persona, campo, valor.texto);
    }
    importada.persona = persona;
    return importada;
}

}  // namespace tulmira
