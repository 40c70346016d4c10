// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "textos/ventana.h"

#include "store/ordenar.h"
#include "textos/citar.h"

namespace tulmira {

// Builds the window's messages by joining fixed Spanish text with names and with other messages.
// Contact names go through Citar and the data file through CitarArchivo, while finished messages
// are joined as they come. They chain when a modify fails: the window passes the result of
// TextoFalloAlBorrarAnterior on as `causa` or `motivo` of the two functions after it.
std::string TextoListaNoAlDia(std::string_view apellido, std::string_view datos) {
    return "La lista de contactos no está al día: el contacto " + Citar(apellido) +
           " ya no está en esa posición del archivo " + CitarArchivo(datos) + ".";
}

std::string TextoListaRecargada(std::string_view apellido, std::string_view datos) {
    return TextoListaNoAlDia(apellido, datos) + " No se cambió nada; se vuelve a cargar la lista.";
}

std::string TextoSinCapacidad(std::string_view datos) {
    const std::string capacidad = std::to_string(kCapacidad);
    return "El archivo " + CitarArchivo(datos) + " ya tiene " + capacidad +
           " contactos o más, y Tulmira muestra como máximo " + capacidad +
           ". Elimine alguno antes de agregar otro.";
}

std::string TextoFalloAlBorrarAnterior(std::string_view apellido, std::string_view error) {
    // `error` has to be a whole sentence with its own full stop, since the next function in the
    // chain adds another sentence straight after it.
    return "Falló la eliminación de la versión anterior del contacto " + Citar(apellido) + ". " +
           std::string(error);
}

std::string TextoModificacionDeshecha(std::string_view causa) {
    return std::string(causa) + " No se modificó el contacto.";
}

std::string TextoModificacionAMedias(std::string_view motivo, std::string_view datos,
                                     std::string_view falloAlDeshacer) {
    // An empty `falloAlDeshacer` selects the first wording, for an undo that raised no error but
    // took nothing back. Otherwise its text ends this part and brings its own full stop.
    const std::string resultado =
        falloAlDeshacer.empty()
            ? "La versión modificada ya se había agregado al archivo " + CitarArchivo(datos) +
                  " y no se pudo quitar, porque el archivo cambió después."
            : "La versión modificada ya se había agregado al archivo " + CitarArchivo(datos) +
                  ", y falló al quitarla. " + std::string(falloAlDeshacer);
    return std::string(motivo) + " " + resultado + " Compruebe la lista, que se vuelve a cargar.";
}

std::string TextoLeyendoTarjetas(std::string_view origen) {
    return "Leyendo las tarjetas de " + std::string(origen) + "…";
}

}  // namespace tulmira
