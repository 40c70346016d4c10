// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/intercambio_vcard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "store/archivos.h"
#include "ui/mensajes.h"
#include "vcard/exportar.h"
#include "vcard/importacion.h"
#include "vcard/texto_mostrable.h"

namespace tulmira {

namespace {

std::filesystem::path Ruta(const QString& archivo) {
    return {QFile::encodeName(archivo).toStdString()};
}

QString Nombrado(const QString& texto) {
    return QStringLiteral("«%1»").arg(texto);
}

// A file name may hold controls that would reorder or hide the text around it.
QString NombreSeguro(const QString& nombre) {
    return QString::fromStdString(TextoMostrable(nombre.toStdString(), 60));
}

// The files as the question names them: up to three by name, more by their number.
QString Origen(const QStringList& archivos) {
    if (archivos.size() > 3) {
        return QStringLiteral("%1 archivos").arg(archivos.size());
    }
    QStringList nombres;
    for (const QString& archivo : archivos) {
        nombres << Nombrado(NombreSeguro(QFileInfo(archivo).fileName()));
    }
    const QString ultimo = nombres.takeLast();
    return nombres.isEmpty() ? ultimo : nombres.join(QStringLiteral(", ")) + " y " + ultimo;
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
    const QString datos = Nombrado(QString::fromLatin1(kArchivoDatos));
    const QString resumen = QString::fromStdString(importacion.Resumen(Momento::Antes));
    for (const std::string& problema : importacion.Problemas()) {
        pregunta.detalles += QString::fromStdString(problema) + u'\n';
    }
    pregunta.detalles.chop(1);
    if (!importacion.Cabe() || importacion.Entran() == 0) {
        pregunta.texto = resumen + QStringLiteral("\n\nNo se cambia nada en %1.").arg(datos);
        Preguntar(padre, pregunta);
        return false;
    }
    pregunta.texto = QStringLiteral("¿Importar en %1 los contactos de %2?\n\n%3")
                         .arg(datos, Origen(archivos), resumen);
    pregunta.accion = QStringLiteral("Importar");
    if (!Preguntar(padre, pregunta)) {
        return false;
    }
    importacion.Escribir();
    MostrarMensaje(padre, Gravedad::Informacion,
                   QString::fromStdString(importacion.Resumen(Momento::Despues)));
    return true;
}

std::optional<std::size_t> ExportarContactos(const std::filesystem::path& destino) {
    return ExportarArchivo(kArchivoDatos, destino);
}

}  // namespace tulmira
