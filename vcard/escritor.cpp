// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/escritor.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <type_traits>

#include "store/cp1252.h"
#include "store/error_almacen.h"
#include "store/formato_linea.h"
#include "vcard/escape_texto.h"
#include "vcard/prodid.h"
#include "vcard/utf8.h"

namespace tulmira {

namespace {

// Octets per physical line, not counting its CR LF; a continuation's leading space counts.
constexpr std::size_t kOctetosPorLinea = 75;

}  // namespace

void AnadirLinea(std::string& salida, std::string_view linea, std::string_view finLinea) {
    std::size_t capacidad = kOctetosPorLinea;
    while (linea.size() > capacidad) {
        // Back to the start of the character the cut would split; only a caller's text that is
        // not UTF-8 could leave none, and then it is cut where it falls.
        std::size_t corte = capacidad;
        while (corte > 0 && (static_cast<unsigned char>(linea[corte]) & 0xC0U) == 0x80) {
            --corte;
        }
        if (corte == 0) {
            corte = capacidad;
        }
        salida.append(linea.substr(0, corte)).append(finLinea).append(" ");
        linea.remove_prefix(corte);
        capacidad = kOctetosPorLinea - 1;
    }
    salida.append(linea).append(finLinea);
}

namespace {

// How a text value writes each ASCII character: 0 as it is, the letter that follows a backslash,
// or kQuitar for CR, which has no escape and written as it is would end the line.
constexpr char kQuitar = 1;
constexpr std::array<char, 0x80> kFormaAscii = [] {
    std::array<char, 0x80> forma{};
    for (const EscapeTexto& escape : kEscapesTexto) {
        forma[static_cast<unsigned char>(escape.caracter)] = escape.letra;
    }
    forma['\r'] = kQuitar;
    return forma;
}();

// Appends a text value's escapes, from UTF-8 bytes or from code points.
template <typename Caracter>
void AnadirEscapado(std::string& salida, std::basic_string_view<Caracter> texto) {
    // Room for the longest form, made once: two octets for an escape, four for a code point.
    const std::size_t inicio = salida.size();
    salida.resize(inicio + 4 * texto.size());
    char* destino = salida.data() + inicio;
    for (const Caracter caracter : texto) {
        const auto c =
            static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Caracter>>(caracter));
        if (c < kFormaAscii.size()) {
            const char forma = kFormaAscii[c];
            if (forma == 0) {
                *destino++ = static_cast<char>(c);
            } else if (forma != kQuitar) {
                *destino++ = '\\';
                *destino++ = forma;
            }
        } else if constexpr (std::is_same_v<Caracter, char32_t>) {
            destino += CodificarUtf8(caracter, destino);
        } else {
            *destino++ = caracter;
        }
    }
    salida.resize(static_cast<std::size_t>(destino - salida.data()));
}

// A field's bytes as a record's line holds them, in Windows-1252.
struct TextoCp1252 {
    std::string_view bytes;
};

// What a text value writes for each byte of Windows-1252: its character in UTF-8, or its escape,
// or nothing; at most three octets, with their number last.
constexpr std::array<std::array<char, 4>, 256> kFormaCp1252 = [] {
    std::array<std::array<char, 4>, 256> formas{};
    for (std::size_t b = 0; b < formas.size(); ++b) {
        std::array<char, 4>& forma = formas[b];
        const char32_t c = b >= 0x80 && b <= 0x9F ? kAltoCp1252[b - 0x80] : char32_t(b);
        std::size_t n = 0;
        if (c < kFormaAscii.size() && kFormaAscii[c] != 0) {
            if (kFormaAscii[c] != kQuitar) {
                forma[n++] = '\\';
                forma[n++] = kFormaAscii[c];
            }
        } else if (c < 0x80) {
            forma[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            forma[n++] = static_cast<char>(0xC0 | (c >> 6));
            forma[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            forma[n++] = static_cast<char>(0xE0 | (c >> 12));
            forma[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            forma[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        forma[3] = static_cast<char>(n);
    }
    return formas;
}();

void AnadirEscapado(std::string& salida, TextoCp1252 texto) {
    const std::size_t inicio = salida.size();
    salida.resize(inicio + 4 * texto.bytes.size());
    char* destino = salida.data() + inicio;
    // Four octets written for each byte, of which the table says how many count: no branch.
    for (const char byte : texto.bytes) {
        const std::array<char, 4>& forma = kFormaCp1252[static_cast<unsigned char>(byte)];
        std::memcpy(destino, forma.data(), forma.size());
        destino += forma[3];
    }
    salida.resize(static_cast<std::size_t>(destino - salida.data()));
}

bool Vacio(std::u32string_view texto) {
    return texto.empty();
}

bool Vacio(TextoCp1252 texto) {
    return texto.bytes.empty();
}

// A content line built in place at the end of a card, and folded there only if it must be.
class Linea {
public:
    Linea(std::string& tarjeta, std::string& pliegue, std::string_view inicio)
        : m_tarjeta(tarjeta), m_pliegue(pliegue), m_inicio(tarjeta.size()) {
        m_tarjeta.append(inicio);
    }

    std::string& Texto() { return m_tarjeta; }

    void Terminar() {
        if (m_tarjeta.size() - m_inicio > kOctetosPorLinea) {
            m_pliegue.assign(m_tarjeta, m_inicio);
            m_tarjeta.resize(m_inicio);
            AnadirLinea(m_tarjeta, m_pliegue);
        } else {
            m_tarjeta.append("\r\n");
        }
    }

private:
    std::string& m_tarjeta;
    std::string& m_pliegue;
    std::size_t m_inicio;
};

// BEGIN, VERSION and PRODID, folded: the same on every card with these options.
std::string Cabecera(const OpcionesVcard& opciones) {
    std::string cabecera;
    AnadirLinea(cabecera, "BEGIN:VCARD");
    AnadirLinea(cabecera, opciones.version == VersionVcard::V40 ? "VERSION:4.0" : "VERSION:3.0");
    std::string prodid = "PRODID:";
    AnadirEscapado(prodid, std::string_view(Prodid(opciones.versionPrograma)));
    AnadirLinea(cabecera, prodid);
    return cabecera;
}

// The lines after the header, from the five fields trimmed (Recortar), appended to `tarjeta`.
template <typename Texto>
void AnadirCuerpo(std::string& tarjeta, ExportadorVcard::Espacio& espacio,
                  const std::array<Texto, kNumeroCampos>& campos, std::string_view uid,
                  VersionVcard version) {
    const bool v4 = version == VersionVcard::V40;
    Linea lineaUid(tarjeta, espacio.pliegue, v4 ? "UID:urn:uuid:" : "UID:");
    lineaUid.Texto().append(uid);
    lineaUid.Terminar();
    // 3.0 requires N and FN; 4.0 requires FN. Both may be empty, so an empty record is valid.
    std::string& apellido = espacio.apellido;
    std::string& nombre = espacio.nombre;
    apellido.clear();
    nombre.clear();
    AnadirEscapado(apellido, campos[0]);
    AnadirEscapado(nombre, campos[1]);
    Linea n(tarjeta, espacio.pliegue, "N:");
    n.Texto().append(apellido).append(";").append(nombre).append(";;;");
    n.Terminar();
    Linea fn(tarjeta, espacio.pliegue, "FN:");
    fn.Texto()
        .append(nombre)
        .append(nombre.empty() || apellido.empty() ? "" : " ")
        .append(apellido);
    fn.Terminar();
    const auto campo = [&](std::string_view inicio, const Texto& texto, std::string_view fin) {
        if (!Vacio(texto)) {
            Linea linea(tarjeta, espacio.pliegue, inicio);
            AnadirEscapado(linea.Texto(), texto);
            linea.Texto().append(fin);
            linea.Terminar();
        }
    };
    campo("ADR:;;", campos[2], ";;;;");
    campo("TEL:", campos[3], "");
    campo("EMAIL:", campos[4], "");
    tarjeta.append("END:VCARD\r\n");
}

std::array<std::u32string_view, kNumeroCampos> Campos(const Persona& p) {
    return {Recortar(p.Apellido.Texto()), Recortar(p.Nombre.Texto()), Recortar(p.Direccion.Texto()),
            Recortar(p.Telefono.Texto()), Recortar(p.Email.Texto())};
}

// The same from a line in the written form: each value at its place, spaces trimmed as Recortar
// trims them.
std::array<TextoCp1252, kNumeroCampos> Campos(std::string_view linea) {
    std::array<TextoCp1252, kNumeroCampos> campos;
    std::size_t inicio = 1;  // after the opening quote
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
        std::string_view valor = linea.substr(inicio, kAnchos[i]);
        const std::size_t primero = valor.find_first_not_of(' ');
        valor = primero == std::string_view::npos
                    ? std::string_view()
                    : valor.substr(primero, valor.find_last_not_of(' ') - primero + 1);
        campos[i] = {valor};
        inicio += kAnchos[i] + 3;  // the closing quote, the comma, the next opening quote
    }
    return campos;
}

}  // namespace

std::string ValorTexto(std::u32string_view texto) {
    std::string valor;
    AnadirEscapado(valor, texto);
    return valor;
}

std::string TarjetaVcard(const Persona& p, std::string_view uid, const OpcionesVcard& opciones) {
    std::string tarjeta = Cabecera(opciones);
    ExportadorVcard::Espacio espacio;
    AnadirCuerpo(tarjeta, espacio, Campos(p), uid, opciones.version);
    return tarjeta;
}

ExportadorVcard::ExportadorVcard(OpcionesVcard opciones, const LineasRepetidas* repetidas)
    : m_opciones(std::move(opciones)), m_uids(repetidas), m_cabecera(Cabecera(m_opciones)) {}

TarjetaExportada ExportadorVcard::Exportar(const Persona& p) {
    TarjetaExportada tarjeta;
    tarjeta.uid = m_uids.Siguiente(p);
    tarjeta.texto = m_cabecera;
    AnadirCuerpo(tarjeta.texto, m_espacio, Campos(p), tarjeta.uid, m_opciones.version);
    return tarjeta;
}

void ExportadorVcard::Anadir(std::string& salida, std::string_view linea) {
    const std::string_view uid = m_uids.SiguienteDeLinea(linea);
    salida.append(m_cabecera);
    AnadirCuerpo(salida, m_espacio, Campos(linea), uid, m_opciones.version);
}

std::size_t ExportarVcard(std::istream& registros, const std::string& archivoRegistros,
                          std::ostream& salida, const std::string& archivoSalida,
                          const OpcionesVcard& opciones) {
    return ExportarVcard(registros, archivoRegistros, salida, archivoSalida, opciones, nullptr);
}

std::size_t ExportarVcard(std::istream& registros, const std::string& archivoRegistros,
                          std::ostream& salida, const std::string& archivoSalida,
                          const OpcionesVcard& opciones, const LineasRepetidas* repetidas) {
    LectorRegistros lector(registros, archivoRegistros);
    ExportadorVcard exportador(opciones, repetidas);
    // Cards go out some at a time, so that neither a write per card nor the whole is needed.
    constexpr std::size_t kTanda = std::size_t{64} * 1024;
    std::string texto;
    const auto escribir = [&] {
        salida.write(texto.data(), static_cast<std::streamsize>(texto.size()));
        if (!salida) {
            throw ErrorAlmacen::Sistema(archivoSalida, EIO);
        }
        texto.clear();
    };
    std::size_t tarjetas = 0;
    while (!lector.Fin()) {
        exportador.Anadir(texto, lector.LeerLinea());
        ++tarjetas;
        if (texto.size() >= kTanda) {
            escribir();
        }
    }
    escribir();
    salida.flush();
    if (!salida) {
        throw ErrorAlmacen::Sistema(archivoSalida, EIO);
    }
    return tarjetas;
}

}  // namespace tulmira
