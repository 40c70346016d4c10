// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/linea_ordenes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QList>

#include "textos/citar.h"
#include "textos/codificacion_local.h"
#include "vcard/version.h"

namespace tulmira {

namespace {

const QString kUso = QStringLiteral("Uso: tulmira [OPCIÓN…] [ARCHIVO.vcf…]\n");

const QString kExportarVcard = QStringLiteral("exportar-vcard");
const QString kExportarVdir = QStringLiteral("exportar-vdir");
const QString kImportarVcard = QStringLiteral("importar-vcard");
const QString kImportarVdir = QStringLiteral("importar-vdir");
const QString kSincronizarVdir = QStringLiteral("sincronizar-vdir");
const QString kVersionVcard = QStringLiteral("version-vcard");

// The program's own options, in the order the help lists them. A line break in a description
// continues it in the same column.
QList<QCommandLineOption> OpcionesPropias() {
    return {
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                           QStringLiteral("Muestra esta ayuda y termina.")),
        QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                           QStringLiteral("Muestra la versión y termina.")),
        QCommandLineOption(kExportarVcard,
                           QStringLiteral("Escribe los contactos en ARCHIVO como vCard\n"
                                          "(«-»: en la salida estándar) y termina."),
                           QStringLiteral("ARCHIVO")),
        QCommandLineOption(kVersionVcard,
                           QStringLiteral("La versión de vCard que se exporta: 3.0 (la\n"
                                          "predeterminada) o 4.0."),
                           QStringLiteral("VERSIÓN")),
        QCommandLineOption(kExportarVdir,
                           QStringLiteral("Escribe cada contacto en DIRECTORIO/UID.vcf, borra\n"
                                          "los que escribió para contactos que ya no están\n"
                                          "y termina."),
                           QStringLiteral("DIRECTORIO")),
        QCommandLineOption(kImportarVcard,
                           QStringLiteral("Añade los contactos de los archivos vCard\n"
                                          "(«-»: de la entrada estándar) y termina."),
                           QStringLiteral("ARCHIVO…")),
        QCommandLineOption(kImportarVdir,
                           QStringLiteral("Añade los contactos de los archivos .vcf de\n"
                                          "DIRECTORIO y termina."),
                           QStringLiteral("DIRECTORIO")),
        QCommandLineOption(kSincronizarVdir,
                           QStringLiteral("Lleva a DIRECTORIO los cambios de los contactos y a\n"
                                          "los contactos los de sus archivos .vcf, desde la\n"
                                          "última sincronización, y termina."),
                           QStringLiteral("DIRECTORIO")),
    };
}

struct OpcionAccion {
    const QString& nombre;
    Accion accion;
};

// The options that run without a window; at most one of them at a time.
const std::array<OpcionAccion, 5> kAcciones = {{
    {kExportarVcard, Accion::ExportarVcard},
    {kExportarVdir, Accion::ExportarVdir},
    {kImportarVcard, Accion::ImportarVcard},
    {kImportarVdir, Accion::ImportarVdir},
    {kSincronizarVdir, Accion::SincronizarVdir},
}};

struct OpcionQt {
    const char* nombre;
    bool conValor;
};

// What QGuiApplication, QApplication and the X11 platform read from the command line.
constexpr std::array<OpcionQt, 16> kOpcionesQt = {{
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qmljsdebugger", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"reverse", false},
    {"session", true},
    {"display", true},
    {"geometry", true},
    {"name", true},
    {"style", true},
    {"stylesheet", true},
    {"widgetcount", false},
}};

QList<QCommandLineOption> OpcionesQt() {
    QList<QCommandLineOption> opciones;
    for (const OpcionQt& opcion : kOpcionesQt) {
        QCommandLineOption qt(QString::fromLatin1(opcion.nombre));
        if (opcion.conValor) {
            qt.setValueName(QStringLiteral("VALOR"));
        }
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        opciones.append(qt);
    }
    return opciones;
}

bool TomaValor(const QString& nombre) {
    for (const QCommandLineOption& opcion : OpcionesPropias() + OpcionesQt()) {
        if (opcion.names().contains(nombre)) {
            return !opcion.valueName().isEmpty();
        }
    }
    return false;
}

QString Nombrar(const QString& nombre) {
    return (nombre.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + nombre;
}

// The option as the user typed it, dashes included, which the parser's names leave out.
QString ComoSeEscribio(const QString& nombre, const QStringList& argumentos) {
    for (qsizetype i = 1; i < argumentos.size(); ++i) {
        const QString& argumento = argumentos[i];
        if (argumento == QStringLiteral("--")) {
            break;
        }
        const qsizetype guiones = argumento.startsWith(QStringLiteral("--")) ? 2 : 1;
        QString escrito = argumento.section(u'=', 0, 0);
        if (argumento.startsWith(u'-') && escrito.mid(guiones) == nombre) {
            return escrito;
        }
    }
    return Nombrar(nombre);
}

QString Citar(const QString& texto) {
    return QString::fromStdString(tulmira::Citar(texto.toStdString()));
}

QString Enumerar(const QString& uno, const QString& varios, const QStringList& elementos) {
    QStringList citados;
    for (const QString& elemento : elementos) {
        citados.append(Citar(elemento));
    }
    return (citados.size() == 1 ? uno : varios) + QStringLiteral(": ") +
           citados.join(QStringLiteral(", ")) + u'.';
}

QString ErrorDeAnalisis(const QCommandLineParser& analizador, const QStringList& argumentos) {
    const QStringList desconocidas = analizador.unknownOptionNames();
    if (!desconocidas.isEmpty()) {
        QStringList escritas;
        for (const QString& nombre : desconocidas) {
            escritas.append(ComoSeEscribio(nombre, argumentos));
        }
        return Enumerar(QStringLiteral("opción desconocida"),
                        QStringLiteral("opciones desconocidas"), escritas);
    }
    // The remaining errors are a value missing or one too many; the parser's English text
    // names the option, as typed, between single quotes.
    const QString texto = analizador.errorText();
    const qsizetype inicio = texto.indexOf(u'\'');
    const qsizetype fin = texto.indexOf(u'\'', inicio + 1);
    if (inicio < 0 || fin < 0) {
        return QStringLiteral("la línea de órdenes no es válida.");
    }
    const QString escrita = texto.mid(inicio + 1, fin - inicio - 1);
    QString nombre = escrita;
    while (nombre.startsWith(u'-')) {
        nombre.remove(0, 1);
    }
    if (TomaValor(nombre)) {
        return QStringLiteral("falta el valor de la opción %1.").arg(Citar(escrita));
    }
    return QStringLiteral("la opción %1 no admite valor.").arg(Citar(escrita));
}

QString TextoAyuda() {
    const QList<QCommandLineOption> opciones = OpcionesPropias();
    QStringList columnas;
    for (const QCommandLineOption& opcion : opciones) {
        QStringList nombres;
        for (const QString& nombre : opcion.names()) {
            nombres.append(Nombrar(nombre));
        }
        QString columna = nombres.join(QStringLiteral(", "));
        if (!opcion.valueName().isEmpty()) {
            columna += u' ' + opcion.valueName();
        }
        columnas.append(columna);
    }
    qsizetype ancho = 0;
    for (const QString& columna : columnas) {
        ancho = std::max(ancho, columna.size());
    }

    QString texto = kUso + QStringLiteral(
                               "Libreta de contactos. Sin opciones, abre la ventana, que guarda "
                               "los contactos\nen el archivo personas.dat del directorio "
                               "actual.\n\nOpciones:\n");
    const QString sangria = QStringLiteral("\n") + QString(ancho + 4, u' ');
    for (qsizetype i = 0; i < opciones.size(); ++i) {
        texto += QStringLiteral("  ") + columnas[i].leftJustified(ancho + 2) +
                 QString(opciones[i].description()).replace(u'\n', sangria) + u'\n';
    }
    texto += QStringLiteral(
        "\nCon archivos como argumentos, abre la ventana y propone importar sus contactos.\n"
        "También acepta las opciones de Qt, como -style ESTILO o -platform PLATAFORMA.\n");
    return texto;
}

QString TextoVersion() {
    return QStringLiteral(
               "tulmira %1\n"
               "Copyright © 2026 The Tulmira authors\n"
               "Licencia GPLv3+: GNU GPL versión 3 o posterior "
               "<https://gnu.org/licenses/gpl.html>.\n"
               "Esto es software libre: puede modificarlo y redistribuirlo.\n"
               "No hay NINGUNA GARANTÍA, en la medida que lo permita la ley.\n")
        .arg(QString::fromLatin1(kVersionTulmira.data(),
                                 static_cast<qsizetype>(kVersionTulmira.size())));
}

Orden Salir(int codigo, const QString& salida, const QString& error = {}) {
    Orden orden;
    orden.accion = Accion::Terminar;
    orden.codigo = codigo;
    orden.salida = salida;
    orden.error = error;
    return orden;
}

Orden UsoIncorrecto(const QString& error) {
    return Salir(kSalidaUsoIncorrecto, {},
                 QStringLiteral("tulmira: ") + error + u'\n' + TextoAyuda());
}

bool Escribir(std::FILE* destino, const QString& texto) {
    const std::string bytes = TextoLocal(texto.toStdString());
    return std::fwrite(bytes.data(), 1, bytes.size(), destino) == bytes.size() &&
           std::fflush(destino) == 0;
}

// An argument's bytes as the locale reads them; nothing if it cannot.
std::optional<QString> Argumento(const char* bytes) {
    const std::optional<std::string> utf8 = Utf8DesdeLocal(bytes);
    // Back in the locale's encoding it must be the same bytes, or it would name another file.
    if (!utf8 || LocalDesdeUtf8(*utf8) != std::string(bytes)) {
        return std::nullopt;
    }
    return QString::fromStdString(*utf8);
}

}  // namespace

std::string BytesDelNombre(const QString& nombre) {
    return LocalDesdeUtf8(nombre.toStdString()).value_or(std::string());
}

Orden AnalizarLineaOrdenes(int argc, char* argv[]) {
    // The window, as the parser would say, without building it: the usual start from a menu.
    if (argc <= 1) {
        return {};
    }
    QStringList argumentos;
    for (int i = 0; i < argc; ++i) {
        const std::optional<QString> argumento = Argumento(argv[i]);
        if (!argumento && i > 0) {
            return UsoIncorrecto(
                QStringLiteral("el argumento %1 (%2) no es texto válido en la codificación "
                               "del sistema; Tulmira no puede nombrar ese archivo.")
                    .arg(i)
                    .arg(QString::fromStdString(CitarArchivo(argv[i]))));
        }
        argumentos.append(argumento.value_or(QString()));
    }
    Orden orden = AnalizarLineaOrdenes(argumentos);
    if (orden.accion != Accion::AbrirVentana) {
        return orden;
    }
    // The window names files as Qt does, in UTF-8 whatever the locale.
    for (QString& archivo : orden.archivos) {
        const QByteArray bytes = QByteArray::fromStdString(BytesDelNombre(archivo));
        const QString enQt = QFile::decodeName(bytes);
        if (QFile::encodeName(enQt) != bytes) {
            return UsoIncorrecto(
                QStringLiteral("la ventana no puede abrir %1, cuyo nombre no es UTF-8; "
                               "impórtelo con «--importar-vcard».")
                    .arg(QString::fromStdString(CitarArchivo(bytes.toStdString()))));
        }
        archivo = enQt;
    }
    return orden;
}

Orden AnalizarLineaOrdenes(const QStringList& argumentos) {
    QCommandLineParser analizador;
    // Qt's options are words after one dash, -style or -platform.
    analizador.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    analizador.addOptions(OpcionesPropias() + OpcionesQt());

    if (!analizador.parse(argumentos)) {
        return UsoIncorrecto(ErrorDeAnalisis(analizador, argumentos));
    }
    if (analizador.isSet(QStringLiteral("help"))) {
        return Salir(kSalidaBien, TextoAyuda());
    }
    if (analizador.isSet(QStringLiteral("version"))) {
        return Salir(kSalidaBien, TextoVersion());
    }

    Orden orden;
    QStringList pedidas;
    QString nombre;
    for (const OpcionAccion& opcion : kAcciones) {
        if (analizador.isSet(opcion.nombre)) {
            pedidas.append(Citar(Nombrar(opcion.nombre)));
            orden.accion = opcion.accion;
            nombre = opcion.nombre;
        }
    }
    if (pedidas.size() > 1) {
        return UsoIncorrecto(QStringLiteral("las opciones %1 no pueden ir juntas.")
                                 .arg(pedidas.join(QStringLiteral(" y "))));
    }
    const QStringList posicionales = analizador.positionalArguments();
    QStringList vacios;
    for (const QString& posicional : posicionales) {
        if (posicional.isEmpty()) {
            vacios.append(posicional);
        }
    }
    const auto noAdmitidos = [](const QStringList& argumentos) {
        return UsoIncorrecto(Enumerar(QStringLiteral("argumento no admitido"),
                                      QStringLiteral("argumentos no admitidos"), argumentos));
    };
    if (!vacios.isEmpty()) {
        return noAdmitidos(vacios);
    }

    const bool exporta =
        orden.accion == Accion::ExportarVcard || orden.accion == Accion::ExportarVdir;
    if (analizador.isSet(kVersionVcard)) {
        if (!exporta) {
            return UsoIncorrecto(
                QStringLiteral("la opción «--version-vcard» solo vale con «--exportar-vcard» o "
                               "«--exportar-vdir»."));
        }
        const QStringList versiones = analizador.values(kVersionVcard);
        if (versiones.size() > 1) {
            return UsoIncorrecto(QStringLiteral("la opción «--version-vcard» va una sola vez."));
        }
        if (versiones.front() == QStringLiteral("4.0")) {
            orden.version = VersionVcard::V40;
        } else if (versiones.front() != QStringLiteral("3.0")) {
            return UsoIncorrecto(QStringLiteral("la versión de vCard %1 no vale: use 3.0 o 4.0.")
                                     .arg(Citar(versiones.front())));
        }
    }

    if (orden.accion == Accion::AbrirVentana) {
        orden.archivos = posicionales;
        return orden;
    }
    orden.archivos = analizador.values(nombre);
    if (orden.archivos.contains(QString())) {
        return UsoIncorrecto(
            QStringLiteral("falta el valor de la opción %1.").arg(Citar(Nombrar(nombre))));
    }
    if (orden.accion == Accion::ImportarVcard) {
        orden.archivos += posicionales;
        return orden;
    }
    if (orden.archivos.size() > 1) {
        return UsoIncorrecto(
            QStringLiteral("la opción %1 va una sola vez.").arg(Citar(Nombrar(nombre))));
    }
    if (!posicionales.isEmpty()) {
        return noAdmitidos(posicionales);
    }
    if ((orden.accion == Accion::ExportarVdir || orden.accion == Accion::SincronizarVdir) &&
        orden.archivos.front() == QStringLiteral("-")) {
        return UsoIncorrecto(
            QStringLiteral("«-» no vale como directorio de %1: en las demás "
                           "opciones es la entrada o la salida estándar; para un directorio con "
                           "ese nombre, escriba «./-».")
                .arg(Citar(Nombrar(nombre))));
    }
    return orden;
}

int Responder(const Orden& orden) {
    if (!orden.error.isEmpty()) {
        Escribir(stderr, orden.error);
    }
    if (!orden.salida.isEmpty() && !Escribir(stdout, orden.salida)) {
        Escribir(stderr, QStringLiteral("tulmira: no se pudo escribir en la salida estándar.\n"));
        return kSalidaError;
    }
    return orden.codigo;
}

}  // namespace tulmira
