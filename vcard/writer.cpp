// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer.h"

#include <cerrno>
#include <istream>
#include <ostream>

#include "line_format.h"
#include "prodid.h"
#include "store_error.h"
#include "utf8.h"

namespace tulmira {

namespace {

// Octets per physical line, not counting its CR LF; a continuation's leading space counts.
constexpr std::size_t kOctetosPorLinea = 75;

bool EsContinuacion(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

// Appends one content line, folded so that no UTF-8 sequence is split, and its CR LF.
void AnadirLinea(std::string& salida, std::string_view linea) {
    std::size_t cabe = kOctetosPorLinea;
    while (linea.size() > cabe) {
        std::size_t corte = cabe;
        while (EsContinuacion(linea[corte])) {
            --corte;
        }
        salida.append(linea.substr(0, corte)).append("\r\n ");
        linea.remove_prefix(corte);
        cabe = kOctetosPorLinea - 1;
    }
    salida.append(linea).append("\r\n");
}

// A text value's escapes. The specials are ASCII, so escaping UTF-8 bytes is exact.
std::string Escapar(std::string_view texto) {
    std::string escapado;
    escapado.reserve(texto.size());
    for (const char c : texto) {
        switch (c) {
            case '\\':
                escapado += "\\\\";
                break;
            case ',':
                escapado += "\\,";
                break;
            case ';':
                escapado += "\\;";
                break;
            case '\n':
                escapado += "\\n";
                break;
            case '\r':  // no escape exists, and written as is it would end the line
                break;
            default:
                escapado += c;
        }
    }
    return escapado;
}

std::string Valor(std::u32string_view texto) {
    return Escapar(Utf8(Recortar(texto)));
}

}  // namespace

std::string_view VersionTulmira() {
    return TULMIRA_VERSION;
}

std::string TarjetaVcard(const Persona& p, std::string_view uid, const OpcionesVcard& opciones) {
    const bool v4 = opciones.version == VersionVcard::V40;
    const std::string apellido = Valor(p.Apellido.Texto());
    const std::string nombre = Valor(p.Nombre.Texto());
    const std::string direccion = Valor(p.Direccion.Texto());
    const std::string telefono = Valor(p.Telefono.Texto());
    const std::string email = Valor(p.Email.Texto());

    std::string tarjeta;
    AnadirLinea(tarjeta, "BEGIN:VCARD");
    AnadirLinea(tarjeta, v4 ? "VERSION:4.0" : "VERSION:3.0");
    AnadirLinea(tarjeta, "PRODID:" + Escapar(Prodid(opciones.versionPrograma)));
    AnadirLinea(tarjeta, std::string(v4 ? "UID:urn:uuid:" : "UID:").append(uid));
    // 3.0 requires N and FN; 4.0 requires FN. Both may be empty, so an empty record is valid.
    AnadirLinea(tarjeta, "N:" + apellido + ";" + nombre + ";;;");
    AnadirLinea(tarjeta,
                "FN:" + nombre + (nombre.empty() || apellido.empty() ? "" : " ") + apellido);
    if (!direccion.empty()) {
        AnadirLinea(tarjeta, "ADR:;;" + direccion + ";;;;");
    }
    if (!telefono.empty()) {
        AnadirLinea(tarjeta, "TEL:" + telefono);
    }
    if (!email.empty()) {
        AnadirLinea(tarjeta, "EMAIL:" + email);
    }
    AnadirLinea(tarjeta, "END:VCARD");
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
