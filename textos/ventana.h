// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace tulmira {

// What the window says when the file no longer matches its list, or cannot take a contact.
// `apellido` is the contact as the list shows it, `datos` the contact file.

// The list's entry for `apellido` no longer leads to that contact in `datos`.
std::string TextoListaNoAlDia(std::string_view apellido, std::string_view datos);
// The same, and that nothing was changed and the list is loaded again.
std::string TextoListaRecargada(std::string_view apellido, std::string_view datos);

// `datos` already holds as many contacts as the list can load.
std::string TextoSinCapacidad(std::string_view datos);

// Modify appended the new version, then deleting the old one failed with `error`.
std::string TextoFalloAlBorrarAnterior(std::string_view apellido, std::string_view error);
// ... and the append was taken back: the file is as it was.
std::string TextoModificacionDeshecha(std::string_view causa);
// ... and the append could not be taken back: `falloAlDeshacer` says why, or is empty when the
// file had changed since. The list is loaded again.
std::string TextoModificacionAMedias(std::string_view motivo, std::string_view datos,
                                     std::string_view falloAlDeshacer);

// Above the progress of reading the cards of `origen` (as TextoOrigenImportacion names it).
std::string TextoLeyendoTarjetas(std::string_view origen);

}  // namespace tulmira
