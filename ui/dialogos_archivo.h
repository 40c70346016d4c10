// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QWidget;

namespace tulmira {

// The standard dialog that picks vCard files to import; nothing when cancelled.
QStringList ElegirArchivosVcard(QWidget* padre);

// The standard dialog that names the vCard file to export to, proposing `propuesto`, with .vcf
// added to a name typed without an extension; empty when cancelled.
QString ElegirDestinoVcard(QWidget* padre, const QString& propuesto);

// The standard dialog that picks the directory to sync the contacts with, opening at
// `propuesto`; empty when cancelled.
QString ElegirDirectorioSincronizacion(QWidget* padre, const QString& propuesto);

// Replace what the dialogs do, so tests can answer them; an empty function brings back the
// dialog. Each returns the one it replaces.
using ElectorArchivos = std::function<QStringList(QWidget* padre)>;
using ElectorDestino = std::function<QString(QWidget* padre, const QString& propuesto)>;
using ElectorDirectorio = std::function<QString(QWidget* padre, const QString& propuesto)>;
ElectorArchivos SustituirElectorArchivos(ElectorArchivos nuevo);
ElectorDestino SustituirElectorDestino(ElectorDestino nuevo);
ElectorDirectorio SustituirElectorDirectorio(ElectorDirectorio nuevo);

}  // namespace tulmira
