// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/escritor.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <istream>
#include <ostream>
#include <type_traits>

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

// The lines after the header, appended to `tarjeta`; `linea` is room for each one.
void AnadirCuerpo(std::string& tarjeta, std::string& linea, const Persona& p, std::string_view uid,
                  VersionVcard version) {
    const bool v4 = version == VersionVcard::V40;
    linea.assign(v4 ? "UID:urn:uuid:" : "UID:").append(uid);
    AnadirLinea(tarjeta, linea);
    // 3.0 requires N and FN; 4.0 requires FN. Both may be empty, so an empty record is valid.
    const std::u32string_view apellido = Recortar(p.Apellido.Texto());
    const std::u32string_view nombre = Recortar(p.Nombre.Texto());
    linea.assign("N:");
    AnadirEscapado(linea, apellido);
    const bool conApellido = linea.size() > 2;
    linea += ';';
    const std::size_t antesNombre = linea.size();
    AnadirEscapado(linea, nombre);
    const bool conNombre = linea.size() > antesNombre;
    linea.append(";;;");
    AnadirLinea(tarjeta, linea);
    linea.assign("FN:");
    AnadirEscapado(linea, nombre);
    if (conNombre && conApellido) {
        linea += ' ';
    }
    AnadirEscapado(linea, apellido);
    AnadirLinea(tarjeta, linea);
    const auto campo = [&](std::string_view inicio, std::u32string_view texto,
                           std::string_view fin) {
        if (!Recortar(texto).empty()) {
            linea.assign(inicio);
            AnadirEscapado(linea, Recortar(texto));
            linea.append(fin);
            AnadirLinea(tarjeta, linea);
        }
    };
    campo("ADR:;;", p.Direccion.Texto(), ";;;;");
    campo("TEL:", p.Telefono.Texto(), "");
    campo("EMAIL:", p.Email.Texto(), "");
    AnadirLinea(tarjeta, "END:VCARD");
}

}  // namespace

std::string ValorTexto(std::u32string_view texto) {
    std::string valor;
    AnadirEscapado(valor, texto);
    return valor;
}

std::string TarjetaVcard(const Persona& p, std::string_view uid, const OpcionesVcard& opciones) {
    std::string tarjeta = Cabecera(opciones);
    std::string linea;
    AnadirCuerpo(tarjeta, linea, p, uid, opciones.version);
    return tarjeta;
}

ExportadorVcard::ExportadorVcard(OpcionesVcard opciones, const LineasRepetidas* repetidas)
    : m_opciones(std::move(opciones)), m_uids(repetidas), m_cabecera(Cabecera(m_opciones)) {}

TarjetaExportada ExportadorVcard::Exportar(const Persona& p) {
    TarjetaExportada tarjeta;
    tarjeta.uid = m_uids.Siguiente(p);
    tarjeta.texto = m_cabecera;
    AnadirCuerpo(tarjeta.texto, m_linea, p, tarjeta.uid, m_opciones.version);
    return tarjeta;
}

void ExportadorVcard::Anadir(std::string& salida, const Persona& p, std::string_view linea) {
    const std::string_view uid = m_uids.SiguienteDeLinea(linea);
    salida.append(m_cabecera);
    AnadirCuerpo(salida, m_linea, p, uid, m_opciones.version);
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
    constexpr std::size_t kTanda = 64 * 1024;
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
        const std::string_view linea = lector.LeerLinea();
        exportador.Anadir(texto, DecodificarLinea(linea), linea);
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
