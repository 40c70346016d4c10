// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/intercambio_vcard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "store/archivos.h"
#include "textos/importacion.h"
#include "ui/mensajes.h"
#include "vcard/exportar.h"
#include "vcard/importacion.h"

namespace tulmira {

namespace {

std::filesystem::path Ruta(const QString& archivo) {
    return {QFile::encodeName(archivo).toStdString()};
}

// The files as the question names them.
std::string Origen(const QStringList& archivos) {
    std::vector<std::string> nombres;
    for (const QString& archivo : archivos) {
        nombres.push_back(QFileInfo(archivo).fileName().toStdString());
    }
    return TextoOrigenImportacion(nombres);
}

}  // namespace

QString NombreMostrado(const QString& archivo) {
    QString relativo = QDir::current().relativeFilePath(archivo);
    if (relativo == QLatin1String("..") || relativo.startsWith(QLatin1String("../")) ||
        QDir::isAbsolutePath(relativo)) {
        return archivo;
    }
    return relativo;
}

QStringList ArchivosVcardArrastrados(const QMimeData& datos) {
    QStringList archivos;
    for (const QUrl& url : datos.urls()) {
        const QString archivo = url.toLocalFile();
        const QString extension = QFileInfo(archivo).suffix();
        if (!url.isLocalFile() ||
            (extension.compare(QLatin1String("vcf"), Qt::CaseInsensitive) != 0 &&
             extension.compare(QLatin1String("vcard"), Qt::CaseInsensitive) != 0)) {
            return {};
        }
        archivos << archivo;
    }
    return archivos;
}

bool ImportarConPregunta(QWidget* padre, const QStringList& archivos) {
    if (archivos.isEmpty()) {
        return false;
    }
    Importacion importacion;
    for (const QString& archivo : archivos) {
        importacion.LeerArchivo(Ruta(NombreMostrado(archivo)));
    }
    Pregunta pregunta;
    const std::string resumen = TextoResumen(importacion, Momento::Antes);
    for (const std::string& problema : TextosProblemas(importacion)) {
        pregunta.detalles += QString::fromStdString(problema) + u'\n';
    }
    pregunta.detalles.chop(1);
    if (!importacion.Cabe() || importacion.Entran() == 0) {
        pregunta.texto = QString::fromStdString(TextoNadaQueImportar(kArchivoDatos, resumen));
        Preguntar(padre, pregunta);
        return false;
    }
    pregunta.texto =
        QString::fromStdString(TextoPreguntaImportacion(kArchivoDatos, Origen(archivos), resumen));
    pregunta.accion = QStringLiteral("Importar");
    if (!Preguntar(padre, pregunta)) {
        return false;
    }
    importacion.Escribir();
    MostrarMensaje(padre, Gravedad::Informacion,
                   QString::fromStdString(TextoResumen(importacion, Momento::Despues)));
    return true;
}

std::optional<std::size_t> ExportarContactos(const std::filesystem::path& destino) {
    return ExportarArchivo(kArchivoDatos, destino);
}

}  // namespace tulmira
