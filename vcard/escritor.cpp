// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/escritor.h"

#include <array>
#include <cerrno>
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

// The letter written after a backslash for `c`, or 0 when `c` goes out as it is.
template <typename Caracter>
constexpr char LetraDeEscape(Caracter c) {
    for (const EscapeTexto& escape : kEscapesTexto) {
        if (c == static_cast<Caracter>(escape.caracter)) {
            return escape.letra;
        }
    }
    return 0;
}

// A text value's escapes, from UTF-8 or from code points, gathered in a small block so that the
// string grows a block at a time.
template <typename Texto>
void AnadirEscapado(std::string& salida, Texto texto) {
    std::array<char, 128> bloque{};
    std::size_t n = 0;
    for (const auto c : texto) {
        if (n > bloque.size() - 4) {
            salida.append(bloque.data(), n);
            n = 0;
        }
        if (c == '\r') {
            continue;  // no escape exists, and written as is it would end the line
        }
        if (const char letra = LetraDeEscape(c); letra != 0) {
            bloque[n++] = '\\';
            bloque[n++] = letra;
        } else if constexpr (std::is_same_v<decltype(c), const char32_t>) {
            n += CodificarUtf8(c, bloque.data() + n);
        } else {
            bloque[n++] = c;
        }
    }
    salida.append(bloque.data(), n);
}

std::string Valor(std::u32string_view texto) {
    return ValorTexto(Recortar(texto));
}

}  // namespace

std::string ValorTexto(std::u32string_view texto) {
    std::string valor;
    valor.reserve(texto.size());
    AnadirEscapado(valor, texto);
    return valor;
}

std::string TarjetaVcard(const Persona& p, std::string_view uid, const OpcionesVcard& opciones) {
    const bool v4 = opciones.version == VersionVcard::V40;
    const std::string apellido = Valor(p.Apellido.Texto());
    const std::string nombre = Valor(p.Nombre.Texto());

    std::string tarjeta;
    tarjeta.reserve(512);
    std::string linea;
    const auto siguiente = [&](std::string_view inicio) {
        if (!linea.empty()) {
            AnadirLinea(tarjeta, linea);
        }
        linea.assign(inicio);
    };
    const auto campo = [&](std::string_view inicio, std::u32string_view texto,
                           std::string_view fin) {
        if (!Recortar(texto).empty()) {
            siguiente(inicio);
            AnadirEscapado(linea, Recortar(texto));
            linea.append(fin);
        }
    };
    siguiente("BEGIN:VCARD");
    siguiente(v4 ? "VERSION:4.0" : "VERSION:3.0");
    siguiente("PRODID:");
    AnadirEscapado(linea, std::string_view(Prodid(opciones.versionPrograma)));
    siguiente(v4 ? "UID:urn:uuid:" : "UID:");
    linea.append(uid);
    // 3.0 requires N and FN; 4.0 requires FN. Both may be empty, so an empty record is valid.
    siguiente("N:");
    linea.append(apellido).append(";").append(nombre).append(";;;");
    siguiente("FN:");
    linea.append(nombre).append(nombre.empty() || apellido.empty() ? "" : " ").append(apellido);
    campo("ADR:;;", p.Direccion.Texto(), ";;;;");
    campo("TEL:", p.Telefono.Texto(), "");
    campo("EMAIL:", p.Email.Texto(), "");
    siguiente("END:VCARD");
    AnadirLinea(tarjeta, linea);
    return tarjeta;
}

TarjetaExportada ExportadorVcard::Exportar(const Persona& p) {
    TarjetaExportada tarjeta;
    tarjeta.uid = m_uids.Siguiente(p);
    tarjeta.texto = TarjetaVcard(p, tarjeta.uid, m_opciones);
    return tarjeta;
}

std::size_t ExportarVcard(std::istream& registros, const std::string& archivoRegistros,
                          std::ostream& salida, const std::string& archivoSalida,
                          const OpcionesVcard& opciones) {
    LectorRegistros lector(registros, archivoRegistros);
    ExportadorVcard exportador(opciones);
    std::size_t tarjetas = 0;
    while (!lector.Fin()) {
        const std::string texto = exportador.Exportar(lector.Leer()).texto;
        salida.write(texto.data(), static_cast<std::streamsize>(texto.size()));
        if (!salida) {
            throw ErrorAlmacen::Sistema(archivoSalida, EIO);
        }
        ++tarjetas;
    }
    salida.flush();
    if (!salida) {
        throw ErrorAlmacen::Sistema(archivoSalida, EIO);
    }
    return tarjetas;
}

}  // namespace tulmira
