// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "store/persona.h"
#include "vcard/escritor.h"
#include "vcard/mapeo.h"

namespace tulmira {

// The hidden file, inside the vdir, that holds what both sides agreed on at the last sync; not a
// `*.vcf`, so vdirsyncer and khard pass it over.
inline constexpr const char* kArchivoEstado = ".tulmira-estado";

enum class ModoSincronizacion {
    AmbosLados,  // a three-way merge: changes made on either side reach the other
    Exportar,    // personas.dat is the truth: cards follow it, nothing comes back
};

// A contact changed on both sides in one field to different values: the card keeps its version
// (and so does the record paired with it), and Tulmira's is kept as a contact and card of its own.
struct ConflictoSincronizacion {
    Persona tarjeta;
    Persona tulmira;
};

struct ResultadoSincronizacion {
    // personas.dat
    std::size_t registrosAgregados = 0;
    std::size_t registrosCambiados = 0;
    std::size_t registrosBorrados = 0;
    // the directory
    std::size_t tarjetasAgregadas = 0;
    std::size_t tarjetasCambiadas = 0;
    std::size_t tarjetasBorradas = 0;
    std::size_t contactos = 0;  // records in personas.dat once done
    std::size_t tarjetas = 0;   // cards the directory holds for them once done
    std::vector<ConflictoSincronizacion> conflictos;
    // Cards that came in with something to report (cut, folded, ...) or were refused, in the
    // import's terms; a refused card stays as it is and comes back at every sync.
    std::vector<TarjetaImportada> anotadas;
    // False when the records would not fit in personas.dat: then nothing was changed anywhere.
    bool cabe = true;
    std::size_t esperando = 0;  // records the cards would add
    std::size_t caben = 0;      // records personas.dat has room for

    // Whether anything was written, personas.dat, a card or the state.
    bool Cambios() const;
};

// Merges personas.dat (`datos`) and the vdir `directorio` (made if missing; its parent must
// exist) under both their locks, from the state kept in kArchivoEstado. Every file is changed
// through a new file renamed over it: personas.dat first, checked again against what was read,
// then each card (keeping its mode, owner and group, and every line of it Tulmira does not map),
// then the state; a run killed at any point ends, at the next run, where it would have. A card
// file is removed only when its contact is gone and the file is what the state says it was;
// in Exportar mode only when Tulmira wrote every byte of it. Errors throw ErrorAlmacen, and
// when one is thrown before the first rename nothing was changed.
ResultadoSincronizacion SincronizarVdir(const std::filesystem::path& datos,
                                        const std::filesystem::path& directorio,
                                        ModoSincronizacion modo = ModoSincronizacion::AmbosLados,
                                        const OpcionesVcard& opciones = {});

}  // namespace tulmira
