// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vcard/sincronizacion.h"

namespace tulmira {

// What a sync did on each side and how many conflicts it kept twice; that nothing needed
// changing; or, when the cards would not fit, how many wait and how many fit.
std::string TextoSincronizacion(const ResultadoSincronizacion& resultado, std::string_view datos,
                                std::string_view directorio);

// One line per card that came in cut, folded or was refused (as an import says it), and per
// conflict, naming both versions.
std::vector<std::string> TextosProblemasSincronizacion(const ResultadoSincronizacion& resultado);

// Why the window synced the directory with personas.dat alone.
enum class SinVdirsyncer {
    NoInstalado,  // no vdirsyncer on PATH
    SinPar,       // its configuration, if readable, has no pair for the directory
};

// Added to the summary when `directorio` was synced with `datos` alone.
std::string TextoSoloConDatos(SinVdirsyncer motivo, std::string_view datos,
                              std::string_view directorio);

// The directory chosen for the window's syncs has a name that is not UTF-8, which the window
// cannot open it by.
std::string TextoDirectorioIlegible(std::string_view directorio);

// The directory chosen for the window's syncs could not be kept in the settings file `ajustes`.
std::string TextoDirectorioNoRecordado(std::string_view directorio, std::string_view ajustes);

// Above the progress of vdirsyncer syncing the pair `par`, before the merge or after it.
std::string TextoEjecutandoVdirsyncer(std::string_view par, bool despues);

// How a run of vdirsyncer that did not succeed ended.
struct FalloVdirsyncer {
    enum class Tipo {
        NoArranca,     // it could not be started
        Interrumpido,  // a signal ended it
        Codigo,        // it exited with a status other than 0
    };
    Tipo tipo = Tipo::Codigo;
    int codigo = 0;
    // The last lines it wrote to standard error, as it wrote them; shown made safe.
    std::vector<std::string> lineas;
};

// The run before the merge failed, so nothing was merged.
std::string TextoFalloVdirsyncerAntes(std::string_view par, const FalloVdirsyncer& fallo,
                                      std::string_view datos, std::string_view directorio);

// Added to the summary when the run after the merge failed, or was cancelled (no `fallo`).
std::string TextoFalloVdirsyncerDespues(std::string_view par, const FalloVdirsyncer* fallo);

}  // namespace tulmira
