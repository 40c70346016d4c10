// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/texto_error.h"

#include <cerrno>

#include "store/ordenar.h"

namespace tulmira {

namespace {

// Gives a phrase without capital or full stop, because TextoError sets it after the colon of its
// LineaMalFormada message.
QString Defecto(DefectoLinea defecto) {
    switch (defecto) {
        case DefectoLinea::LineaEnBlanco:
            return QStringLiteral("la línea está en blanco");
        case DefectoLinea::ValorSinComillas:
            return QStringLiteral("un valor no empieza con comillas");
        case DefectoLinea::ValorSinCerrar:
            return QStringLiteral("un valor no cierra sus comillas");
        case DefectoLinea::FaltanValores:
            return QStringLiteral("tiene menos de cinco valores");
        case DefectoLinea::SobranValores:
            return QStringLiteral("tiene más de cinco valores");
        case DefectoLinea::TextoTrasValor:
            return QStringLiteral("hay texto tras un valor");
        case DefectoLinea::LineaDemasiadoLarga:
            return QStringLiteral("línea demasiado larga");
        case DefectoLinea::Ninguno:
            break;
    }
    // Reached by Ninguno and by a value outside the enumerators, so that the sentence built around
    // it still has an ending.
    return QStringLiteral("defecto desconocido");
}

// Our own words for every reason a user can meet; the system's texts are English.
QString Motivo(std::error_code causa) {
    // A code of zero means that no error was recorded; it is tested first, or the default case
    // would report system error number 0.
    if (!causa) {
        return QStringLiteral("causa desconocida");
    }
    // Only the number is compared with the errno constants, not the category, so the cause has to
    // carry errno values.
    switch (causa.value()) {
        case EACCES:
        case EPERM:
            return QStringLiteral("permiso denegado");
        case ENOENT:
            return QStringLiteral("no existe");
        case ENOTDIR:
            return QStringLiteral("una parte de la ruta no es un directorio");
        case ELOOP:
            return QStringLiteral("demasiados enlaces simbólicos encadenados");
        case ENAMETOOLONG:
            return QStringLiteral("el nombre es demasiado largo");
        // A used-up quota is told like a full disk.
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("no queda espacio en el disco");
        case EISDIR:
            return QStringLiteral("es un directorio");
        case EFBIG:
            return QStringLiteral("el archivo es demasiado grande");
        case EROFS:
            return QStringLiteral("sistema de archivos de solo lectura");
        case EIO:
            return QStringLiteral("error del dispositivo");
        // The first is the limit of the process, the second that of the whole system.
        case EMFILE:
        case ENFILE:
            return QStringLiteral("hay demasiados archivos abiertos");
        case ENOMEM:
            return QStringLiteral("no queda memoria");
        case EBUSY:
        case ETXTBSY:
            return QStringLiteral("está ocupado");
        case EEXIST:
            return QStringLiteral("ya existe");
        case EXDEV:
            return QStringLiteral("está en otro sistema de archivos");
        default:
            // The number stays in the text so that a cause without words of its own can still be
            // looked up: a value of 22 gives «error del sistema número 22».
            return QStringLiteral("error del sistema número %1").arg(causa.value());
    }
}

}  // namespace

// The kind of error picks the sentence, which is filled from the parts of the error that kind
// uses: the line and its defect, the rejected character, or the cause put into words by Motivo.
// The file name goes into all of them.
QString TextoError(const ErrorAlmacen& error) {
    // fromStdString decodes the name as UTF-8; bytes that are not valid UTF-8 show as replacement
    // characters.
    const QString archivo = QStringLiteral("«%1»").arg(QString::fromStdString(error.Archivo()));
    switch (error.Tipo()) {
        case TipoError::ArchivoNoEncontrado:
            return QStringLiteral("No se encontró el archivo %1.").arg(archivo);
        case TipoError::EntradaMasAllaDelFin:
            return QStringLiteral("Se intentó leer más allá del final del archivo %1.")
                .arg(archivo);
        case TipoError::SubindiceFueraDeIntervalo:
        // An import past the capacity is told as the sort of its result would tell it.
        case TipoError::SinCapacidad:
            // arg fills every place marked %2, so the one limit appears twice.
            return QStringLiteral(
                       "Subíndice fuera del intervalo: el archivo %1 tiene más de %2 contactos, y "
                       "Tulmira muestra como máximo %2.")
                .arg(archivo)
                .arg(kCapacidad);
        case TipoError::Desbordamiento:
            return QStringLiteral(
                       "Desbordamiento: el archivo %1 tiene 256 registros o más, y Tulmira no "
                       "puede "
                       "recorrerlo.")
                .arg(archivo);
        case TipoError::LineaMalFormada:
            // The number goes in first and the two strings in a single arg call, which does not
            // search the inserted text again: a file name that contains %3 stays as it is.
            return QStringLiteral("La línea %1 del archivo %2 no tiene el formato esperado: %3.")
                .arg(error.Linea())
                .arg(archivo, Defecto(error.Defecto()));
        case TipoError::CaracterNoValido:
            // The code point is written in upper-case hexadecimal with at least four digits: 0x416
            // becomes 416 and then 0416, while 0x1F600 keeps its five digits, since rightJustified
            // does not cut longer text by default.
            return QStringLiteral("El archivo %1 no puede guardar el carácter U+%2.")
                .arg(archivo, QString::number(static_cast<uint>(error.CaracterRechazado()), 16)
                                  .toUpper()
                                  .rightJustified(4, QLatin1Char('0')));
        case TipoError::EntradaSalida:
            return QStringLiteral("Error de entrada/salida en el archivo %1: %2.")
                .arg(archivo, Motivo(error.Causa()));
        case TipoError::ArchivoEnUso:
            return QStringLiteral(
                       "Otro programa está usando el archivo %1. No se cambió nada; inténtelo de "
                       "nuevo dentro de un momento.")
                .arg(archivo);
        case TipoError::NoEsDirectorio:
            return QStringLiteral("%1 no es un directorio.").arg(archivo);
        case TipoError::NoEsArchivoRegular:
            // The cause serves here only to tell a directory from the other things that are not
            // regular files; it is not shown.
            return error.Causa().value() == EISDIR
                       ? QStringLiteral("%1 es un directorio, no un archivo.").arg(archivo)
                       : QStringLiteral(
                             "%1 no es un archivo normal (es una tubería, un dispositivo o un "
                             "socket); Tulmira no lo abre.")
                             .arg(archivo);
        case TipoError::DirectorioNoEscribible:
            return QStringLiteral(
                       "No se puede escribir en el directorio %1 (%2): Tulmira guarda cada "
                       "cambio en un archivo nuevo dentro de ese directorio. No se cambió nada.")
                .arg(archivo, Motivo(error.Causa()));
        case TipoError::PropietarioNoConservado:
            return QStringLiteral(
                       "El archivo %1 pertenece a otro usuario o grupo, y Tulmira no puede "
                       "conservarlo al guardar (%2). No se cambió nada.")
                .arg(archivo, Motivo(error.Causa()));
    }
    // The cases above all return, so this general text is reached only by a value that none of
    // them names.
    return QStringLiteral("Error en el archivo %1.").arg(archivo);
}

}  // namespace tulmira
