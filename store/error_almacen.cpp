// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/error_almacen.h"

#include <cstdio>

namespace tulmira {

namespace {

// Builds the store's exceptions, whose messages start with the file's name and include a fixed
// text for the kind. A runtime_error's text is set at construction, so the factories compose it
// first, pass it to the private constructor and then fill in the detail that their kind carries.
// Sistema is ConCausa with the kind EntradaSalida. The switch has no default: a value that matches
// no case leaves it and gets the plain "error".
const char* Nombre(TipoError tipo) {
    switch (tipo) {
        case TipoError::ArchivoNoEncontrado:
            return "file not found";
        case TipoError::EntradaMasAllaDelFin:
            return "input past end of file";
        case TipoError::SubindiceFueraDeIntervalo:
            return "subscript out of range";
        case TipoError::Desbordamiento:
            return "overflow";
        case TipoError::LineaMalFormada:
            return "malformed line";
        case TipoError::CaracterNoValido:
            return "character the line format cannot carry";
        case TipoError::EntradaSalida:
            return "I/O error";
        case TipoError::ArchivoEnUso:
            return "file in use by another program";
        case TipoError::NoEsArchivoRegular:
            return "not a regular file";
        case TipoError::DirectorioNoEscribible:
            return "directory cannot be written";
        case TipoError::PropietarioNoConservado:
            return "owner or group cannot be kept";
        case TipoError::NoEsDirectorio:
            return "not a directory";
        case TipoError::SinCapacidad:
            return "no room for more records";
        case TipoError::DirectorioNoEncontrado:
            return "directory not found";
        case TipoError::EnlaceRoto:
            return "symbolic link to nothing";
    }
    return "error";
}

}  // namespace

ErrorAlmacen::ErrorAlmacen(TipoError tipo, std::string archivo, const std::string& mensaje)
    : std::runtime_error(mensaje), m_tipo(tipo), m_archivo(std::move(archivo)) {}

// Desbordamiento on personas.dat reads "personas.dat: overflow".
ErrorAlmacen::ErrorAlmacen(TipoError tipo, const std::string& archivo)
    : ErrorAlmacen(tipo, archivo, archivo + ": " + Nombre(tipo)) {}

ErrorAlmacen ErrorAlmacen::Sistema(const std::string& archivo, int numeroError) {
    return ConCausa(TipoError::EntradaSalida, archivo, numeroError);
}

ErrorAlmacen ErrorAlmacen::ConCausa(TipoError tipo, const std::string& archivo, int numeroError) {
    // The generic category takes the number as a POSIX errno value, so Causa() can be compared
    // with std::errc.
    std::error_code causa(numeroError, std::generic_category());
    ErrorAlmacen error(tipo, archivo, archivo + ": " + Nombre(tipo) + ": " + causa.message());
    error.m_causa = causa;
    return error;
}

ErrorAlmacen ErrorAlmacen::MalFormada(const std::string& archivo, long linea,
                                      DefectoLinea defecto) {
    ErrorAlmacen error(
        TipoError::LineaMalFormada, archivo,
        archivo + ":" + std::to_string(linea) + ": " + Nombre(TipoError::LineaMalFormada));
    error.m_linea = linea;
    error.m_defecto = defecto;
    return error;
}

ErrorAlmacen ErrorAlmacen::Caracter(const std::string& archivo, char32_t caracter) {
    // Room for "U+", the eight hex digits a 32-bit value can need, and the final null: 11 bytes.
    // Shorter values are padded to four digits, so a double quote gives U+0022.
    char codigo[16];
    std::snprintf(codigo, sizeof codigo, "U+%04X", static_cast<unsigned>(caracter));
    ErrorAlmacen error(TipoError::CaracterNoValido, archivo,
                       archivo + ": " + Nombre(TipoError::CaracterNoValido) + ": " + codigo);
    error.m_caracter = caracter;
    return error;
}

}  // namespace tulmira
