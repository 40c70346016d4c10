// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

#include "vcard/mapeo.h"
#include "vcard/plan_importacion.h"

namespace tulmira {

class Importacion;

// The texts of an import, UTF-8 plain text, for the command line and a dialog alike.

// What there is to say about one card, one sentence per line: each Aviso, or why it is refused
// or skipped; nothing for a card that goes in unchanged. Worded in the present, so that it reads
// right both before the import (in a dialog) and after it.
std::vector<std::string> TextosTarjeta(const TarjetaImportada& tarjeta, const Decision& decision);

enum class Momento {
    Antes,    // asking whether to import
    Despues,  // telling what was done
};

// How many contacts go in and why the others do not; or that none fit and how many would.
std::string TextoResumen(const PlanImportacion& plan, Momento momento);
// The same for an import; after Escribir, of what was written.
std::string TextoResumen(const Importacion& importacion, Momento momento);

// The texts of every card an import has something to say about, in card order: at most
// kMaximoProblemas, and then a last line that says how many more there were.
std::vector<std::string> TextosProblemas(const Importacion& importacion);

// The files read, as a question names them: up to three by name (UTF-8, as the window has them,
// shown safely), more by their number.
std::string TextoOrigenImportacion(const std::vector<std::string>& archivos);

// Asks whether to import the cards of `origen` into `datos`, followed by the summary.
std::string TextoPreguntaImportacion(const std::string& datos, const std::string& origen,
                                     const std::string& resumen);

// The summary of an import that can add nothing, and that `datos` stays as it is.
std::string TextoNadaQueImportar(const std::string& datos, const std::string& resumen);

}  // namespace tulmira
