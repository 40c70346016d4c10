// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace tulmira {

// Tulmira's settings, in the desktop's configuration directory (~/.config/tulmira/tulmira.conf,
// or under $XDG_CONFIG_HOME).

// The directory the contacts were last synced with; empty before the first sync.
QString DirectorioSincronizacion();
// False when the settings file could not be written.
bool RecordarDirectorioSincronizacion(const QString& directorio);
// Where the settings are kept.
QString ArchivoAjustes();

}  // namespace tulmira
