// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/edicion_tarjeta.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "vcard/ascii.h"
#include "vcard/escritor.h"
#include "vcard/mapeo.h"
#include "vcard/utf8.h"
#include "vcard/valores.h"

namespace tulmira {

namespace {

// Byte offsets of the physical lines, numbered from 1 as the reader numbers them.
class Renglones {
public:
    explicit Renglones(std::string_view texto) : m_texto(texto), m_inicios{0, 0} {
        for (std::size_t i = 0; i < texto.size(); ++i) {
            if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') {
                ++i;
            }
            if (texto[i] == '\r' || texto[i] == '\n') {
                m_inicios.push_back(i + 1);
            }
        }
    }

    std::size_t Inicio(long linea) const {
        const auto n = static_cast<std::size_t>(linea);
        return n < m_inicios.size() ? m_inicios[n] : m_texto.size();
    }

    std::string_view Tramo(TramoLineas tramo) const {
        const std::size_t inicio = Inicio(tramo.inicio);
        return m_texto.substr(inicio, Inicio(tramo.fin) - inicio);
    }

    // How line `linea` ends; CR LF when it does not.
    std::string_view FinDe(long linea) const {
        const std::string_view renglon = Tramo({linea, linea + 1});
        const std::size_t fin = renglon.find_first_of("\r\n");
        return fin == std::string_view::npos ? std::string_view("\r\n") : renglon.substr(fin);
    }

private:
    std::string_view m_texto;
    std::vector<std::size_t> m_inicios;
};

// One property's content line, as written: its group and name, and its parameters.
struct Propiedad {
    std::string nombre;  // with its group, as written
    std::vector<std::string> parametros;
};

bool EsFinDeLinea(char c) {
    return c == '\r' || c == '\n';
}

// Skips the line end at `i` and, when folded, the white space that continues the line.
std::size_t SaltarPliegue(std::string_view tramo, std::size_t i, bool version21) {
    if (tramo[i] == '\r' && i + 1 < tramo.size() && tramo[i + 1] == '\n') {
        ++i;
    }
    ++i;
    if (!version21 && i < tramo.size() && (tramo[i] == ' ' || tramo[i] == '\t')) {
        ++i;
    }
    return i;
}

bool Mismo(std::string_view parametro, std::string_view nombre) {
    return IgualesSinMayusculas(SinBlancos(parametro), nombre);
}

// The header of the property at `tramo`, up to the ':' that ends it outside quotes.
Propiedad Partir(std::string_view tramo, bool version21) {
    Propiedad propiedad;
    std::string cabecera;
    std::size_t i = 0;
    bool comillas = false;
    while (i < tramo.size()) {
        const char c = tramo[i];
        if (EsFinDeLinea(c)) {
            i = SaltarPliegue(tramo, i, version21);
            continue;
        }
        ++i;
        if (c == '"') {
            comillas = !comillas;
        } else if (c == ':' && !comillas) {
            break;
        }
        cabecera += c;
    }
    std::size_t desde = 0;
    comillas = false;
    for (std::size_t j = 0; j <= cabecera.size(); ++j) {
        if (j < cabecera.size() && cabecera[j] == '"') {
            comillas = !comillas;
        }
        if (j == cabecera.size() || (cabecera[j] == ';' && !comillas)) {
            std::string parte = cabecera.substr(desde, j - desde);
            if (desde == 0) {
                propiedad.nombre = std::move(parte);
            } else {
                propiedad.parametros.push_back(std::move(parte));
            }
            desde = j + 1;
        }
    }
    return propiedad;
}

// Parameters that describe the old value's bytes, which the new value does not have.
bool DeCodificacion(std::string_view parametro) {
    const std::size_t igual = parametro.find('=');
    if (igual != std::string_view::npos) {
        const std::string_view nombre = parametro.substr(0, igual);
        return Mismo(nombre, "ENCODING") || Mismo(nombre, "CHARSET");
    }
    return Mismo(parametro, "QUOTED-PRINTABLE") || Mismo(parametro, "8BIT") ||
           Mismo(parametro, "7BIT");
}

bool EsAscii(std::string_view texto) {
    return std::all_of(texto.begin(), texto.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One content line, as the card's other lines end; 2.1 folding would keep its white space in
// the value, so a 2.1 line is not folded.
std::string Linea(const std::string& nombre, const std::vector<std::string>& parametros,
                  const std::string& valor, bool version21, std::string_view fin) {
    std::string linea = nombre;
    for (const std::string& parametro : parametros) {
        if (!DeCodificacion(parametro)) {
            linea.append(";").append(parametro);
        }
    }
    if (version21 && !EsAscii(valor)) {
        linea += ";CHARSET=UTF-8";
    }
    linea.append(":").append(valor);
    std::string salida;
    if (version21) {
        salida.append(linea).append(fin);
    } else {
        AnadirLinea(salida, linea, fin);
    }
    return salida;
}

using Componentes = std::vector<std::vector<std::u32string>>;

std::string Estructurado(const Componentes& componentes) {
    std::string valor;
    for (std::size_t i = 0; i < componentes.size(); ++i) {
        if (i > 0) {
            valor += ';';
        }
        for (std::size_t j = 0; j < componentes[i].size(); ++j) {
            if (j > 0) {
                valor += ',';
            }
            valor += ValorTexto(componentes[i][j]);
        }
    }
    return valor;
}

std::vector<std::u32string> Unico(std::u32string_view texto) {
    if (texto.empty()) {
        return {};
    }
    return {std::u32string(texto)};
}

bool Vacios(const Componentes& componentes) {
    return std::all_of(componentes.begin(), componentes.end(),
                       [](const std::vector<std::u32string>& valores) { return valores.empty(); });
}

// The URI scheme `valor` starts with, when it is `esquema`, as written.
std::string Esquema(std::u32string_view valor, std::string_view esquema) {
    return EmpiezaSinMayusculas(valor, esquema) ? Utf8(valor.substr(0, esquema.size()))
                                                : std::string();
}

struct Reemplazo {
    TramoLineas tramo;  // empty (inicio == fin) for an insertion before that line
    std::string texto;
};

class Edicion {
public:
    Edicion(std::string_view texto, const TarjetaLeida& tarjeta)
        : m_texto(texto),
          m_renglones(texto),
          m_tarjeta(tarjeta),
          m_fin(m_renglones.FinDe(tarjeta.lineas.tarjeta.inicio)) {}

    Propiedad Leer(TramoLineas tramo) const {
        return Partir(m_renglones.Tramo(tramo), m_tarjeta.version21);
    }

    // Puts `valor` in the property at `tramo`, or adds it as `nombre` when the card has none;
    // an empty `valor` removes it.
    void Poner(TramoLineas tramo, std::string_view nombre,
               const std::optional<std::string>& valor) {
        if (!tramo.Hay()) {
            if (valor) {
                Anadir(tramo, std::string(nombre), {}, *valor);
            }
            return;
        }
        if (!valor) {
            m_reemplazos.push_back({tramo, {}});
            return;
        }
        const Propiedad propiedad = Leer(tramo);
        Anadir(tramo, propiedad.nombre, propiedad.parametros, *valor);
    }

    std::string Resultado() {
        std::stable_sort(
            m_reemplazos.begin(), m_reemplazos.end(),
            [](const Reemplazo& a, const Reemplazo& b) { return a.tramo.inicio < b.tramo.inicio; });
        std::string salida;
        std::size_t hecho = 0;
        for (const Reemplazo& reemplazo : m_reemplazos) {
            const std::size_t inicio = m_renglones.Inicio(reemplazo.tramo.inicio);
            salida.append(m_texto.substr(hecho, inicio - hecho)).append(reemplazo.texto);
            hecho = m_renglones.Inicio(reemplazo.tramo.fin);
        }
        return salida.append(m_texto.substr(hecho));
    }

private:
    void Anadir(TramoLineas tramo, const std::string& nombre,
                const std::vector<std::string>& parametros, const std::string& valor) {
        if (!tramo.Hay()) {
            tramo = {m_tarjeta.lineas.lineaEnd, m_tarjeta.lineas.lineaEnd};
        }
        m_reemplazos.push_back(
            {tramo, Linea(nombre, parametros, valor, m_tarjeta.version21, m_fin)});
    }

    std::string_view m_texto;
    Renglones m_renglones;
    const TarjetaLeida& m_tarjeta;
    std::string m_fin;
    std::vector<Reemplazo> m_reemplazos;
};

std::u32string Recortado(const Persona& p, std::size_t campo) {
    return std::u32string(Recortar(TextoCampo(p, campo)));
}

// TEL and EMAIL: the new value in the old one's URI form, if it had one. The number keeps its
// spaces, as khard writes a tel: URI: with hyphens it would read back as another value, and a
// first sync would then take the card for a contact of its own.
std::optional<std::string> Contacto(const std::optional<std::u32string>& antes,
                                    const std::u32string& valor, std::string_view esquema) {
    if (valor.empty()) {
        return std::nullopt;
    }
    const std::string prefijo = antes ? Esquema(*antes, esquema) : std::string();
    return prefijo + ValorTexto(valor);
}

}  // namespace

std::string EditarTarjeta(std::string_view texto, const TarjetaLeida& tarjeta, const Persona& p,
                          CamposCambiados campos) {
    Edicion edicion(texto, tarjeta);
    const LineasTarjeta& lineas = tarjeta.lineas;

    if (campos[0] || campos[1]) {
        Componentes n = DividirEstructurado(tarjeta.textoN, 5).componentes;
        n.resize(5);
        // A card whose N names no one took its surname from FN or ORG: N now says it, as the
        // card wrote it, never as the field cut or folded it.
        if (n[0].empty() && n[1].empty() && n[2].empty() && !campos[0]) {
            const std::optional<std::u32string>& fuente =
                tarjeta.fn && !Recortar(*tarjeta.fn).empty() ? tarjeta.fn : tarjeta.organizacion;
            n[0] = Unico(fuente ? Recortar(*fuente) : std::u32string_view());
        }
        if (campos[0]) {
            n[0] = Unico(Recortado(p, 0));
        }
        if (campos[1]) {
            n[1] = Unico(Recortado(p, 1));
            n[2].clear();
        }
        edicion.Poner(lineas.n, "N", Estructurado(n));
        // FN from N as it now is, so that a surname cut in its field is not cut in FN.
        std::u32string nombre = Unir(n[1], U" ");
        Unir(nombre, n[2], U" ");
        const std::u32string apellido = Unir(n[0], U" ");
        edicion.Poner(
            lineas.fn, "FN",
            ValorTexto(nombre + (nombre.empty() || apellido.empty() ? U"" : U" ") + apellido));
    }
    if (campos[2]) {
        Componentes adr = DividirEstructurado(tarjeta.textoAdr, 7).componentes;
        adr.resize(7);
        adr[2] = Unico(Recortado(p, 2));
        edicion.Poner(lineas.adr, "ADR",
                      Vacios(adr) ? std::nullopt : std::optional(Estructurado(adr)));
    }
    if (campos[3]) {
        edicion.Poner(lineas.tel, "TEL", Contacto(tarjeta.telefono, Recortado(p, 3), "tel:"));
    }
    if (campos[4]) {
        edicion.Poner(lineas.email, "EMAIL", Contacto(tarjeta.email, Recortado(p, 4), "mailto:"));
    }
    return edicion.Resultado();
}

std::string QuitarTarjeta(std::string_view texto, const TarjetaLeida& tarjeta) {
    const Renglones renglones(texto);
    const std::size_t inicio = renglones.Inicio(tarjeta.lineas.tarjeta.inicio);
    const std::size_t fin = renglones.Inicio(tarjeta.lineas.tarjeta.fin);
    return std::string(texto.substr(0, inicio)).append(texto.substr(fin));
}

}  // namespace tulmira
