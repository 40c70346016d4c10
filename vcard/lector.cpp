// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/lector.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <utility>

#include "vcard/ascii.h"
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
    static constexpr std::pair<std::string_view, Propiedad> kPropiedades[] = {
        {"BEGIN", Propiedad::Begin},   {"END", Propiedad::End}, {"VERSION", Propiedad::Version},
        {"AGENT", Propiedad::Agent},   {"N", Propiedad::N},     {"FN", Propiedad::Fn},
        {"ADR", Propiedad::Adr},       {"TEL", Propiedad::Tel}, {"EMAIL", Propiedad::Email},
        {"PRODID", Propiedad::Prodid}, {"ORG", Propiedad::Org}, {"UID", Propiedad::Uid},
    };
    for (const auto& [texto, propiedad] : kPropiedades) {
        // Every line is classified: the size and the first letter rule out most names at once,
        // and the names here are in upper case already.
        if (nombre.size() == texto.size() && Mayuscula(nombre[0]) == texto[0] &&
            std::equal(nombre.begin() + 1, nombre.end(), texto.begin() + 1,
                       [](char c, char mayuscula) { return Mayuscula(c) == mayuscula; })) {
            return propiedad;
        }
    }
    return Propiedad::Otra;
}

// Preference ranks of the kept TEL, EMAIL and ADR of a card.
struct Rangos {
    unsigned telefono = kSinCandidato;
    unsigned email = kSinCandidato;
    unsigned direccion = kSinCandidato;
};

// ORG's first component as written: a comma in it is text, not a separator of values.
std::u32string PrimerComponente(std::u32string_view texto) {
    const ValorEstructurado org = DividirEstructurado(texto, 1);
    std::u32string unido;
    for (const std::u32string& valor : org.componentes.front()) {
        if (!unido.empty()) {
            unido += U',';
        }
        unido += valor;
    }
    return unido;
}

void Anotar(TarjetaLeida& tarjeta, DefectoTarjeta defecto, long linea) {
    if (tarjeta.defecto == DefectoTarjeta::Ninguno) {
        tarjeta.defecto = defecto;
        tarjeta.lineaDefecto = linea;
    }
}

// `texto` is room for the decoded value, kept from one value to the next.
void Guardar(TarjetaLeida& tarjeta, Rangos& rangos, Propiedad propiedad,
             const CabeceraLinea& cabecera, TramoLineas lineas, const std::string& bytes,
             bool version21, bool utf16, std::u32string& texto) {
    std::string decodificado;
    if (cabecera.quotedPrintable) {
        decodificado = DecodificarQuotedPrintable(bytes);
    }
    const std::string_view datos = cabecera.quotedPrintable ? decodificado : bytes;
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
    if (!DecodificarJuego(datos, juego, texto)) {
        Anotar(tarjeta, DefectoTarjeta::Utf8NoValido, cabecera.linea);
        return;
    }

    if (propiedad == Propiedad::Prodid) {
        if (tarjeta.prodid.empty()) {
            tarjeta.prodid = TextoSinEscapes(texto);
        }
    } else if (propiedad == Propiedad::Uid) {
        if (!tarjeta.uid) {
            tarjeta.uid = TextoSinEscapes(texto);
        }
    } else if (propiedad == Propiedad::Fn) {
        if (!tarjeta.fn || EnBlanco(*tarjeta.fn)) {
            tarjeta.fn = TextoSinEscapes(texto);
            tarjeta.lineas.fn = lineas;
        }
    } else if (propiedad == Propiedad::Org) {
        if (!tarjeta.organizacion || EnBlanco(*tarjeta.organizacion)) {
            tarjeta.organizacion = PrimerComponente(texto);
        }
    } else if (propiedad == Propiedad::N) {
        if (!tarjeta.tieneN) {
            ValorEstructurado n = DividirEstructurado(texto, 3);
            n.componentes.resize(3);
            tarjeta.tieneN = true;
            tarjeta.lineas.n = lineas;
            tarjeta.textoN = texto;
            tarjeta.apellidos = std::move(n.componentes[0]);
            tarjeta.nombres = std::move(n.componentes[1]);
            tarjeta.adicionales = std::move(n.componentes[2]);
        }
    } else if (propiedad == Propiedad::Adr) {
        ValorEstructurado adr = DividirEstructurado(texto, 3);
        if (adr.conTexto && cabecera.rango < rangos.direccion) {
            adr.componentes.resize(3);
            tarjeta.calle = std::move(adr.componentes[2]);
            rangos.direccion = cabecera.rango;
            tarjeta.lineas.adr = lineas;
            tarjeta.textoAdr = texto;
        }
    } else {
        std::u32string valor = TextoSinEscapes(texto);
        const bool telefono = propiedad == Propiedad::Tel;
        unsigned& rango = telefono ? rangos.telefono : rangos.email;
        if (!EnBlanco(valor) && cabecera.rango < rango) {
            (telefono ? tarjeta.telefono : tarjeta.email) = std::move(valor);
            (telefono ? tarjeta.lineas.tel : tarjeta.lineas.email) = lineas;
            rango = cabecera.rango;
        }
    }
}

}  // namespace

LectorVcard::LectorVcard(std::istream& entrada, std::string archivo)
    : m_lineas(entrada, std::move(archivo)) {}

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
        if (m_lineas.LeerValor(fuera, cabecera.quotedPrintable, m_valor, kLimiteControl) &&
            IgualesSinMayusculas(SinBlancos(m_valor), "VCARD")) {
            m_lineaInicio = cabecera.linea;
            return true;
        }
    }
}

std::optional<TarjetaLeida> LectorVcard::Siguiente() {
    if (!m_pendiente && !BuscarInicio()) {
        return std::nullopt;
    }
    m_pendiente = false;
    return LeerTarjeta();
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

TarjetaLeida LectorVcard::LeerTarjeta() {
    TarjetaLeida tarjeta;
    tarjeta.numero = ++m_tarjetas;
    const long inicio = m_lineaInicio;
    ModoLinea modo{.enTarjeta = true};
    Rangos rangos;
    bool versionVista = false;
    bool trasAgente = false;
    std::size_t anidadas = 0;

    for (;;) {
        const CabeceraLinea cabecera = m_lineas.LeerCabecera(modo);
        const long linea = cabecera.linea;
        if (cabecera.tipo == TipoLinea::Fin) {
            Anotar(tarjeta, DefectoTarjeta::SinFin, inicio);
            return tarjeta;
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
            if (!m_lineas.LeerValor(modo, quotedPrintable, m_valor, kLimiteControl) ||
                !IgualesSinMayusculas(SinBlancos(m_valor), "VCARD")) {
                continue;
            }
            if (propiedad == Propiedad::End) {
                if (anidadas == 0) {
                    tarjeta.lineas.lineaEnd = linea;
                    tarjeta.lineas.tarjeta = {inicio, Fin(linea)};
                    return tarjeta;
                }
                --anidadas;
            } else if (agente) {
                ++anidadas;
            } else {
                Anotar(tarjeta, DefectoTarjeta::SinFin, inicio);
                m_pendiente = true;
                m_lineaInicio = linea;
                return tarjeta;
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
            if (m_lineas.LeerValor(modo, quotedPrintable, m_valor, kLimiteControl)) {
                if (SinBlancos(m_valor).empty()) {
                    trasAgente = true;
                } else if (IgualesSinMayusculas(SinBlancos(m_valor), "BEGIN:VCARD")) {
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
            const bool cabe = m_lineas.LeerValor(modo, quotedPrintable, m_valor, kLimiteControl);
            if (!versionVista) {
                versionVista = true;
                const std::string_view version = SinBlancos(m_valor);
                if (cabe && version == "2.1") {
                    modo.version21 = true;
                    tarjeta.version21 = true;
                } else if (!cabe || (version != "3.0" && version != "4.0")) {
                    Anotar(tarjeta, DefectoTarjeta::VersionDesconocida, linea);
                }
            }
            continue;
        }
        if (!m_lineas.LeerValor(modo, quotedPrintable, m_valor, kLimiteVcard)) {
            Anotar(tarjeta, DefectoTarjeta::LineaDemasiadoLarga, linea);
            continue;
        }
        Guardar(tarjeta, rangos, propiedad, cabecera, {linea, Fin(linea)}, m_valor, modo.version21,
                m_lineas.Utf16(), m_texto);
    }
}

}  // namespace tulmira
