// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "vcard/escritor.h"

namespace tulmira {

struct ResultadoVdir {
    std::size_t contactos = 0;  // cards, one per record
    std::size_t escritos = 0;   // files new or changed
    std::size_t borrados = 0;   // Tulmira's files of contacts that are gone
};

// A card for each record of `datos` in `directorio` (made if missing; its parent must exist): a
// SincronizarVdir that only takes personas.dat's side. A record's card is the one the state pairs
// it with, or one that gives the same five fields, or the `<UID>.vcf` an export named for it, or
// a new `<UID>.vcf`; a card that gives other values has those properties changed in place, and
// one that gives the record's is not touched. A file is removed only when its record is gone and
// it is byte for byte the card Tulmira wrote there. `datos` is only read; a missing or malformed
// one throws ErrorAlmacen before anything is written, as does a `directorio` that is not a
// directory, or is missing with the directory above it.
ResultadoVdir ExportarVdir(const std::filesystem::path& datos,
                           const std::filesystem::path& directorio,
                           const OpcionesVcard& opciones = {});

// Whether a file name is one of a vdir's cards, as the shell's `*.vcf` matches: never a hidden
// file, so never one ArchivoNuevo is writing.
bool EsArchivoVcf(std::string_view nombre);

// A missing directory (EnlaceRoto where it is a link to nothing), or a name that is no directory,
// throws ErrorAlmacen.
void ComprobarVdir(const std::filesystem::path& directorio);

// The files an import of a vdir reads, in name order: what the shell's `*.vcf` gives (no hidden
// files, no recursion) that is, or leads to, a regular file. A missing directory, or one that
// cannot be listed, throws ErrorAlmacen.
std::vector<std::filesystem::path> ArchivosVdir(const std::filesystem::path& directorio);

}  // namespace tulmira
