// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogos_archivo.h"

#include <QDir>
#include <QFileDialog>

#include <utility>

namespace tulmira {

namespace {

// Asks the user for the vCard files to import or export, through Qt's file dialogs or through a
// replacement. Each dialog has one function object for the whole process, empty at first: the
// Elegir functions test it at each call, and the Sustituir functions swap it.
ElectorArchivos& ArchivosActual() {
    static ElectorArchivos elector;
    return elector;
}

ElectorDestino& DestinoActual() {
    static ElectorDestino elector;
    return elector;
}

ElectorDirectorio& DirectorioActual() {
    static ElectorDirectorio elector;
    return elector;
}

}  // namespace

QStringList ElegirArchivosVcard(QWidget* padre) {
    if (ArchivosActual()) {
        return ArchivosActual()(padre);
    }
    return QFileDialog::getOpenFileNames(
        padre, QStringLiteral("Importar contactos de vCard"), QDir::currentPath(),
        QStringLiteral("Tarjetas vCard (*.vcf *.vcard);;Todos los archivos (*)"));
}

QString ElegirDestinoVcard(QWidget* padre, const QString& propuesto) {
    if (DestinoActual()) {
        return DestinoActual()(padre, propuesto);
    }
    QFileDialog dialogo(padre, QStringLiteral("Exportar contactos a vCard"), propuesto,
                        QStringLiteral("Tarjetas vCard (*.vcf)"));
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets .vcf, which the window's drop takes.
    dialogo.setDefaultSuffix(QStringLiteral("vcf"));
    if (dialogo.exec() != QDialog::Accepted) {
        return {};
    }
    // value(0) yields an empty string for an empty list, the same answer as a cancelled dialog.
    return dialogo.selectedFiles().value(0);
}

QString ElegirDirectorioSincronizacion(QWidget* padre, const QString& propuesto) {
    if (DirectorioActual()) {
        return DirectorioActual()(padre, propuesto);
    }
    return QFileDialog::getExistingDirectory(padre, QStringLiteral("Sincronizar contactos"),
                                             propuesto);
}

ElectorArchivos SustituirElectorArchivos(ElectorArchivos nuevo) {
    // The first call returns an empty function; handing that back later restores the dialog.
    return std::exchange(ArchivosActual(), std::move(nuevo));
}

ElectorDestino SustituirElectorDestino(ElectorDestino nuevo) {
    return std::exchange(DestinoActual(), std::move(nuevo));
}

ElectorDirectorio SustituirElectorDirectorio(ElectorDirectorio nuevo) {
    return std::exchange(DirectorioActual(), std::move(nuevo));
}

}  // namespace tulmira
