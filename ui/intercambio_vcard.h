// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

namespace tulmira {

class Importacion;

// A file as the window opens it and tells the user of it: relative to the working directory,
// which holds personas.dat, when it starts with the working directory's own path; as given
// otherwise. Never cleaned: with "enlace" a symbolic link, "enlace/../a.vcf" is not "a.vcf".
std::filesystem::path RutaMostrada(const std::filesystem::path& archivo);

// RutaMostrada as text, UTF-8, each byte that is not part of a UTF-8 character written as \xNN.
std::string NombreMostrado(const std::filesystem::path& archivo);

// The local files a drag brings, by the bytes their URLs name, if every one is a vCard file by its
// name (.vcf or .vcard, in any case); none otherwise.
std::vector<std::filesystem::path> ArchivosVcardArrastrados(const QMimeData& datos);

// The files read, as a sentence names them: by RutaMostrada, one outside the working directory by
// its name alone, which a long path cut to fit would hide.
std::string OrigenImportacion(const std::vector<std::filesystem::path>& archivos);

// Asks whether to import what `importacion` read from `archivos` into personas.dat, showing what
// would be cut, refused or skipped; when nothing can go in, it only says why. On yes it imports
// and says what was done, and returns true. Storage errors pass as ErrorAlmacen.
bool ImportarConPregunta(QWidget* padre, Importacion& importacion,
                         const std::vector<std::filesystem::path>& archivos);

// Writes every record of personas.dat, in file order and without sorting it, to `destino` as
// vCard 3.0, through a new file renamed over it. Returns how many; nothing, with nothing written,
// when `destino` is personas.dat itself.
std::optional<std::size_t> ExportarContactos(const std::filesystem::path& destino);

}  // namespace tulmira
