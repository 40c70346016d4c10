// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/linea_ordenes.h"

namespace tulmira {

// Runs an export or an import on personas.dat in the working directory, with no window and no
// QCoreApplication: the summary goes to standard output, the problems to standard error. Returns
// the exit status: for an export 0, or 1 on an error; for an import 0 when every card is in the
// file (imported now, already there, or repeated), 1 when nothing was written (an error, the
// capacity, every card refused), 3 when some cards were refused and the rest are in the file.
// A summary lost after a file was changed leaves the status of what was done.
int Intercambiar(const Orden& orden);

}  // namespace tulmira
