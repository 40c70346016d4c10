// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace tulmira {

enum class TipoError {
    ArchivoNoEncontrado,        // file not found
    EntradaMasAllaDelFin,       // input past end of file
    SubindiceFueraDeIntervalo,  // subscript out of range
    Desbordamiento,             // overflow
    LineaMalFormada,            // a line not in the written form
    CaracterNoValido,           // a character the line format cannot carry
    EntradaSalida,              // any other I/O failure; Causa() holds the system's reason
    ArchivoEnUso,               // another program holds the lock, or kept changing the file
    NoEsArchivoRegular,         // a FIFO, device, socket or directory where a file should be
    DirectorioNoEscribible,     // the new file cannot be created; Archivo() is the directory
    PropietarioNoConservado,    // the replacement could not be given the file's owner or group
    NoEsDirectorio,             // a file, or anything but a directory, where a directory should be
    SinCapacidad,               // the file has no room for the records to add
    DirectorioNoEncontrado,     // a directory named, or one above a name, does not exist
    EnlaceRoto,                 // a symbolic link that leads to nothing, where a name must be
};

// What is wrong with a malformed line.
enum class DefectoLinea {
    Ninguno,
    LineaEnBlanco,
    ValorSinComillas,
    ValorSinCerrar,
    FaltanValores,
    SobranValores,
    TextoTrasValor,
    LineaDemasiadoLarga,
};

// The one error type of the store: the kind, the file it concerns and whatever detail the kind has.
class ErrorAlmacen : public std::runtime_error {
public:
    ErrorAlmacen(TipoError tipo, const std::string& archivo);

    static ErrorAlmacen Sistema(const std::string& archivo, int numeroError);
    // A kind that also carries the system's reason.
    static ErrorAlmacen ConCausa(TipoError tipo, const std::string& archivo, int numeroError);
    static ErrorAlmacen MalFormada(const std::string& archivo, long linea, DefectoLinea defecto);
    static ErrorAlmacen Caracter(const std::string& archivo, char32_t caracter);

    TipoError Tipo() const { return m_tipo; }
    const std::string& Archivo() const { return m_archivo; }
    std::error_code Causa() const { return m_causa; }
    long Linea() const { return m_linea; }
    DefectoLinea Defecto() const { return m_defecto; }
    char32_t CaracterRechazado() const { return m_caracter; }

private:
    ErrorAlmacen(TipoError tipo, std::string archivo, const std::string& mensaje);

    TipoError m_tipo;
    std::string m_archivo;
    std::error_code m_causa;
    long m_linea = 0;
    DefectoLinea m_defecto = DefectoLinea::Ninguno;
    char32_t m_caracter = 0;
};

}  // namespace tulmira
