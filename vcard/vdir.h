// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "vcard/escritor.h"

namespace tulmira {

struct ResultadoVdir {
    std::size_t contactos = 0;  // cards, one per record
    std::size_t escritos = 0;   // files new or changed
    std::size_t borrados = 0;   // Tulmira's files of contacts that are gone
};

// One `<UID>.vcf` per record of `datos` in `directorio` (made if missing; its parent must exist),
// under the store's lock on it. A file that already holds its card byte for byte is not touched;
// the others are written beside their name and put in its place whole, replacing a link of that
// name rather than following it; new files get the mode the umask gives. Then every other `.vcf`
// file there that Tulmira wrote (by its PRODID) is removed, and nothing else, as are the hidden
// files of cards an earlier export was killed in the middle of (BorrarAbandonados). `datos` is
// only read; a missing or malformed one throws ErrorAlmacen before anything is written, as does a
// `directorio` that is not a directory, or is missing with the directory above it.
ResultadoVdir ExportarVdir(const std::filesystem::path& datos,
                           const std::filesystem::path& directorio,
                           const OpcionesVcard& opciones = {});

// The files an import of a vdir reads, in name order: what the shell's `*.vcf` gives (no hidden
// files, no recursion) that is, or leads to, a regular file. A missing directory, or one that
// cannot be listed, throws ErrorAlmacen.
std::vector<std::filesystem::path> ArchivosVdir(const std::filesystem::path& directorio);

}  // namespace tulmira
