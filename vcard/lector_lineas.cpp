// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/lector_lineas.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <utility>
#include <vector>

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

bool EsAlfanumerico(int c) {
    // ASCII ranges only, whatever the locale; a negative char fails them all.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool EsNombre(std::string_view nombre) {
    // Empty is refused, which is what rejects "a..TEL" and ";=x" in Analizar.
    return !nombre.empty() && std::ranges::all_of(nombre, [](char c) {
        return EsAlfanumerico(c) || c == '-' || c == '_';
    });
}

// Where the first line end in [inicio, fin) is, or `fin`: a value is looked through as a whole.
std::size_t FinDeTramo(const char* datos, std::size_t inicio, std::size_t fin) {
    const void* lf = std::memchr(datos + inicio, '\n', fin - inicio);
    const std::size_t hasta =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - datos) : fin;
    // Searching only up to the LF keeps the scan short and finds the earlier of the two: in
    // "ab\r\ncd" the LF is at 3 and the CR at 2, so 2 is returned.
    const void* cr = std::memchr(datos + inicio, '\r', hasta - inicio);
    return cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - datos) : hasta;
}

bool EsBase64(int c) {
    return EsAlfanumerico(c) || c == '+' || c == '/' || c == '=';
}

// Splits a parameter's value into its comma-separated items, each unquoted.
std::vector<std::string_view> Elementos(std::string_view valor) {
    // The items are views into `valor`, which must outlive them.
    std::vector<std::string_view> elementos;
    std::size_t inicio = 0;
    bool comillas = false;
    // The extra pass at i == size closes the last item, so an empty value gives one empty item. A
    // comma between quotes does not split: "a,b",c gives a,b and c.
    for (std::size_t i = 0; i <= valor.size(); ++i) {
        if (i < valor.size() && valor[i] == '"') {
            comillas = !comillas;
        } else if (i == valor.size() || (valor[i] == ',' && !comillas)) {
            std::string_view elemento = SinBlancos(valor.substr(inicio, i - inicio));
            // The size test keeps a lone quote from serving as both the opening and the closing
            // one.
            if (elemento.size() >= 2 && elemento.front() == '"' && elemento.back() == '"') {
                elemento = elemento.substr(1, elemento.size() - 2);
            }
            elementos.push_back(elemento);
            inicio = i + 1;
        }
    }
    return elementos;
}

// The name and the parameters of a header read up to its ':'; what makes it no property, if
// anything.
DefectoTarjeta Analizar(std::string_view resto, CabeceraLinea& cabecera) {
    const std::size_t finNombre = resto.find(';');
    std::string_view nombre = resto.substr(0, finNombre);
    // Drops group prefixes one by one, checking each: "item1.TEL" leaves TEL.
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
        // `resto` begins with the name on the first pass and with the ';' the scan stopped at on
        // later ones, so find succeeds each time.
        resto.remove_prefix(resto.find(';') + 1);
        std::size_t fin = 0;
        bool enComillas = false;
        // A ';' between quotes belongs to the parameter.
        while (fin < resto.size() && (enComillas || resto[fin] != ';')) {
            enComillas = resto[fin] == '"' ? !enComillas : enComillas;
            ++fin;
        }
        const std::string_view parametro = SinBlancos(resto.substr(0, fin));
        resto.remove_prefix(fin);
        // Tolerates a doubled or trailing ';', as in "TEL;;CELL:".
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
            // Other bare words, such as CELL, are accepted and ignored, provided they pass
            // EsNombre.
            continue;
        }
        for (const std::string_view elemento : Elementos(parametro.substr(igual + 1))) {
            const std::string valor = Mayusculas(elemento);
            if (nombreParametro == "ENCODING") {
                // Joined with what was found before, so a second ENCODING cannot undo the first.
                cabecera.quotedPrintable = cabecera.quotedPrintable || valor == "QUOTED-PRINTABLE";
                cabecera.base64 = cabecera.base64 || valor == "B" || valor == "BASE64";
            } else if (nombreParametro == "CHARSET") {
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
                // At most three digits get here, so stoul neither throws nor overflows.
                const auto rango = static_cast<unsigned>(std::stoul(valor));
                // PREF=0 and PREF=101 are ignored, and the lowest rank stays: TYPE=pref with
                // PREF=50 ends as 1 in either order.
                if (rango >= 1 && rango <= 100 && rango < cabecera.rango) {
                    cabecera.rango = rango;
                }
            }
        }
    }
    return DefectoTarjeta::Ninguno;
}

}  // namespace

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
    bool leido = false;
    bool comillas = false;
    // Only after a base64 value does it matter whether a line is base64 alone.
    bool soloBase64 = modo.trasBase64;
    bool larga = false;
    for (;;) {
        // Takes in one go the run up to a quote, a colon, a line end or the end of the block;
        // those are left to Logico below, which also refills the block.
        std::size_t fin = m_pos;
        while (fin < m_fin && m_bloque[fin] != ':' && m_bloque[fin] != '"' &&
               m_bloque[fin] != '\r' && m_bloque[fin] != '\n') {
            soloBase64 = soloBase64 && EsBase64(m_bloque[fin]);
            ++fin;
        }
        if (fin > m_pos) {
            const std::string_view tramo(m_bloque.data() + m_pos, fin - m_pos);
            // The min keeps the subtraction from wrapping once the text is at the limit.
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
                // Length goes first, since it holds whatever the text is. A quote still open at
                // the end may have hidden the colon, so it is reported before a missing one.
                cabecera.defecto = larga      ? DefectoTarjeta::LineaDemasiadoLarga
                                   : comillas ? DefectoTarjeta::ParametroNoValido
                                              : DefectoTarjeta::LineaSinDosPuntos;
            }
            return cabecera;
        }
        leido = true;
        if (c == '"') {
            // A ':' between quotes is part of a parameter and does not end the header. The quotes
            // are stored too, as Analizar needs them to split.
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
    std::string_view resto = texto;
    // Within a card the mark stays, and EsNombre then refuses the name.
    if (!modo.enTarjeta && resto.starts_with(kBomUtf8)) {
        resto.remove_prefix(kBomUtf8.size());
    }
    // A header that was cut is not analysed, since its last parameter may be incomplete.
    cabecera.defecto = larga ? DefectoTarjeta::LineaDemasiadoLarga : Analizar(resto, cabecera);
    if (cabecera.defecto != DefectoTarjeta::Ninguno) {
        // Discards the value here, so that after a Rota line the next call starts on a new line.
        Valor(modo.version21, false, nullptr, 0);
    }
    cabecera.tipo =
        cabecera.defecto == DefectoTarjeta::Ninguno ? TipoLinea::Propiedad : TipoLinea::Rota;
    return cabecera;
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
    bool igual = false;
    for (;;) {
        // Searches only the block in hand; a longer value is taken in several runs.
        const std::size_t fin = FinDeTramo(m_bloque.data(), m_pos, m_fin);
        if (fin > m_pos) {
            const std::string_view tramo(m_bloque.data() + m_pos, fin - m_pos);
            // Only the byte just before the line end matters, and it is remembered across blocks,
            // so an '=' closing one block joins a line end opening the next.
            igual = tramo.back() == '=';
            if (valor != nullptr) {
                const std::size_t cabida = limite - std::min(limite, valor->size());
                valor->append(tramo.substr(0, cabida));
                cabe = cabe && tramo.size() <= cabida;
            }
            m_pos = fin;
            continue;
        }
        // After a run this is a line end, the end of the input, or the first byte of a fresh
        // block, which is added singly below.
        const int c = Fisico();
        if (c == kFinLinea) {
            // A QUOTED-PRINTABLE soft break: "Mar=" and "ia" on the next line give "Maria". The
            // next line is joined whether or not it starts with white space.
            if (quotedPrintable && igual) {
                // Once the value has overflowed, its last stored byte may not be this '=', so it
                // is left alone.
                if (valor != nullptr && cabe) {
                    valor->pop_back();
                }
                // Without this, an empty next line would pass for another soft break and take a
                // byte off the value.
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
