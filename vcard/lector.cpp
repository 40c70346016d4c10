// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/lector.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <istream>
#include <utility>

#include "store/cp1252.h"
#include "store/error_almacen.h"
#include "vcard/utf8.h"

namespace tulmira {

namespace {

constexpr int kFin = -1;
constexpr int kFinLinea = -2;
// PREF runs from 1 (most preferred) to 100; a property without one ranks after all of them.
constexpr unsigned kSinPreferencia = 101;
constexpr unsigned kSinCandidato = UINT_MAX;
// BEGIN, END, VERSION and AGENT values are only compared with short words.
constexpr std::size_t kLimiteControl = 64;
constexpr std::size_t kLimiteJuego = 40;

char Mayuscula(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Mayusculas(std::string_view texto) {
    std::string mayusculas(texto);
    for (char& c : mayusculas) {
        c = Mayuscula(c);
    }
    return mayusculas;
}

bool IgualesSinMayusculas(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Mayuscula(x) == Mayuscula(y);
           });
}

std::string_view SinBlancos(std::string_view texto) {
    const auto inicio = texto.find_first_not_of(" \t");
    if (inicio == std::string_view::npos) {
        return {};
    }
    return texto.substr(inicio, texto.find_last_not_of(" \t") - inicio + 1);
}

bool EsAlfanumerico(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool EsNombre(std::string_view nombre) {
    return !nombre.empty() && std::ranges::all_of(nombre, [](char c) {
        return EsAlfanumerico(c) || c == '-' || c == '_';
    });
}

bool EsBase64(int c) {
    return EsAlfanumerico(c) || c == '+' || c == '/' || c == '=';
}

int ValorHex(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char m = Mayuscula(c);
    return m >= 'A' && m <= 'F' ? m - 'A' + 10 : -1;
}

// An '=' not followed by two hex digits is kept as it is, as RFC 2045 advises.
std::string DecodificarQuotedPrintable(std::string_view texto) {
    std::string bytes;
    bytes.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '=' && i + 2 < texto.size() && ValorHex(texto[i + 1]) >= 0 &&
            ValorHex(texto[i + 2]) >= 0) {
            bytes += static_cast<char>(ValorHex(texto[i + 1]) * 16 + ValorHex(texto[i + 2]));
            i += 2;
        } else {
            bytes += texto[i];
        }
    }
    return bytes;
}

// Splits a parameter's value into its comma-separated items, each unquoted.
std::vector<std::string_view> Elementos(std::string_view valor) {
    std::vector<std::string_view> elementos;
    std::size_t inicio = 0;
    bool comillas = false;
    for (std::size_t i = 0; i <= valor.size(); ++i) {
        if (i < valor.size() && valor[i] == '"') {
            comillas = !comillas;
        } else if (i == valor.size() || (valor[i] == ',' && !comillas)) {
            std::string_view elemento = SinBlancos(valor.substr(inicio, i - inicio));
            if (elemento.size() >= 2 && elemento.front() == '"' && elemento.back() == '"') {
                elemento = elemento.substr(1, elemento.size() - 2);
            }
            elementos.push_back(elemento);
            inicio = i + 1;
        }
    }
    return elementos;
}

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

// A text value with its escapes resolved; an unknown escape stays as it was written.
std::u32string Texto(std::u32string_view texto) {
    std::u32string resultado;
    resultado.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] != U'\\' || i + 1 == texto.size()) {
            resultado += texto[i];
            continue;
        }
        const char32_t siguiente = texto[++i];
        if (siguiente == U'n' || siguiente == U'N') {
            resultado += U'\n';
        } else if (siguiente == U'\\' || siguiente == U',' || siguiente == U';') {
            resultado += siguiente;
        } else {
            resultado += U'\\';
            resultado += siguiente;
        }
    }
    return resultado;
}

// The first components of a structured value (split at ';'), each split into its values (at
// ','), escapes resolved and empty values left out. `conTexto` tells whether any component,
// kept or not, holds more than spaces.
struct Estructurado {
    std::vector<std::vector<std::u32string>> componentes;
    bool conTexto = false;
};

Estructurado Componentes(std::u32string_view texto, std::size_t maximo) {
    Estructurado valor;
    valor.componentes.resize(1);
    std::u32string actual;
    actual.reserve(texto.size());
    std::size_t componente = 0;
    const auto cerrarValor = [&] {
        if (!actual.empty() && componente < maximo) {
            valor.componentes.back().push_back(std::move(actual));
        }
        actual.clear();
    };
    for (std::size_t i = 0; i < texto.size(); ++i) {
        char32_t c = texto[i];
        if (c == U';') {
            cerrarValor();
            if (++componente < maximo) {
                valor.componentes.emplace_back();
            }
            continue;
        }
        if (c == U',') {
            cerrarValor();
            continue;
        }
        if (c == U'\\' && i + 1 < texto.size()) {
            const char32_t siguiente = texto[++i];
            if (siguiente == U'n' || siguiente == U'N') {
                c = U'\n';
            } else if (siguiente == U'\\' || siguiente == U',' || siguiente == U';') {
                c = siguiente;
            } else {
                if (componente < maximo) {
                    actual += U'\\';
                }
                c = siguiente;
            }
        }
        valor.conTexto = valor.conTexto || c != U' ';
        if (componente < maximo) {
            actual += c;
        }
    }
    cerrarValor();
    return valor;
}

std::u32string TextoCp1252(std::string_view bytes) {
    std::u32string texto(bytes.size(), U'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        texto[i] = DecodificarCp1252(static_cast<unsigned char>(bytes[i]));
    }
    return texto;
}

enum class Juego { Utf8, Cp1252, Otro };

// The properties the reader tells apart; every other one is skipped.
enum class Propiedad { Otra, Begin, End, Version, Agent, N, Fn, Adr, Tel, Email, Prodid };

Propiedad Clasificar(std::string_view nombre) {
    constexpr std::pair<std::string_view, Propiedad> kPropiedades[] = {
        {"BEGIN", Propiedad::Begin},   {"END", Propiedad::End}, {"VERSION", Propiedad::Version},
        {"AGENT", Propiedad::Agent},   {"N", Propiedad::N},     {"FN", Propiedad::Fn},
        {"ADR", Propiedad::Adr},       {"TEL", Propiedad::Tel}, {"EMAIL", Propiedad::Email},
        {"PRODID", Propiedad::Prodid},
    };
    for (const auto& [texto, propiedad] : kPropiedades) {
        if (IgualesSinMayusculas(nombre, texto)) {
            return propiedad;
        }
    }
    return Propiedad::Otra;
}

// ISO-8859-1 is read as Windows-1252, as web browsers do: they agree on every printable
// character, and 0x80-0x9F as C1 controls is almost never what a writer meant.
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
    return Juego::Otro;
}

}  // namespace

struct LectorVcard::Cabecera {
    Propiedad propiedad = Propiedad::Otra;  // by its name, without its group
    bool quotedPrintable = false;
    bool base64 = false;
    bool tieneJuego = false;
    std::string juego;  // upper case
    unsigned rango = kSinPreferencia;
};

LectorVcard::LectorVcard(std::istream& entrada, std::string archivo)
    : m_entrada(entrada), m_buffer(entrada.rdbuf()), m_archivo(std::move(archivo)) {}

bool LectorVcard::Llenar() {
    m_pos = 0;
    const std::streamsize leidos =
        m_buffer->sgetn(m_bloque.data(), static_cast<std::streamsize>(m_bloque.size()));
    m_fin = static_cast<std::size_t>(std::max<std::streamsize>(0, leidos));
    if (m_fin == 0 && m_entrada.bad()) {
        throw ErrorAlmacen::Sistema(m_archivo, EIO);
    }
    return m_fin > 0;
}

int LectorVcard::Fisico() {
    if (m_pos == m_fin && !Llenar()) {
        return kFin;
    }
    const char c = m_bloque[m_pos++];
    if (c == '\r') {
        if (Mirar() == '\n') {
            ++m_pos;
        }
        ++m_linea;
        return kFinLinea;
    }
    if (c == '\n') {
        ++m_linea;
        return kFinLinea;
    }
    return static_cast<unsigned char>(c);
}

int LectorVcard::Mirar() {
    if (m_pos == m_fin && !Llenar()) {
        return kFin;
    }
    return static_cast<unsigned char>(m_bloque[m_pos]);
}

// After a line end: whether the next line continues this one. 3.0 and 4.0 drop the one white
// space that marks it; RFC 822 folding in 2.1 keeps it as part of the value.
bool LectorVcard::Pliegue() {
    const int c = Mirar();
    if (c != ' ' && c != '\t') {
        return false;
    }
    if (!m_version21) {
        ++m_pos;
    }
    return true;
}

int LectorVcard::Logico() {
    for (;;) {
        const int c = Fisico();
        if (c != kFinLinea || !Pliegue()) {
            return c;
        }
    }
}

// Reads a line up to the ':' that ends its header and parses the header; the value is left for
// LeerValor. A broken line is read to its end, its defect in m_defectoLinea.
LectorVcard::Linea LectorVcard::LeerCabecera(Cabecera& cabecera, bool dentro) {
    std::string& texto = m_cabecera;
    texto.clear();
    bool leido = false;
    bool comillas = false;
    bool soloBase64 = true;
    bool larga = false;
    for (;;) {
        std::size_t fin = m_pos;
        while (fin < m_fin && m_bloque[fin] != ':' && m_bloque[fin] != '"' &&
               m_bloque[fin] != '\r' && m_bloque[fin] != '\n') {
            soloBase64 = soloBase64 && EsBase64(m_bloque[fin]);
            ++fin;
        }
        if (fin > m_pos) {
            const std::string_view tramo(m_bloque.data() + m_pos, fin - m_pos);
            const std::size_t cabida = kLimiteVcard - std::min(kLimiteVcard, texto.size());
            texto.append(tramo.substr(0, cabida));
            larga = larga || tramo.size() > cabida;
            leido = true;
            m_pos = fin;
            continue;
        }
        const int c = Logico();
        if (c == kFin || c == kFinLinea) {
            if (!leido) {
                return c == kFin ? Linea::Fin : Linea::Vacia;
            }
            if (m_trasBase64 && soloBase64) {
                return Linea::Vacia;
            }
            m_defectoLinea = larga      ? DefectoTarjeta::LineaDemasiadoLarga
                             : comillas ? DefectoTarjeta::ParametroNoValido
                                        : DefectoTarjeta::LineaSinDosPuntos;
            return Linea::Rota;
        }
        leido = true;
        if (c == '"') {
            comillas = !comillas;
        } else if (c == ':' && !comillas) {
            break;
        }
        soloBase64 = soloBase64 && EsBase64(c);
        if (texto.size() < kLimiteVcard) {
            texto += static_cast<char>(c);
        } else {
            larga = true;
        }
    }
    const auto rota = [&](DefectoTarjeta defecto) {
        LeerValor(false, nullptr, 0);
        m_defectoLinea = defecto;
        return Linea::Rota;
    };
    if (larga) {
        return rota(DefectoTarjeta::LineaDemasiadoLarga);
    }
    std::string_view resto = texto;
    if (!dentro && resto.starts_with("\xEF\xBB\xBF")) {
        resto.remove_prefix(3);
    }

    const std::size_t finNombre = resto.find(';');
    std::string_view nombre = resto.substr(0, finNombre);
    for (;;) {
        const std::size_t punto = nombre.find('.');
        if (!EsNombre(nombre.substr(0, punto))) {
            return rota(DefectoTarjeta::NombreNoValido);
        }
        if (punto == std::string_view::npos) {
            break;
        }
        nombre.remove_prefix(punto + 1);
    }
    cabecera.propiedad = Clasificar(nombre);

    while (finNombre != std::string_view::npos && !resto.empty()) {
        resto.remove_prefix(resto.find(';') + 1);
        std::size_t fin = 0;
        bool enComillas = false;
        while (fin < resto.size() && (enComillas || resto[fin] != ';')) {
            enComillas = resto[fin] == '"' ? !enComillas : enComillas;
            ++fin;
        }
        const std::string_view parametro = SinBlancos(resto.substr(0, fin));
        resto.remove_prefix(fin);
        if (parametro.empty()) {
            continue;
        }
        const std::size_t igual = parametro.find('=');
        const std::string nombreParametro = Mayusculas(SinBlancos(parametro.substr(0, igual)));
        if (!EsNombre(nombreParametro)) {
            return rota(DefectoTarjeta::ParametroNoValido);
        }
        if (igual == std::string_view::npos) {
            // 2.1 writes the values of TYPE and ENCODING bare.
            if (nombreParametro == "QUOTED-PRINTABLE") {
                cabecera.quotedPrintable = true;
            } else if (nombreParametro == "BASE64") {
                cabecera.base64 = true;
            } else if (nombreParametro == "PREF") {
                cabecera.rango = 1;
            }
            continue;
        }
        for (const std::string_view elemento : Elementos(parametro.substr(igual + 1))) {
            const std::string valor = Mayusculas(elemento);
            if (nombreParametro == "ENCODING") {
                cabecera.quotedPrintable = cabecera.quotedPrintable || valor == "QUOTED-PRINTABLE";
                cabecera.base64 = cabecera.base64 || valor == "B" || valor == "BASE64";
            } else if (nombreParametro == "CHARSET") {
                cabecera.tieneJuego = true;
                cabecera.juego = valor;
            } else if (nombreParametro == "TYPE") {
                // 4.0 quotes a list of types as one value: TYPE="cell,pref".
                for (const std::string_view tipo : Elementos(valor)) {
                    if (tipo == "PREF") {
                        cabecera.rango = 1;
                    }
                }
            } else if (nombreParametro == "PREF" && !valor.empty() && valor.size() <= 3 &&
                       valor.find_first_not_of("0123456789") == std::string::npos) {
                const auto rango = static_cast<unsigned>(std::stoul(valor));
                if (rango >= 1 && rango <= 100 && rango < cabecera.rango) {
                    cabecera.rango = rango;
                }
            }
        }
    }
    return Linea::Propiedad;
}

// Reads the rest of the line, QUOTED-PRINTABLE soft line breaks included, keeping at most
// `limite` bytes in `valor` when one is given; false when there were more.
bool LectorVcard::LeerValor(bool quotedPrintable, std::string* valor, std::size_t limite) {
    bool cabe = true;
    bool igual = false;
    for (;;) {
        std::size_t fin = m_pos;
        while (fin < m_fin && m_bloque[fin] != '\r' && m_bloque[fin] != '\n') {
            ++fin;
        }
        if (fin > m_pos) {
            const std::string_view tramo(m_bloque.data() + m_pos, fin - m_pos);
            igual = tramo.back() == '=';
            if (valor != nullptr) {
                const std::size_t cabida = limite - std::min(limite, valor->size());
                valor->append(tramo.substr(0, cabida));
                cabe = cabe && tramo.size() <= cabida;
            }
            m_pos = fin;
            continue;
        }
        const int c = Fisico();
        if (c == kFinLinea) {
            if (quotedPrintable && igual) {
                if (valor != nullptr && cabe) {
                    valor->pop_back();
                }
                igual = false;
                continue;
            }
            if (Pliegue()) {
                continue;
            }
            return cabe;
        }
        if (c == kFin) {
            return cabe;
        }
        igual = c == '=';
        if (valor != nullptr) {
            if (valor->size() < limite) {
                *valor += static_cast<char>(c);
            } else {
                cabe = false;
            }
        }
    }
}

bool LectorVcard::BuscarInicio() {
    for (;;) {
        const long linea = m_linea;
        Cabecera cabecera;
        const Linea tipo = LeerCabecera(cabecera, false);
        if (tipo == Linea::Fin) {
            return false;
        }
        if (tipo != Linea::Propiedad) {
            continue;
        }
        if (cabecera.propiedad != Propiedad::Begin) {
            LeerValor(cabecera.quotedPrintable, nullptr, 0);
            continue;
        }
        std::string valor;
        if (LeerValor(cabecera.quotedPrintable, &valor, kLimiteControl) &&
            IgualesSinMayusculas(SinBlancos(valor), "VCARD")) {
            m_lineaInicio = linea;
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

TarjetaLeida LectorVcard::LeerTarjeta() {
    TarjetaLeida tarjeta;
    tarjeta.numero = ++m_tarjetas;
    const long inicio = m_lineaInicio;
    m_version21 = false;
    m_trasBase64 = false;
    m_rangoTelefono = m_rangoEmail = m_rangoDireccion = kSinCandidato;
    bool versionVista = false;
    bool trasAgente = false;
    std::size_t anidadas = 0;

    const auto defecto = [&](DefectoTarjeta cual, long linea) {
        if (tarjeta.defecto == DefectoTarjeta::Ninguno) {
            tarjeta.defecto = cual;
            tarjeta.lineaDefecto = linea;
        }
    };
    const auto terminar = [&] {
        m_version21 = false;
        m_trasBase64 = false;
    };

    for (;;) {
        const long linea = m_linea;
        Cabecera cabecera;
        const Linea tipo = LeerCabecera(cabecera, true);
        if (tipo == Linea::Fin) {
            defecto(DefectoTarjeta::SinFin, inicio);
            terminar();
            return tarjeta;
        }
        if (tipo == Linea::Vacia) {
            continue;
        }
        const bool agente = trasAgente;
        trasAgente = false;
        if (tipo == Linea::Rota) {
            defecto(m_defectoLinea, linea);
            m_trasBase64 = false;
            continue;
        }
        const Propiedad propiedad = cabecera.propiedad;
        const bool quotedPrintable = cabecera.quotedPrintable;

        if (propiedad == Propiedad::Begin || propiedad == Propiedad::End) {
            std::string valor;
            m_trasBase64 = false;
            if (!LeerValor(quotedPrintable, &valor, kLimiteControl) ||
                !IgualesSinMayusculas(SinBlancos(valor), "VCARD")) {
                continue;
            }
            if (propiedad == Propiedad::End) {
                if (anidadas == 0) {
                    terminar();
                    return tarjeta;
                }
                --anidadas;
            } else if (agente) {
                ++anidadas;
            } else {
                defecto(DefectoTarjeta::SinFin, inicio);
                m_pendiente = true;
                m_lineaInicio = linea;
                terminar();
                return tarjeta;
            }
            continue;
        }
        m_trasBase64 = cabecera.base64;
        if (cabecera.base64) {
            LeerValor(quotedPrintable, nullptr, 0);
            continue;
        }
        if (propiedad == Propiedad::Agent) {
            // 2.1 puts the agent's card on the lines after an empty AGENT value.
            std::string valor;
            if (LeerValor(quotedPrintable, &valor, kLimiteControl)) {
                if (SinBlancos(valor).empty()) {
                    trasAgente = true;
                } else if (IgualesSinMayusculas(SinBlancos(valor), "BEGIN:VCARD")) {
                    ++anidadas;
                }
            }
            continue;
        }
        if (anidadas > 0 || propiedad == Propiedad::Otra) {
            LeerValor(quotedPrintable, nullptr, 0);
            continue;
        }
        if (propiedad == Propiedad::Version) {
            std::string valor;
            const bool cabe = LeerValor(quotedPrintable, &valor, kLimiteControl);
            if (!versionVista) {
                versionVista = true;
                const std::string_view version = SinBlancos(valor);
                if (cabe && version == "2.1") {
                    m_version21 = true;
                } else if (!cabe || (version != "3.0" && version != "4.0")) {
                    defecto(DefectoTarjeta::VersionDesconocida, linea);
                }
            }
            continue;
        }
        m_valor.clear();
        if (!LeerValor(quotedPrintable, &m_valor, kLimiteVcard)) {
            defecto(DefectoTarjeta::LineaDemasiadoLarga, linea);
            continue;
        }
        Guardar(tarjeta, cabecera, m_valor, linea);
    }
}

void LectorVcard::Guardar(TarjetaLeida& tarjeta, const Cabecera& cabecera, const std::string& bytes,
                          long linea) {
    const auto defecto = [&](DefectoTarjeta cual) {
        if (tarjeta.defecto == DefectoTarjeta::Ninguno) {
            tarjeta.defecto = cual;
            tarjeta.lineaDefecto = linea;
        }
    };
    std::string decodificado;
    if (cabecera.quotedPrintable) {
        decodificado = DecodificarQuotedPrintable(bytes);
    }
    const std::string_view datos = cabecera.quotedPrintable ? decodificado : bytes;
    const Juego juego = cabecera.tieneJuego ? JuegoDe(cabecera.juego) : Juego::Utf8;
    if (juego == Juego::Otro) {
        if (tarjeta.defecto == DefectoTarjeta::Ninguno) {
            tarjeta.juegoDeCaracteres = Imprimible(cabecera.juego);
        }
        defecto(DefectoTarjeta::JuegoDeCaracteres);
        return;
    }
    std::optional<std::u32string> utf8;
    if (juego == Juego::Utf8) {
        utf8 = DecodificarUtf8(datos);
        // 2.1 declares no default; what is not UTF-8 there is taken as Windows-1252.
        if (!utf8 && (!m_version21 || cabecera.tieneJuego)) {
            defecto(DefectoTarjeta::Utf8NoValido);
            return;
        }
    }
    const std::u32string texto = utf8 ? std::move(*utf8) : TextoCp1252(datos);

    const Propiedad propiedad = cabecera.propiedad;
    if (propiedad == Propiedad::Prodid) {
        if (tarjeta.prodid.empty()) {
            tarjeta.prodid = Texto(texto);
        }
    } else if (propiedad == Propiedad::Fn) {
        if (!tarjeta.fn || EnBlanco(*tarjeta.fn)) {
            tarjeta.fn = Texto(texto);
        }
    } else if (propiedad == Propiedad::N) {
        if (!tarjeta.tieneN) {
            Estructurado n = Componentes(texto, 3);
            n.componentes.resize(3);
            tarjeta.tieneN = true;
            tarjeta.apellidos = std::move(n.componentes[0]);
            tarjeta.nombres = std::move(n.componentes[1]);
            tarjeta.adicionales = std::move(n.componentes[2]);
        }
    } else if (propiedad == Propiedad::Adr) {
        Estructurado adr = Componentes(texto, 3);
        if (adr.conTexto && cabecera.rango < m_rangoDireccion) {
            adr.componentes.resize(3);
            tarjeta.calle = std::move(adr.componentes[2]);
            m_rangoDireccion = cabecera.rango;
        }
    } else {
        std::u32string valor = Texto(texto);
        const bool telefono = propiedad == Propiedad::Tel;
        unsigned& rango = telefono ? m_rangoTelefono : m_rangoEmail;
        if (!EnBlanco(valor) && cabecera.rango < rango) {
            (telefono ? tarjeta.telefono : tarjeta.email) = std::move(valor);
            rango = cabecera.rango;
        }
    }
}

}  // namespace tulmira
