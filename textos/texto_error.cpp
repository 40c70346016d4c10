// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "textos/texto_error.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "store/ordenar.h"
#include "textos/citar.h"

namespace tulmira {

namespace {

// Turns a storage error into one complete Spanish message for the user. TextoError switches on the
// type of the error and builds a sentence around the quoted file name; Defecto fills in what is
// wrong with a line, from a table, and Motivo words a system error code. TextoResumenPerdido adds
// a sentence to TextoError's result, while TextoErrorInesperado serves failures that carry no
// ErrorAlmacen. No state is kept, so the calls need no order.
struct TextoDefecto {
    DefectoLinea defecto;
    const char* texto;
};

// Each text completes a sentence that TextoError opens with "no tiene el formato esperado: " and
// closes with a full stop, so a row starts in lower case and has no final punctuation.
constexpr TextoDefecto kDefectos[] = {
    {DefectoLinea::LineaEnBlanco, "la línea está en blanco"},
    {DefectoLinea::ValorSinComillas, "un valor no empieza con comillas"},
    {DefectoLinea::ValorSinCerrar, "un valor no cierra sus comillas"},
    {DefectoLinea::FaltanValores, "tiene menos de cinco valores"},
    {DefectoLinea::SobranValores, "tiene más de cinco valores"},
    {DefectoLinea::TextoTrasValor, "hay texto tras un valor"},
    {DefectoLinea::LineaDemasiadoLarga, "línea demasiado larga"},
};

std::string Defecto(DefectoLinea defecto) {
    // Rows are matched by value, so their order is free. A DefectoLinea added without a row still
    // compiles and gets the fallback text below.
    for (const TextoDefecto& conocido : kDefectos) {
        if (conocido.defecto == defecto) {
            return conocido.texto;
        }
    }
    return "defecto desconocido";
}

// Our own words for every reason a user can meet; the system's texts are English.
std::string Motivo(std::error_code causa) {
    // A zero code means that no cause was recorded; without this test it would reach the default
    // and read "error del sistema número 0".
    if (!causa) {
        return "causa desconocida";
    }
    // Compares the bare number and not the error category, so the code passed in must hold an
    // errno value. The texts are fragments without capital or full stop, because TextoError sets
    // them after a colon or inside parentheses.
    switch (causa.value()) {
        case EACCES:
        case EPERM:
            return "permiso denegado";
        case ENOENT:
            return "no existe";
        case ENOTDIR:
            return "una parte de la ruta no es un directorio";
        case ELOOP:
            return "demasiados enlaces simbólicos encadenados";
        case ENAMETOOLONG:
            return "el nombre es demasiado largo";
        case ENOSPC:
        case EDQUOT:
            return "no queda espacio en el disco";
        case EISDIR:
            return "es un directorio";
        case EFBIG:
            return "el archivo es demasiado grande";
        case EROFS:
            return "sistema de archivos de solo lectura";
        case EIO:
            return "error del dispositivo";
        case EMFILE:
        case ENFILE:
            return "hay demasiados archivos abiertos";
        case ENOMEM:
            return "no queda memoria";
        case EBUSY:
        case ETXTBSY:
            return "está ocupado";
        case EEXIST:
            return "ya existe";
        case EXDEV:
            return "está en otro sistema de archivos";
        // What a standard stream can meet: closed or opened the other way, non-blocking, a
        // pipe or a socket whose other end went away, a terminal that hung up.
        case EBADF:
            return "no está abierto, o no para esta operación";
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        // On Linux both names stand for the same number, and a repeated case label does not
        // compile; this one exists only where the numbers differ.
        case EWOULDBLOCK:
#endif
            return "está en modo no bloqueante y no estaba listo";
        case EPIPE:
            return "la tubería está cerrada: el programa que leía ya no lee";
        case ECONNRESET:
            return "el otro extremo cortó la conexión";
        case ENOTCONN:
            return "el socket no está conectado";
        case ETIMEDOUT:
            return "se agotó el tiempo de espera";
        case ENXIO:
        case ENODEV:
            return "el dispositivo no está disponible";
        case EINVAL:
            return "el sistema no admite esta operación o este nombre";
        case ESPIPE:
            return "no admite desplazarse en él (es una tubería o un socket)";
        case EINTR:
            return "una señal interrumpió la operación";
        default:
            // Keeps the number, so that a cause without words of its own can still be looked up.
            return "error del sistema número " + std::to_string(causa.value());
    }
}

}  // namespace

std::string TextoError(const ErrorAlmacen& error) {
    const std::string archivo = CitarArchivo(error.Archivo());
    switch (error.Tipo()) {
        case TipoError::ArchivoNoEncontrado:
            return "No se encontró el archivo " + archivo + ".";
        case TipoError::EntradaMasAllaDelFin:
            return "Se intentó leer más allá del final del archivo " + archivo + ".";
        case TipoError::SubindiceFueraDeIntervalo:
        // An import past the capacity is told as the sort of its result would tell it.
        case TipoError::SinCapacidad: {
            // Printed twice, as the limit exceeded and as the most that is shown; taking it from
            // kCapacidad keeps the message true if the limit changes.
            const std::string capacidad = std::to_string(kCapacidad);
            return "Subíndice fuera del intervalo: el archivo " + archivo + " tiene más de " +
                   capacidad + " contactos, y Tulmira muestra como máximo " + capacidad + ".";
        }
        // The 256 is spelled out in the text, so it must change together with the 8-bit counters
        // behind this error: frmPersonas::list1_Click throws it with its counter at 255, having
        // read the 256th record without reaching the entry it wants.
        case TipoError::Desbordamiento:
            return "Desbordamiento: el archivo " + archivo +
                   " tiene 256 registros o más, y Tulmira no puede recorrerlo.";
        // The one branch that reads Linea() and Defecto().
        case TipoError::LineaMalFormada:
            return "La línea " + std::to_string(error.Linea()) + " del archivo " + archivo +
                   " no tiene el formato esperado: " + Defecto(error.Defecto()) + ".";
        case TipoError::CaracterNoValido: {
            // Holds "U+", at most eight hexadecimal digits and the terminating null: 11 bytes of
            // the 16.
            char codigo[16];
            // Pads to four digits and grows when more are needed: 0xE9 gives "U+00E9", 0x20AC
            // gives "U+20AC" and 0x1F600 gives "U+1F600". The cast supplies the unsigned that %X
            // expects.
            std::snprintf(codigo, sizeof codigo, "U+%04X",
                          static_cast<unsigned>(error.CaracterRechazado()));
            return "El archivo " + archivo + " no puede guardar el carácter " + codigo + ".";
        }
        case TipoError::EntradaSalida:
            return "Error de entrada/salida en el archivo " + archivo + ": " +
                   Motivo(error.Causa()) + ".";
        case TipoError::ArchivoEnUso:
            return "Otro programa está usando el archivo " + archivo +
                   ". No se cambió nada; inténtelo de nuevo dentro de un momento.";
        case TipoError::NoEsDirectorio:
            return archivo + " no es un directorio.";
        case TipoError::DirectorioNoEncontrado:
            return "No se encontró el directorio " + archivo + ".";
        case TipoError::EnlaceRoto:
            return archivo + " es un enlace simbólico a algo que no existe.";
        case TipoError::NoEsArchivoRegular:
            // The cause picks the wording here: EISDIR names a directory, and any other value, an
            // empty cause included, gets the sentence about pipes, devices and sockets.
            return error.Causa().value() == EISDIR
                       ? archivo + " es un directorio, no un archivo."
                       : archivo +
                             " no es un archivo normal (es una tubería, un dispositivo o un "
                             "socket); Tulmira no lo abre.";
        case TipoError::DirectorioNoEscribible:
            return "No se puede escribir en el directorio " + archivo + " (" +
                   Motivo(error.Causa()) +
                   "): Tulmira guarda cada cambio en un archivo nuevo dentro de ese directorio. "
                   "No se cambió nada.";
        case TipoError::PropietarioNoConservado:
            return "El archivo " + archivo +
                   " pertenece a otro usuario o grupo, y Tulmira no puede conservarlo al guardar "
                   "(" +
                   Motivo(error.Causa()) + "). No se cambió nada.";
    }
    // The switch has no default, so a compiler can warn about a TipoError without a case; a value
    // that matches none ends here.
    return "Error en el archivo " + archivo + ".";
}

std::string TextoResumenPerdido(const ErrorAlmacen& error) {
    // Every text of TextoError ends in a full stop, so a second sentence can follow after a space.
    // A new branch there must keep to that.
    return TextoError(error) + " El cambio ya está hecho; solo se perdió el resumen.";
}

std::string TextoErrorInesperado(const std::exception* error) {
    if (dynamic_cast<const std::bad_alloc*>(error) != nullptr) {
        return "Error inesperado: " + Motivo(std::make_error_code(std::errc::not_enough_memory)) +
               ".";
    }
    const auto* sistema = dynamic_cast<const std::system_error*>(error);
    // Only a number of the system's says why in words of ours.
    if (sistema == nullptr || (sistema->code().category() != std::generic_category() &&
                               sistema->code().category() != std::system_category())) {
        return "Error inesperado.";
    }
    if (const auto* archivo = dynamic_cast<const std::filesystem::filesystem_error*>(error);
        archivo != nullptr && !archivo->path1().empty()) {
        return "Error inesperado en el archivo " + CitarArchivo(archivo->path1().string()) + ": " +
               Motivo(archivo->code()) + ".";
    }
    return "Error inesperado: " + Motivo(sistema->code()) + ".";
}

}  // namespace tulmira
