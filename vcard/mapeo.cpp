// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/mapeo.h"

#include <array>
#include <utility>

#include "store/composicion.h"
#include "store/cp1252.h"
#include "vcard/texto_mostrable.h"

namespace tulmira {

namespace {

constexpr std::size_t kLargoNombre = 40;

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
    if (nombre.empty() && tarjeta.email) {
        nombre = Recortar(*tarjeta.email);
    }
    if (nombre.empty() && tarjeta.telefono) {
        nombre = Recortar(*tarjeta.telefono);
    }
    return TextoMostrable(nombre, kLargoNombre);
}

namespace {

struct Limpio {
    std::u32string texto;
    bool saltos = false;    // had line breaks, now spaces
    bool comillas = false;  // had double quotes, now dropped
};

// Turns line breaks into spaces, drops double quotes, composes as ComponerCp1252 does and trims.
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
    const std::u32string_view recortado = Recortar(texto);
    if (recortado.size() != texto.size()) {
        texto.erase(0, static_cast<std::size_t>(recortado.data() - texto.data()));
        texto.resize(recortado.size());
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
