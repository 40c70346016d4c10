// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <istream>
#include <optional>
#include <vector>

#include <QString>

namespace tulmira {

// What the window needs of vdirsyncer's configuration: its filesystem storages and its pairs, in
// file order, names and values as the file gives them.
struct ConfiguracionVdirsyncer {
    struct Almacen {
        QString nombre;
        // As written: `~` not yet expanded, maybe relative to the working directory.
        QString ruta;
    };
    struct Par {
        QString nombre;
        QString a;
        QString b;
    };
    std::vector<Almacen> almacenes;
    std::vector<Par> pares;
};

// Reads vdirsyncer's INI file, whose values are JSON: only string values are taken, and only the
// keys the window needs. Nothing when vdirsyncer could not read it either: a line that is neither
// a section, a key nor a comment, a key outside every section, a section or a key given twice.
std::optional<ConfiguracionVdirsyncer> LeerConfiguracionVdirsyncer(std::istream& entrada);

// The file vdirsyncer reads, found as vdirsyncer finds it: $VDIRSYNCER_CONFIG, else
// ~/.vdirsyncer/config if it exists, else $XDG_CONFIG_HOME/vdirsyncer/config, where an unset or
// empty XDG_CONFIG_HOME is ~/.config.
QString ArchivoConfiguracionVdirsyncer();

// The first pair, in file order, with a filesystem storage on either side whose path is
// `directorio`: compared as canonical paths, after `~` is expanded and a relative path is taken
// from the working directory, where vdirsyncer takes it from. Empty when there is none.
QString ParDeDirectorio(const ConfiguracionVdirsyncer& configuracion, const QString& directorio);

struct ParVdirsyncer {
    QString configuracion;
    QString nombre;
};

// The pair that syncs `directorio` in the configuration vdirsyncer reads; nothing when there is
// none or the configuration cannot be read.
std::optional<ParVdirsyncer> BuscarParVdirsyncer(const QString& directorio);

}  // namespace tulmira
