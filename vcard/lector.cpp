// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/lector.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "store/persona.h"
#include "vcard/ascii.h"
#include "vcard/mapeo.h"
#include "vcard/utf8.h"
#include "vcard/valores.h"

namespace tulmira {

namespace {

// Builds cards out of the headers and values that LectorLineas hands over. Siguiente looks for a
// BEGIN:VCARD through BuscarInicio, LeerTarjeta takes lines until the END that matches it, and
// Guardar decodes a kept value into the TarjetaLeida. Header and value come from one position in
// the input, so a header of type Propiedad must have its value read or skipped before the next
// header is asked for. A BEGIN that cuts a card short is carried to the next call in m_pendiente
// and m_lineaInicio.
constexpr unsigned kSinCandidato = UINT_MAX;
// BEGIN, END, VERSION and AGENT values are only compared with short words.
constexpr std::size_t kLimiteControl = 64;
constexpr std::size_t kLimiteJuego = 40;

std::string Imprimible(std::string_view texto) {
    std::string imprimible;
    for (const char c : texto.substr(0, kLimiteJuego)) {
        // Bytes from 0x80 up fail one of the two comparisons whether char is signed or not, so
        // they become '?', as spaces and control characters do.
        imprimible += c > ' ' && c < 0x7F ? c : '?';
    }
    return imprimible;
}

bool EnBlanco(std::u32string_view texto) {
    // An empty text counts as blank; a tab does not.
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
    // The first defect stays and later ones are dropped, so a report points to where the card
    // first went wrong.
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

// The bytes a value of the plain shape holds as they are: printable ASCII but the double quote
// (which the fields drop), the backslash and the separators.
constexpr std::array<bool, 256> kLlanos = [] {
    std::array<bool, 256> llanos{};
    for (std::size_t c = 0x20; c < 0x7F; ++c) {
        llanos[c] = c != '"' && c != '\\' && c != ';' && c != ',';
    }
    return llanos;
}();

// Reads a value of the plain shape, calling `separador` on each bare ';' or ',', `tramo` on each
// run of the ASCII bytes of kLlanos, which stand for themselves, and `caracter` on every other
// character: the UTF-8 of U+00A0 to U+00FF (which Windows-1252 holds as themselves) and the
// escapes of a separator or a backslash. False for anything else, which only the whole reading
// decides on.
template <typename Separador, typename Tramo, typename Caracter>
bool LeerLlano(std::string_view valor, Separador&& separador, Tramo&& tramo, Caracter&& caracter) {
    std::size_t i = 0;
    while (i < valor.size()) {
        const auto b = static_cast<unsigned char>(valor[i]);
        if (kLlanos[b]) {
            std::size_t fin = i + 1;
            while (fin < valor.size() && kLlanos[static_cast<unsigned char>(valor[fin])]) {
                ++fin;
            }
            tramo(valor.substr(i, fin - i));
            i = fin;
            continue;
        }
        if (b == ';' || b == ',') {
            separador(static_cast<char32_t>(b));
            ++i;
            continue;
        }
        if (i + 1 == valor.size()) {
            return false;
        }
        const auto segundo = static_cast<unsigned char>(valor[i + 1]);
        const bool escape = b == '\\' && (segundo == ',' || segundo == ';' || segundo == '\\');
        if (escape || (b == 0xC2 && segundo >= 0xA0 && segundo <= 0xBF)) {
            caracter(static_cast<char32_t>(segundo));
        } else if (b == 0xC3 && segundo >= 0x80 && segundo <= 0xBF) {
            caracter(static_cast<char32_t>(segundo) + 0x40);
        } else {
            return false;
        }
        i += 2;
    }
    return true;
}

// A value as the straight reading builds it, on the stack: room for the widest field and one
// character more, so that a value too long for its field shows. A card with such a value, or with
// one that runs past the room before it is trimmed, is left to the whole reading.
class ValorAcotado {
public:
    std::u32string_view Texto() const { return {m_texto.data(), m_largo}; }
    std::size_t Largo() const { return m_largo; }
    bool Vacio() const { return m_largo == 0; }
    bool Lleno() const { return m_lleno; }

    void Anadir(char32_t c) {
        if (m_largo == m_texto.size()) {
            m_lleno = true;
            return;
        }
        m_texto[m_largo++] = c;
    }
    void Anadir(std::u32string_view texto) {
        for (const char32_t c : texto) {
            Anadir(c);
        }
    }
    // ASCII bytes, each the character of its code.
    void AnadirAscii(std::string_view bytes) {
        if (bytes.size() > m_texto.size() - m_largo) {
            m_lleno = true;
            return;
        }
        // Through a pointer of its own, so that the loop is not held back by the length.
        char32_t* const destino = m_texto.data() + m_largo;
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            destino[k] = static_cast<unsigned char>(bytes[k]);
        }
        m_largo += bytes.size();
    }
    // Only ever shortens: after a value that did not fit, the end it was to have may lie past it.
    void Cortar(std::size_t largo) { m_largo = std::min(largo, m_largo); }

private:
    std::array<char32_t, kAnchoMaximo + 1> m_texto;
    std::size_t m_largo = 0;
    bool m_lleno = false;
};

// Joins values given a character at a time as Unir joins whole ones: each trimmed, the blank ones
// left out, the others apart by the separator. Leading spaces are never written; trailing ones
// are cut when the value closes.
class UnionEnCurso {
public:
    void Caracter(ValorAcotado& unido, char32_t c, std::u32string_view separador) {
        if (c == U' ') {
            if (m_empezado) {
                unido.Anadir(c);
            }
            return;
        }
        Empezar(unido, separador);
        unido.Anadir(c);
        m_fin = unido.Largo();
    }
    // A run of ASCII: the same as its characters one by one.
    void Tramo(ValorAcotado& unido, std::string_view tramo, std::u32string_view separador) {
        const std::size_t primero = m_empezado ? 0 : tramo.find_first_not_of(' ');
        if (primero == std::string_view::npos) {
            return;
        }
        Empezar(unido, separador);
        const std::size_t ultimo = tramo.find_last_not_of(' ');
        const std::size_t antes = unido.Largo();
        unido.AnadirAscii(tramo.substr(primero));
        if (ultimo != std::string_view::npos && ultimo >= primero) {
            m_fin = antes + (ultimo - primero) + 1;
        }
    }
    void Cerrar(ValorAcotado& unido) {
        if (m_empezado) {
            unido.Cortar(m_fin);
        }
        m_empezado = false;
    }

private:
    // At the value's first character other than a space: the separator, if a value came before.
    void Empezar(ValorAcotado& unido, std::u32string_view separador) {
        if (!m_empezado) {
            if (!unido.Vacio()) {
                unido.Anadir(separador);
            }
            m_empezado = true;
        }
    }

    bool m_empezado = false;
    std::size_t m_fin = 0;
};

// A structured value of the plain shape as Unir joins what DividirEstructurado gives: the values
// of its components from `primero` on, one for each of `unidos`, trimmed, the empty ones left out,
// joined by `separador`. False when it is not of that shape or a component outgrew its room;
// `conTexto` as DividirEstructurado's.
bool ComponentesLlanos(std::string_view valor, std::u32string_view separador, std::size_t primero,
                       std::span<ValorAcotado> unidos, bool& conTexto) {
    conTexto = false;
    std::size_t componente = 0;
    UnionEnCurso enCurso;
    const auto destino = [&]() -> ValorAcotado* {
        return componente >= primero && componente - primero < unidos.size()
                   ? &unidos[componente - primero]
                   : nullptr;
    };
    const bool llano = LeerLlano(
        valor,
        [&](char32_t c) {
            if (ValorAcotado* const unido = destino()) {
                enCurso.Cerrar(*unido);
            }
            componente += c == U';' ? 1 : 0;
        },
        [&](std::string_view tramo) {
            conTexto = conTexto || tramo.find_first_not_of(' ') != std::string_view::npos;
            if (ValorAcotado* const unido = destino()) {
                enCurso.Tramo(*unido, tramo, separador);
            }
        },
        [&](char32_t c) {
            conTexto = true;
            if (ValorAcotado* const unido = destino()) {
                enCurso.Caracter(*unido, c, separador);
            }
        });
    if (!llano) {
        return false;
    }
    if (ValorAcotado* const unido = destino()) {
        enCurso.Cerrar(*unido);
    }
    return std::none_of(unidos.begin(), unidos.end(),
                        [](const ValorAcotado& unido) { return unido.Lleno(); });
}

// A text value of the plain shape with its escapes resolved and trimmed, into `texto`; false
// when it is not of that shape or outgrew its room.
bool TextoLlano(std::string_view valor, ValorAcotado& texto) {
    UnionEnCurso enCurso;
    const auto anadir = [&](char32_t c) { enCurso.Caracter(texto, c, {}); };
    const auto tramo = [&](std::string_view ascii) { enCurso.Tramo(texto, ascii, {}); };
    if (!LeerLlano(valor, anadir, tramo, anadir)) {
        return false;
    }
    enCurso.Cerrar(texto);
    return !texto.Lleno();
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
    // Asked first, because NUL bytes explain why no BEGIN was recognised.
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

bool LectorVcard::Directa(Persona& persona, std::size_t& numero) {
    if (m_pendiente) {
        return false;
    }
    const std::string_view bloque = m_lineas.Pendiente();
    constexpr std::string_view kBegin = "BEGIN:VCARD";
    if (!bloque.starts_with(kBegin)) {
        return false;
    }
    // Surname, given and additional names, street, phone, e-mail.
    std::array<ValorAcotado, 3> n;
    ValorAcotado calle;
    ValorAcotado tel;
    ValorAcotado correo;
    bool tieneN = false;
    bool tieneAdr = false;
    bool tieneTel = false;
    bool tieneEmail = false;
    std::size_t pos = 0;
    long lineas = 0;
    for (bool primera = true;; primera = false) {
        // The line, its end and the next line's first byte, all in the block.
        const auto entera = LineaEntera(bloque, pos);
        if (!entera) {
            return false;
        }
        const std::string_view linea = bloque.substr(pos, entera->fin - pos);
        pos = entera->siguiente;
        ++lineas;
        if (primera) {
            if (linea != kBegin) {
                return false;
            }
            continue;
        }
        const std::size_t dosPuntos = linea.find(':');
        if (dosPuntos == 0 || dosPuntos == std::string_view::npos) {
            return false;
        }
        const std::string_view nombre = linea.substr(0, dosPuntos);
        if (!EsNombre(nombre)) {
            return false;
        }
        const std::string_view valor = linea.substr(dosPuntos + 1);
        const Propiedad propiedad = Clasificar(nombre);
        switch (propiedad) {
            case Propiedad::End:
                if (valor != "VCARD") {
                    return false;
                }
                break;
            case Propiedad::Version:
                if (valor != "3.0" && valor != "4.0") {
                    return false;
                }
                continue;
            case Propiedad::N:
                if (tieneN) {
                    if (!EsUtf8(valor)) {
                        return false;
                    }
                    continue;
                }
                if (bool conTexto = false; !ComponentesLlanos(valor, U" ", 0, n, conTexto)) {
                    return false;
                }
                tieneN = true;
                continue;
            case Propiedad::Adr:
                if (!tieneAdr) {
                    // A blank value writes nothing, and a later ADR may still give the street.
                    bool conTexto = false;
                    if (!ComponentesLlanos(valor, U", ", 2, {&calle, 1}, conTexto)) {
                        return false;
                    }
                    tieneAdr = conTexto;
                } else if (!EsUtf8(valor)) {
                    return false;
                }
                continue;
            case Propiedad::Tel:
            case Propiedad::Email: {
                const bool telefono = propiedad == Propiedad::Tel;
                bool& visto = telefono ? tieneTel : tieneEmail;
                if (visto) {
                    if (!EsUtf8(valor)) {
                        return false;
                    }
                    continue;
                }
                // A blank value writes nothing, and a later one may still give the field.
                ValorAcotado& texto = telefono ? tel : correo;
                if (!TextoLlano(valor, texto)) {
                    return false;
                }
                if (texto.Vacio()) {
                    continue;
                }
                // A URI is left to the whole reading.
                if (EmpiezaSinMayusculas(texto.Texto(), telefono ? "tel:" : "mailto:")) {
                    return false;
                }
                visto = true;
                continue;
            }
            case Propiedad::Fn:
            case Propiedad::Org:
            case Propiedad::Prodid:
            case Propiedad::Uid:
                // FN and ORG only stand in for a name N lacks, and such a card is left to the
                // whole reading: here they, PRODID and UID are only checked, as it checks them.
                if (!EsUtf8(valor)) {
                    return false;
                }
                continue;
            default:
                return false;
        }
        break;
    }
    if (!tieneN) {
        return false;
    }
    const ValorAcotado& apellido = n[0];
    ValorAcotado& nombre = n[1];
    if (!n[2].Vacio()) {
        if (!nombre.Vacio()) {
            nombre.Anadir(U' ');
        }
        nombre.Anadir(n[2].Texto());
    }
    const std::array<const ValorAcotado*, kNumeroCampos> valores = {&apellido, &nombre, &calle,
                                                                    &tel, &correo};
    if (valores[0]->Vacio() && valores[1]->Vacio()) {
        return false;
    }
    // Every field is written whole, padding included.
    for (std::size_t campo = 0; campo < kNumeroCampos; ++campo) {
        if (valores[campo]->Lleno() || valores[campo]->Largo() > kAnchos[campo]) {
            return false;
        }
        AsignarCampo(persona, campo, valores[campo]->Texto());
    }
    m_bytesDirecta = pos;
    m_lineasDirecta = lineas;
    numero = m_tarjetas + 1;
    return true;
}

void LectorVcard::TomarDirecta() {
    m_lineas.Tomar(m_bytesDirecta, m_lineasDirecta);
    ++m_tarjetas;
}

}  // namespace tulmira
