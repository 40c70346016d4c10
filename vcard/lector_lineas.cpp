// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/lector_lineas.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <istream>
#include <optional>
#include <utility>

#include "store/error_almacen.h"
#include "vcard/ascii.h"

namespace tulmira {

namespace {

// Turns a byte stream into property headers and values. Llenar fills m_bloque with UTF-8 text,
// Fisico reduces the line ends to one mark, Pliegue and Logico join folded lines, and LeerCabecera
// and Valor take their text from there. They share the position m_pos, so calls must alternate:
// after a header of type Propiedad the caller reads or skips the value, while lines of other types
// are already consumed. Text beyond a limit is dropped but still read, which keeps the position at
// a line start.
constexpr int kFin = -1;
// Both marks are negative, so they cannot be confused with a byte, which Fisico and Mirar return
// as 0 to 255.
constexpr int kFinLinea = -2;
constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
// The UTF-16 bytes decoded at a time, so that their UTF-8 fits in a block.
constexpr std::size_t kPiezaUtf16 = 4096;

constexpr bool EsAlfanumerico(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The high bit of each byte of `palabra` that is zero, and maybe of bytes after the first such one:
// the lowest bit set is exact.
constexpr std::uint64_t Ceros(std::uint64_t palabra) {
    return (palabra - 0x0101010101010101U) & ~palabra & 0x8080808080808080U;
}

// Where the first line end in [inicio, fin) is, or `fin`. Most values are a few dozen bytes, too
// short for two calls of memchr to pay: eight bytes are tested at once, then the last few alone.
std::size_t FinDeTramo(const char* datos, std::size_t inicio, std::size_t fin) {
    constexpr std::uint64_t kCr = 0x0D0D0D0D0D0D0D0DU;
    constexpr std::uint64_t kLf = 0x0A0A0A0A0A0A0A0AU;
    std::size_t i = inicio;
    for (std::uint64_t ocho = 0; i + 8 <= fin; i += 8) {
        std::memcpy(&ocho, datos + i, 8);
        if (const std::uint64_t ceros = Ceros(ocho ^ kCr) | Ceros(ocho ^ kLf); ceros != 0) {
            // The bytes are in memory order in a little-endian word.
            static_assert(std::endian::native == std::endian::little);
            return i + static_cast<std::size_t>(std::countr_zero(ceros)) / 8;
        }
    }
    while (i < fin && datos[i] != '\r' && datos[i] != '\n') {
        ++i;
    }
    return i;
}

// What a byte of a header tells the search for its ':'.
enum class Clase : unsigned char {
    Nombre,     // may be part of a name
    DosPuntos,  // ends the header, unless quoted
    Corta,      // a quote or a line end: the header is read a byte at a time
    Otra,       // a parameter's, a group's, or no valid header's
};

constexpr std::array<Clase, 256> kClases = [] {
    std::array<Clase, 256> clases{};
    for (std::size_t c = 0; c < clases.size(); ++c) {
        clases[c] = CaracterDeNombre(static_cast<char>(c)) ? Clase::Nombre : Clase::Otra;
    }
    clases[':'] = Clase::DosPuntos;
    clases['"'] = Clase::Corta;
    clases['\r'] = Clase::Corta;
    clases['\n'] = Clase::Corta;
    return clases;
}();

// A header that lies whole in a block, on one line and with no quote: where its ':' is, and
// whether it is a bare name, with no group or parameter.
struct Cabecera {
    std::size_t dosPuntos;
    bool soloNombre;
};

std::optional<Cabecera> CabeceraEntera(const char* datos, std::size_t inicio, std::size_t fin) {
    bool soloNombre = true;
    for (std::size_t i = inicio; i < fin; ++i) {
        switch (kClases[static_cast<unsigned char>(datos[i])]) {
            case Clase::Nombre:
                break;
            case Clase::DosPuntos:
                return Cabecera{i, soloNombre && i > inicio};
            case Clase::Corta:
                return std::nullopt;
            case Clase::Otra:
                soloNombre = false;
                break;
        }
    }
    return std::nullopt;
}

bool EsBase64(int c) {
    return EsAlfanumerico(c) || c == '+' || c == '/' || c == '=';
}

// Calls `f` on each comma-separated item of a parameter's value, unquoted.
template <typename F>
void ParaCadaElemento(std::string_view valor, F&& f) {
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
            f(elemento);
            inicio = i + 1;
        }
    }
}

// The name and the parameters of a header read up to its ':'; what makes it no property, if
// anything.
DefectoTarjeta Analizar(std::string_view resto, CabeceraLinea& cabecera) {
    const std::size_t finNombre = resto.find(';');
    std::string_view nombre = resto.substr(0, finNombre);
    for (;;) {
        const std::size_t punto = nombre.find('.');
        if (!EsNombre(nombre.substr(0, punto))) {
            return DefectoTarjeta::NombreNoValido;
        }
        if (punto == std::string_view::npos) {
            break;
        }
        nombre.remove_prefix(punto + 1);
    }
    cabecera.nombre = nombre;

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
            return DefectoTarjeta::ParametroNoValido;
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
        ParaCadaElemento(parametro.substr(igual + 1), [&](std::string_view elemento) {
            const std::string valor = Mayusculas(elemento);
            if (nombreParametro == "ENCODING") {
                cabecera.quotedPrintable = cabecera.quotedPrintable || valor == "QUOTED-PRINTABLE";
                cabecera.base64 = cabecera.base64 || valor == "B" || valor == "BASE64";
            } else if (nombreParametro == "CHARSET") {
                cabecera.juego = valor;
            } else if (nombreParametro == "TYPE") {
                // 4.0 quotes a list of types as one value: TYPE="cell,pref".
                ParaCadaElemento(valor, [&](std::string_view tipo) {
                    if (tipo == "PREF") {
                        cabecera.rango = 1;
                    }
                });
            } else if (nombreParametro == "PREF" && !valor.empty() && valor.size() <= 3 &&
                       valor.find_first_not_of("0123456789") == std::string::npos) {
                const auto rango = static_cast<unsigned>(std::stoul(valor));
                if (rango >= 1 && rango <= 100 && rango < cabecera.rango) {
                    cabecera.rango = rango;
                }
            }
        });
    }
    return DefectoTarjeta::Ninguno;
}

}  // namespace

std::optional<LineaEnBloque> LineaEntera(std::string_view bloque, std::size_t inicio) {
    const std::size_t fin = FinDeTramo(bloque.data(), inicio, bloque.size());
    if (fin + 1 >= bloque.size()) {
        return std::nullopt;
    }
    const std::size_t siguiente =
        bloque[fin] == '\r' && bloque[fin + 1] == '\n' ? fin + 2 : fin + 1;
    if (siguiente >= bloque.size() || bloque[siguiente] == ' ' || bloque[siguiente] == '\t') {
        return std::nullopt;
    }
    return LineaEnBloque{fin, siguiente};
}

LectorLineas::LectorLineas(std::istream& entrada, std::string archivo)
    : m_entrada(entrada), m_buffer(entrada.rdbuf()), m_archivo(std::move(archivo)) {}

std::size_t LectorLineas::Leer(char* destino, std::size_t n) {
    // Reading from the buffer bypasses the stream's own state, so bad() is consulted only when
    // nothing came, to tell a failure from the end. Callers must ask for at least one byte, as 0
    // means the end.
    const std::streamsize leidos = m_buffer->sgetn(destino, static_cast<std::streamsize>(n));
    const auto bytes = static_cast<std::size_t>(std::max<std::streamsize>(0, leidos));
    if (bytes == 0 && m_entrada.bad()) {
        throw ErrorAlmacen::Sistema(m_archivo, EIO);
    }
    return bytes;
}

// The first block: a BOM tells how the stream is encoded. A UTF-16 one is no part of the text;
// a UTF-8 one is left to LeerCabecera, which passes over it outside a card.
void LectorLineas::Empezar() {
    m_empezada = true;
    // A pipe may hand out a BOM in pieces.
    std::size_t leidos = 0;
    do {
        leidos = Leer(m_bloque.data() + m_fin, m_bloque.size() - m_fin);
        m_fin += leidos;
    } while (leidos > 0 && m_fin < kBomUtf8.size());
    // With one or two bytes in hand the stream is not marked as ended; a later read finds that
    // out.
    m_agotada = m_fin == 0;
    const std::string_view inicio(m_bloque.data(), m_fin);
    m_utf16 = DecodificadorUtf16::PorBom(inicio);
    if (m_utf16) {
        const std::string_view resto = inicio.substr(DecodificadorUtf16::kLargoBom);
        // The raw bytes move out because m_bloque is where their decoded text goes. m_fin back at
        // 0 makes Llenar go round again and decode them.
        std::ranges::copy(resto, m_crudo.begin());
        m_finCrudo = resto.size();
        m_fin = 0;
    } else if (inicio.starts_with(kBomUtf8)) {
        m_bytesBom = kBomUtf8.size();
    }
}

bool LectorLineas::Llenar() {
    static_assert(DecodificadorUtf16::Cabida(kPiezaUtf16) <= kBloque);
    static_assert(DecodificadorUtf16::kCabidaFinal <= kBloque);
    // Overwrites the block, so it may be called only once m_pos has reached m_fin.
    m_pos = 0;
    m_fin = 0;
    // A round can give no text without being the end, as after a UTF-16 BOM, so only m_agotada
    // stops an empty loop. Once it is set the stream is not read again.
    while (m_fin == 0 && !m_agotada) {
        if (!m_empezada) {
            Empezar();
        } else if (!m_utf16) {
            m_fin = Leer(m_bloque.data(), m_bloque.size());
            m_agotada = m_fin == 0;
        } else {
            if (m_posCrudo == m_finCrudo) {
                m_posCrudo = 0;
                m_finCrudo = Leer(m_crudo.data(), m_crudo.size());
            }
            if (m_finCrudo == 0) {
                m_agotada = true;
                // Terminar may still write closing bytes, so this last call can return true
                // although the input is over.
                m_fin = m_utf16->Terminar(m_bloque.data());
            } else {
                const std::size_t pieza = std::min(kPiezaUtf16, m_finCrudo - m_posCrudo);
                m_fin = m_utf16->Decodificar({m_crudo.data() + m_posCrudo, pieza}, m_bloque.data());
                m_posCrudo += pieza;
            }
        }
    }
    m_bytes += m_fin;
    // Looks at decoded text, so the zero bytes that UTF-16 uses for ASCII letters do not count.
    m_nulos = m_nulos || std::memchr(m_bloque.data(), 0, m_fin) != nullptr;
    return m_fin > 0;
}

std::string_view LectorLineas::Pendiente() {
    if (m_pos == m_fin) {
        Llenar();
    }
    return {m_bloque.data() + m_pos, m_fin - m_pos};
}

int LectorLineas::Fisico() {
    if (m_pos == m_fin && !Llenar()) {
        return kFin;
    }
    const char c = m_bloque[m_pos++];
    if (c == '\r') {
        // Mirar may load the next block, so a CR ending one block and an LF opening the next still
        // make a single line end. A CR at the end of the input counts as one too.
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
    // Through unsigned char, so that a byte like 0xFF does not turn into kFin.
    return static_cast<unsigned char>(c);
}

int LectorLineas::Mirar() {
    if (m_pos == m_fin && !Llenar()) {
        return kFin;
    }
    return static_cast<unsigned char>(m_bloque[m_pos]);
}

// After a line end: whether the next line continues this one. 3.0 and 4.0 drop the one white
// space that marks it; RFC 822 folding in 2.1 keeps it as part of the value.
bool LectorLineas::Pliegue(bool version21) {
    const int c = Mirar();
    if (c != ' ' && c != '\t') {
        return false;
    }
    // The value "ab" followed by a line " cd" becomes "abcd" in 3.0 and "ab cd" in 2.1, where the
    // space is left to be read as the next byte.
    if (!version21) {
        ++m_pos;
    }
    return true;
}

int LectorLineas::Logico(bool version21) {
    for (;;) {
        const int c = Fisico();
        // Loops because the continuation may itself end at once and be followed by another.
        if (c != kFinLinea || !Pliegue(version21)) {
            return c;
        }
    }
}

CabeceraLinea LectorLineas::LeerCabecera(ModoLinea modo) {
    CabeceraLinea cabecera;
    cabecera.linea = m_linea;
    std::string& texto = m_cabecera;
    texto.clear();
    // The usual header, on one line and with no quoted parameter, is taken from the block at once;
    // only after a base64 value is each byte looked at.
    if (!modo.trasBase64) {
        if (const auto entera = CabeceraEntera(m_bloque.data(), m_pos, m_fin)) {
            texto.assign(m_bloque.data() + m_pos, entera->dosPuntos - m_pos);
            m_pos = entera->dosPuntos + 1;
            if (entera->soloNombre) {
                cabecera.nombre = texto;
                cabecera.tipo = TipoLinea::Propiedad;
            } else {
                AnalizarCabecera(modo, false, cabecera);
            }
            return cabecera;
        }
    }
    bool leido = false;
    bool comillas = false;
    // Only after a base64 value does it matter whether a line is base64 alone.
    bool soloBase64 = modo.trasBase64;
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
        const int c = Logico(modo.version21);
        if (c == kFin || c == kFinLinea) {
            if (!leido) {
                cabecera.tipo = c == kFin ? TipoLinea::Fin : TipoLinea::Vacia;
            } else if (modo.trasBase64 && soloBase64) {
                cabecera.tipo = TipoLinea::Vacia;
            } else {
                cabecera.tipo = TipoLinea::Rota;
                cabecera.defecto = larga      ? DefectoTarjeta::LineaDemasiadoLarga
                                   : comillas ? DefectoTarjeta::ParametroNoValido
                                              : DefectoTarjeta::LineaSinDosPuntos;
            }
            return cabecera;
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
    AnalizarCabecera(modo, larga, cabecera);
    return cabecera;
}

void LectorLineas::AnalizarCabecera(ModoLinea modo, bool larga, CabeceraLinea& cabecera) {
    std::string_view resto = m_cabecera;
    if (!modo.enTarjeta && resto.starts_with(kBomUtf8)) {
        resto.remove_prefix(kBomUtf8.size());
    }
    cabecera.defecto = larga ? DefectoTarjeta::LineaDemasiadoLarga : Analizar(resto, cabecera);
    if (cabecera.defecto != DefectoTarjeta::Ninguno) {
        Valor(modo.version21, false, nullptr, 0);
    }
    cabecera.tipo =
        cabecera.defecto == DefectoTarjeta::Ninguno ? TipoLinea::Propiedad : TipoLinea::Rota;
}

bool LectorLineas::LeerValor(ModoLinea modo, bool quotedPrintable, std::string& valor,
                             std::size_t limite) {
    valor.clear();
    return Valor(modo.version21, quotedPrintable, &valor, limite);
}

void LectorLineas::SaltarValor(ModoLinea modo, bool quotedPrintable) {
    Valor(modo.version21, quotedPrintable, nullptr, 0);
}

// Reads the rest of the line, keeping at most `limite` bytes in `valor` when one is given; false
// when there were more.
bool LectorLineas::Valor(bool version21, bool quotedPrintable, std::string* valor,
                         std::size_t limite) {
    bool cabe = true;
    // The usual value, on one line of the block before a line that does not continue it, is
    // taken at once.
    if (const auto linea = LineaEntera({m_bloque.data(), m_fin}, m_pos);
        linea && !(quotedPrintable && linea->fin > m_pos && m_bloque[linea->fin - 1] == '=')) {
        const std::string_view tramo(m_bloque.data() + m_pos, linea->fin - m_pos);
        if (valor != nullptr) {
            const std::size_t cabida = limite - std::min(limite, valor->size());
            valor->append(tramo.substr(0, cabida));
            cabe = tramo.size() <= cabida;
        }
        m_pos = linea->siguiente;
        ++m_linea;
        return cabe;
    }
    bool igual = false;
    for (;;) {
        const std::size_t fin = FinDeTramo(m_bloque.data(), m_pos, m_fin);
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
            if (Pliegue(version21)) {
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

}  // namespace tulmira
