// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/lector.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string_view>
#include <utility>

#include "vcard/ascii.h"
#include "vcard/utf8.h"
#include "vcard/valores.h"

namespace tulmira {

namespace {

constexpr unsigned kSinCandidato = UINT_MAX;
// BEGIN, END, VERSION and AGENT values are only compared with short words.
constexpr std::size_t kLimiteControl = 64;
constexpr std::size_t kLimiteJuego = 40;

std::string Imprimible(std::string_view texto) {
    std::string imprimible;
    for (const char c : texto.substr(0, kLimiteJuego)) {
        imprimible += c > ' ' && c < 0x7F ? c : '?';
    }
    return imprimible;
}

bool EnBlanco(std::u32string_view texto) {
    return texto.find_first_not_of(U' ') == std::u32string_view::npos;
}

// The properties the reader tells apart; every other one is skipped.
enum class Propiedad { Otra, Begin, End, Version, Agent, N, Fn, Org, Adr, Tel, Email, Prodid, Uid };

Propiedad Clasificar(std::string_view nombre) {
    // Every line is classified: the size rules out most names at once, and the names here are in
    // upper case already.
    const auto es = [&](std::string_view texto) {
        return std::equal(nombre.begin(), nombre.end(), texto.begin(),
                          [](char c, char mayuscula) { return Mayuscula(c) == mayuscula; });
    };
    switch (nombre.size()) {
        case 1:
            return es("N") ? Propiedad::N : Propiedad::Otra;
        case 2:
            return es("FN") ? Propiedad::Fn : Propiedad::Otra;
        case 3:
            return es("TEL")   ? Propiedad::Tel
                   : es("ADR") ? Propiedad::Adr
                   : es("END") ? Propiedad::End
                   : es("UID") ? Propiedad::Uid
                   : es("ORG") ? Propiedad::Org
                               : Propiedad::Otra;
        case 5:
            return es("EMAIL")   ? Propiedad::Email
                   : es("BEGIN") ? Propiedad::Begin
                   : es("AGENT") ? Propiedad::Agent
                                 : Propiedad::Otra;
        case 6:
            return es("PRODID") ? Propiedad::Prodid : Propiedad::Otra;
        case 7:
            return es("VERSION") ? Propiedad::Version : Propiedad::Otra;
        default:
            return Propiedad::Otra;
    }
}

void Anotar(TarjetaLeida& tarjeta, DefectoTarjeta defecto, long linea) {
    if (tarjeta.defecto == DefectoTarjeta::Ninguno) {
        tarjeta.defecto = defecto;
        tarjeta.lineaDefecto = linea;
    }
}

// `destino` engaged, its room kept when it had some.
std::u32string& Asignar(std::optional<std::u32string>& destino) {
    if (!destino) {
        destino.emplace();
    }
    return *destino;
}

// What the card read so far keeps: the preference ranks of its TEL, EMAIL and ADR, and which
// of the properties kept from the first of their kind it has seen. The card's own fields may
// still hold the previous card's values, whose room is used again.
struct Vistos {
    unsigned telefono = kSinCandidato;
    unsigned email = kSinCandidato;
    unsigned direccion = kSinCandidato;
    bool fn = false;
    bool organizacion = false;
    bool uid = false;
};

// The value just read into `espacio.valor`.
void Guardar(TarjetaLeida& tarjeta, Vistos& vistos, Propiedad propiedad,
             const CabeceraLinea& cabecera, TramoLineas lineas, bool version21, bool utf16,
             LectorVcard::Conservar conservar, LectorVcard::Espacio& espacio) {
    const bool todo = conservar == LectorVcard::Conservar::Todo;
    const std::string* bytes = &espacio.valor;
    if (cabecera.quotedPrintable) {
        espacio.decodificado = DecodificarQuotedPrintable(espacio.valor);
        bytes = &espacio.decodificado;
    }
    const Juego juego = utf16 && !cabecera.quotedPrintable ? Juego::Utf8
                        : cabecera.juego                   ? JuegoDe(*cabecera.juego)
                        : version21                        ? Juego::Utf8OCp1252
                                                           : Juego::Utf8;
    if (juego == Juego::Desconocido) {
        if (tarjeta.defecto == DefectoTarjeta::Ninguno) {
            tarjeta.juegoDeCaracteres = Imprimible(*cabecera.juego);
        }
        Anotar(tarjeta, DefectoTarjeta::JuegoDeCaracteres, cabecera.linea);
        return;
    }
    if (!todo && (propiedad == Propiedad::Prodid || propiedad == Propiedad::Uid)) {
        // Only Utf8 refuses bytes: the others read any.
        if (juego == Juego::Utf8 && !EsUtf8(*bytes)) {
            Anotar(tarjeta, DefectoTarjeta::Utf8NoValido, cabecera.linea);
        }
        return;
    }
    std::u32string& texto = espacio.texto;
    if (!DecodificarJuego(*bytes, juego, texto)) {
        Anotar(tarjeta, DefectoTarjeta::Utf8NoValido, cabecera.linea);
        return;
    }

    if (propiedad == Propiedad::Prodid) {
        if (tarjeta.prodid.empty()) {
            TextoSinEscapes(texto, tarjeta.prodid);
        }
    } else if (propiedad == Propiedad::Uid) {
        if (!vistos.uid) {
            vistos.uid = true;
            TextoSinEscapes(texto, Asignar(tarjeta.uid));
        }
    } else if (propiedad == Propiedad::Fn) {
        if (!vistos.fn || EnBlanco(*tarjeta.fn)) {
            vistos.fn = true;
            TextoSinEscapes(texto, Asignar(tarjeta.fn));
            tarjeta.lineas.fn = lineas;
        }
    } else if (propiedad == Propiedad::Org) {
        if (!vistos.organizacion || EnBlanco(*tarjeta.organizacion)) {
            vistos.organizacion = true;
            // ORG's first component as written: a comma in it is text, not a separator of values.
            DividirEstructurado(texto, espacio.org);
            std::u32string& unido = Asignar(tarjeta.organizacion);
            unido.clear();
            for (const std::u32string& valor : espacio.org[0]) {
                if (!unido.empty()) {
                    unido += U',';
                }
                unido += valor;
            }
        }
    } else if (propiedad == Propiedad::N) {
        if (!tarjeta.tieneN) {
            DividirEstructurado(texto, espacio.n);
            tarjeta.tieneN = true;
            tarjeta.lineas.n = lineas;
            if (todo) {
                tarjeta.textoN = texto;
            }
            tarjeta.apellidos.swap(espacio.n[0]);
            tarjeta.nombres.swap(espacio.n[1]);
            tarjeta.adicionales.swap(espacio.n[2]);
        }
    } else if (propiedad == Propiedad::Adr) {
        if (DividirEstructurado(texto, espacio.adr) && cabecera.rango < vistos.direccion) {
            tarjeta.calle.swap(espacio.adr[2]);
            vistos.direccion = cabecera.rango;
            tarjeta.lineas.adr = lineas;
            if (todo) {
                tarjeta.textoAdr = texto;
            }
        }
    } else {
        std::u32string& valor = espacio.sinEscapes;
        TextoSinEscapes(texto, valor);
        const bool telefono = propiedad == Propiedad::Tel;
        unsigned& rango = telefono ? vistos.telefono : vistos.email;
        if (!EnBlanco(valor) && cabecera.rango < rango) {
            Asignar(telefono ? tarjeta.telefono : tarjeta.email).swap(valor);
            (telefono ? tarjeta.lineas.tel : tarjeta.lineas.email) = lineas;
            rango = cabecera.rango;
        }
    }
}

}  // namespace

LectorVcard::LectorVcard(std::istream& entrada, std::string archivo, Conservar conservar)
    : m_lineas(entrada, std::move(archivo)), m_conservar(conservar) {}

bool LectorVcard::BuscarInicio() {
    const ModoLinea fuera;
    for (;;) {
        const CabeceraLinea cabecera = m_lineas.LeerCabecera(fuera);
        if (cabecera.tipo == TipoLinea::Fin) {
            return false;
        }
        if (cabecera.tipo != TipoLinea::Propiedad) {
            continue;
        }
        if (Clasificar(cabecera.nombre) != Propiedad::Begin) {
            m_lineas.SaltarValor(fuera, cabecera.quotedPrintable);
            continue;
        }
        if (m_lineas.LeerValor(fuera, cabecera.quotedPrintable, m_espacio.valor, kLimiteControl) &&
            IgualesSinMayusculas(SinBlancos(m_espacio.valor), "VCARD")) {
            m_lineaInicio = cabecera.linea;
            return true;
        }
    }
}

std::optional<TarjetaLeida> LectorVcard::Siguiente() {
    TarjetaLeida tarjeta;
    if (!Siguiente(tarjeta)) {
        return std::nullopt;
    }
    return tarjeta;
}

bool LectorVcard::Siguiente(TarjetaLeida& tarjeta) {
    if (!m_pendiente && !BuscarInicio()) {
        return false;
    }
    m_pendiente = false;
    tarjeta.numero = ++m_tarjetas;
    tarjeta.defecto = DefectoTarjeta::Ninguno;
    tarjeta.lineaDefecto = 0;
    tarjeta.juegoDeCaracteres.clear();
    tarjeta.prodid.clear();
    tarjeta.tieneN = false;
    tarjeta.textoN.clear();
    tarjeta.textoAdr.clear();
    tarjeta.version21 = false;
    tarjeta.lineas = {};
    LeerTarjeta(tarjeta);
    return true;
}

long LectorVcard::Fin(long inicio) const {
    // A last line with no line end still counts whole.
    return std::max(m_lineas.Linea(), inicio + 1);
}

MotivoSinTarjetas LectorVcard::Motivo() const {
    if (m_lineas.ConNulos()) {
        return MotivoSinTarjetas::BytesNulos;
    }
    return m_lineas.Vacia() ? MotivoSinTarjetas::Vacia : MotivoSinTarjetas::SinBegin;
}

void LectorVcard::LeerTarjeta(TarjetaLeida& tarjeta) {
    const long inicio = m_lineaInicio;
    Vistos vistos;
    ModoLinea modo{.enTarjeta = true};
    bool versionVista = false;
    bool trasAgente = false;
    std::size_t anidadas = 0;

    for (;;) {
        const CabeceraLinea cabecera = m_lineas.LeerCabecera(modo);
        const long linea = cabecera.linea;
        if (cabecera.tipo == TipoLinea::Fin) {
            Anotar(tarjeta, DefectoTarjeta::SinFin, inicio);
            break;
        }
        if (cabecera.tipo == TipoLinea::Vacia) {
            continue;
        }
        const bool agente = trasAgente;
        trasAgente = false;
        if (cabecera.tipo == TipoLinea::Rota) {
            Anotar(tarjeta, cabecera.defecto, linea);
            modo.trasBase64 = false;
            continue;
        }
        const Propiedad propiedad = Clasificar(cabecera.nombre);
        const bool quotedPrintable = cabecera.quotedPrintable;

        if (propiedad == Propiedad::Begin || propiedad == Propiedad::End) {
            modo.trasBase64 = false;
            if (!m_lineas.LeerValor(modo, quotedPrintable, m_espacio.valor, kLimiteControl) ||
                !IgualesSinMayusculas(SinBlancos(m_espacio.valor), "VCARD")) {
                continue;
            }
            if (propiedad == Propiedad::End) {
                if (anidadas == 0) {
                    tarjeta.lineas.lineaEnd = linea;
                    tarjeta.lineas.tarjeta = {inicio, Fin(linea)};
                    break;
                }
                --anidadas;
            } else if (agente) {
                ++anidadas;
            } else {
                Anotar(tarjeta, DefectoTarjeta::SinFin, inicio);
                m_pendiente = true;
                m_lineaInicio = linea;
                break;
            }
            continue;
        }
        modo.trasBase64 = cabecera.base64;
        if (cabecera.base64) {
            m_lineas.SaltarValor(modo, quotedPrintable);
            continue;
        }
        if (propiedad == Propiedad::Agent) {
            // 2.1 puts the agent's card on the lines after an empty AGENT value.
            if (m_lineas.LeerValor(modo, quotedPrintable, m_espacio.valor, kLimiteControl)) {
                if (SinBlancos(m_espacio.valor).empty()) {
                    trasAgente = true;
                } else if (IgualesSinMayusculas(SinBlancos(m_espacio.valor), "BEGIN:VCARD")) {
                    ++anidadas;
                }
            }
            continue;
        }
        if (anidadas > 0 || propiedad == Propiedad::Otra) {
            m_lineas.SaltarValor(modo, quotedPrintable);
            continue;
        }
        if (propiedad == Propiedad::Version) {
            const bool cabe =
                m_lineas.LeerValor(modo, quotedPrintable, m_espacio.valor, kLimiteControl);
            if (!versionVista) {
                versionVista = true;
                const std::string_view version = SinBlancos(m_espacio.valor);
                if (cabe && version == "2.1") {
                    modo.version21 = true;
                    tarjeta.version21 = true;
                } else if (!cabe || (version != "3.0" && version != "4.0")) {
                    Anotar(tarjeta, DefectoTarjeta::VersionDesconocida, linea);
                }
            }
            continue;
        }
        if (!m_lineas.LeerValor(modo, quotedPrintable, m_espacio.valor, kLimiteVcard)) {
            Anotar(tarjeta, DefectoTarjeta::LineaDemasiadoLarga, linea);
            continue;
        }
        Guardar(tarjeta, vistos, propiedad, cabecera, {linea, Fin(linea)}, modo.version21,
                m_lineas.Utf16(), m_conservar, m_espacio);
    }
    // What this card did not give, the previous one's values among it, is gone.
    if (!tarjeta.tieneN) {
        tarjeta.apellidos.clear();
        tarjeta.nombres.clear();
        tarjeta.adicionales.clear();
    }
    if (vistos.direccion == kSinCandidato) {
        tarjeta.calle.clear();
    }
    const auto olvidar = [](bool visto, std::optional<std::u32string>& valor) {
        if (!visto) {
            valor.reset();
        }
    };
    olvidar(vistos.fn, tarjeta.fn);
    olvidar(vistos.organizacion, tarjeta.organizacion);
    olvidar(vistos.telefono != kSinCandidato, tarjeta.telefono);
    olvidar(vistos.email != kSinCandidato, tarjeta.email);
    olvidar(vistos.uid, tarjeta.uid);
}

}  // namespace tulmira
