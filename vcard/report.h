// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

#include "vcard/mapeo.h"
#include "vcard/plan_importacion.h"

namespace tulmira {

// The Spanish texts of an import, UTF-8 plain text, for the command line and a dialog alike.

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

}  // namespace tulmira
