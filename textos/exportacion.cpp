// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "textos/exportacion.h"

#include "textos/citar.h"

namespace tulmira {

namespace {

// Composes the Spanish messages about exports and returns them as strings, without printing
// anything. Both summaries start from Exportados, which picks singular or plural and leaves the
// sentence open, so that TextoExportacion can close it with a full stop and TextoExportacionVdir
// can go on with the file counts. File names arrive raw and are quoted here through CitarArchivo.
std::string Cantidad(std::size_t n, const char* singular, const char* plural) {
    return std::to_string(n) + (n == 1 ? singular : plural);
}

std::string Exportados(std::size_t contactos, std::string_view destino, std::string_view origen) {
    std::string texto = contactos == 1
                            ? std::string("Se exportó 1 contacto")
                            : "Se exportaron " + std::to_string(contactos) + " contactos";
    if (!origen.empty()) {
        texto += " de " + CitarArchivo(origen);
    }
    return texto + " a " + CitarArchivo(destino);
}

}  // namespace

std::string TextoExportacion(std::size_t contactos, std::string_view destino,
                             std::string_view origen) {
    return Exportados(contactos, destino, origen) + ".";
}

std::string TextoExportacionVdir(const ResultadoVdir& resultado, std::string_view directorio) {
    // The empty origin makes Exportados leave out its "de «...»" part.
    std::string texto = Exportados(resultado.contactos, directorio, {});
    // The files left alone are the contacts minus the files written: 5 contacts with 2 written
    // give "2 archivos escritos y 3 sin cambios". `escritos` must therefore not exceed
    // `contactos`.
    texto += ": " + Cantidad(resultado.escritos, " archivo escrito y ", " archivos escritos y ") +
             std::to_string(resultado.contactos - resultado.escritos) + " sin cambios.";
    if (resultado.borrados > 0) {
        texto += resultado.borrados == 1
                     ? std::string(" Se borró 1 archivo")
                     : " Se borraron " + std::to_string(resultado.borrados) + " archivos";
        texto += " de contactos que ya no están.";
    }
    return texto;
}

std::string TextoDestinoEsDatos(std::string_view destino) {
    return CitarArchivo(destino) +
           " es el archivo de los contactos; la exportación necesita otro nombre. No se cambió "
           "nada.";
}

std::string TextoNoExportarADatos(std::string_view destino) {
    return "No se puede exportar a " + CitarArchivo(destino) +
           ", que es el propio archivo de contactos. No se cambió nada.";
}

// Starts in lower case, as do the three messages after it, while those before it start with a
// capital or the quoted name; a caller that shows it alone gets a sentence without a capital.
std::string TextoSalidaEsDatos(std::string_view datos) {
    return "la salida estándar es el archivo de los contactos " + CitarArchivo(datos) +
           "; la exportación necesita otro destino. No se cambió nada.";
}

std::string TextoSalidaVaciaDatos(std::string_view datos) {
    return "la salida estándar es el archivo de los contactos " + CitarArchivo(datos) +
           ", y la redirección («>») lo vació antes de que Tulmira lo leyera: los contactos que "
           "tenía ya no están en él. Tulmira no escribió nada.";
}

std::string TextoSalidaNoEscrita() {
    return "no se pudo escribir en la salida estándar.";
}

std::string TextoSinMemoria() {
    return "no queda memoria.";
}

}  // namespace tulmira
