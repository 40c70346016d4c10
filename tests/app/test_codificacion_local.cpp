// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <cstdio>

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/comun/registros.h"

namespace {

// What ctest counts as skipped (SKIP_RETURN_CODE).
constexpr int kOmitida = 77;
// Serves both as the directory name localedef writes under LOCPATH and as the value of LC_ALL; the
// two must match for the locale to be found.
constexpr char kLocale[] = "es_ES.ISO-8859-1";

// The locale, built for this run alone (LOCPATH), so that no system locale is needed or changed.
QTemporaryDir* g_locales = nullptr;

// Uses fopen so that the bytes of the name reach the system unchanged. fclose is called even after
// a short write, and its result counts because buffered bytes may fail only then.
bool Guardar(const QByteArray& ruta, const QByteArray& bytes) {
    std::FILE* archivo = std::fopen(ruta.constData(), "wb");
    if (archivo == nullptr) {
        return false;
    }
    const bool escrito = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()),
                                     archivo) == static_cast<std::size_t>(bytes.size());
    return std::fclose(archivo) == 0 && escrito;
}

// A file that cannot be opened reads as empty, so comparing with expected content that is not
// empty fails for a missing file too.
QByteArray Leer(const QByteArray& ruta) {
    QByteArray bytes;
    std::FILE* archivo = std::fopen(ruta.constData(), "rb");
    if (archivo == nullptr) {
        return bytes;
    }
    char bloque[4096];
    std::size_t leido = 0;
    while ((leido = std::fread(bloque, 1, sizeof bloque, archivo)) > 0) {
        bytes.append(bloque, static_cast<qsizetype>(leido));
    }
    std::fclose(archivo);
    return bytes;
}

bool Existe(const QByteArray& ruta) {
    std::FILE* archivo = std::fopen(ruta.constData(), "rb");
    if (archivo != nullptr) {
        std::fclose(archivo);
    }
    return archivo != nullptr;
}

// The bytes go in as given, with no conversion or escaping, so the caller picks the encoding. N
// puts the surname first and FN last: Tarjeta("Uno", "Ana") gives N:Uno;Ana;;; and FN:Ana Uno.
QByteArray Tarjeta(const QByteArray& apellido, const QByteArray& nombre) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + apellido + ';' + nombre + ";;;\r\nFN:" + nombre +
           ' ' + apellido + "\r\nEND:VCARD\r\n";
}

// A run that times out or crashes keeps the code -1, which no row expects, so the test fails on
// it.
struct Salida {
    int codigo = -1;
    QByteArray salida;
    QByteArray error;
};

// Runs the program under the Latin-1 locale with arguments as bytes, which QProcess would pass
// as UTF-8.
Salida EjecutarEnLatin1(const QByteArray& directorio, const QList<QByteArray>& argumentos) {
    QProcess proceso;
    proceso.setWorkingDirectory(QString::fromLatin1(directorio));
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks LANG and the other LC_ variables, but LANGUAGE could still choose the
    // language of translated messages. Without the display variables the run does not depend on
    // the desktop it is started from.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANG",
                                 "LANGUAGE", "LC_CTYPE", "LC_MESSAGES"}) {
        entorno.remove(QString::fromLatin1(variable));
    }
    entorno.insert(QStringLiteral("LOCPATH"), g_locales->path());
    entorno.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(kLocale));
    // The path travels in the environment, so the script needs no quoting for spaces or other
    // special characters in it.
    entorno.insert(QStringLiteral("TULMIRA"), QStringLiteral(TULMIRA_PROGRAMA));
    // exec replaces the shell with the program, so the exit status, and a kill after the time
    // limit, are the program's own.
    QString guion = QStringLiteral("exec \"$TULMIRA\"");
    for (const QByteArray& argumento : argumentos) {
        QString octal;
        for (const char c : argumento) {
            // Each byte becomes a backslash and three octal digits, which the shell's printf turns
            // back into the byte: 0xE9 is 233, written \351. The script is then plain ASCII, which
            // QProcess passes unchanged. The cast keeps bytes above 127 from becoming negative
            // numbers.
            octal += QStringLiteral("\\%1").arg(static_cast<unsigned char>(c), 3, 8, QChar(u'0'));
        }
        // The double quotes keep an argument with spaces whole. Command substitution drops
        // trailing newlines, so an argument cannot end in one.
        guion += QStringLiteral(" \"$(printf '%1')\"").arg(octal);
    }
    proceso.setProcessEnvironment(entorno);
    proceso.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), guion});
    Salida resultado;
    // Waits at most 20 seconds. After that the process is killed and waited for, so that it is not
    // still running when the QProcess is destroyed.
    if (!proceso.waitForFinished(20000) || proceso.exitStatus() != QProcess::NormalExit) {
        proceso.kill();
        proceso.waitForFinished();
        return resultado;
    }
    resultado.codigo = proceso.exitCode();
    resultado.salida = proceso.readAllStandardOutput();
    resultado.error = proceso.readAllStandardError();
    return resultado;
}

}  // namespace

// The command line under a real ISO-8859-1 locale: names are its bytes, messages are in it.
class PruebaCodificacionLocal : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs the two by name: latin1() runs once for each row that latin1_data() adds.
    void latin1_data();
    void latin1();
};

void PruebaCodificacionLocal::latin1_data() {
    QTest::addColumn<QList<QByteArray>>("argumentos");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QByteArray>("salida");  // how it starts
    QTest::addColumn<QByteArray>("error");   // its first line
    QTest::addColumn<QByteArray>("datos");   // personas.dat after
    QTest::addColumn<QByteArray>("creado");  // a file the run leaves, if any

    // The state every run starts from. A row that expects it again checks that the command left
    // the records alone; only the successful import expects conAna.
    const QByteArray antes = QByteArray::fromStdString(Lineas({Registro(U"Cero", U"Nadie")}));
    const QByteArray conAna =
        QByteArray::fromStdString(Lineas({Registro(U"Cero", U"Nadie"), Registro(U"Uno", U"Ana")}));
    QTest::newRow("importar un nombre latino")
        << QList<QByteArray>{"--importar-vcard", "l\xe9.vcf"} << 0
        << QByteArray("Se import\xf3 1 contacto.\n") << QByteArray() << conAna << QByteArray();
    // No file of this name is made, so the import must fail. The literal is split after \xab
    // because a hex escape takes every hex digit that follows, and would swallow the "fa" of
    // "falta".
    QTest::newRow("el nombre en el error")
        << QList<QByteArray>{"--importar-vcard", "falta\xe9.vcf"} << 1 << QByteArray()
        << QByteArray(
               "tulmira: No se encontr\xf3 el archivo \xab"
               "falta\xe9.vcf\xbb.")
        << antes << QByteArray();
    // The file must be created under the single byte E9; latin1() also checks that the two-byte
    // UTF-8 spelling of the name does not exist.
    QTest::newRow("exportar a un nombre latino")
        << QList<QByteArray>{"--exportar-vcard", "copia\xe9.vcf"} << 0
        << QByteArray(
               "Se export\xf3 1 contacto a \xab"
               "copia\xe9.vcf\xbb.\n")
        << QByteArray() << antes << QByteArray("copia\xe9.vcf");
    // The window names files as Qt does, in UTF-8: it cannot open this one.
    QTest::newRow("la ventana")
        << QList<QByteArray>{"l\xe9.vcf"} << 2 << QByteArray()
        << QByteArray(
               "tulmira: la ventana no puede abrir \xabl\xe9.vcf\xbb, cuyo nombre no es "
               "UTF-8; imp\xf3rtelo con \xab--importar-vcard\xbb.")
        << antes << QByteArray();
    // What Latin-1 has no bytes for comes as its nearest, or "?".
    QTest::newRow("la ayuda tras un error")
        << QList<QByteArray>{"--desconocida"} << 2 << QByteArray()
        << QByteArray("tulmira: opci\xf3n desconocida: \xab--desconocida\xbb.") << antes
        << QByteArray();
    // Help that was asked for goes to standard output with code 0, while the unknown option above
    // reports on standard error with code 2. Only the first line of the help is compared.
    QTest::newRow("la ayuda") << QList<QByteArray>{"--help"} << 0
                              << QByteArray("Uso: tulmira [OPCI\xd3N...] [ARCHIVO.vcf...]\n")
                              << QByteArray() << antes << QByteArray();
    // The surname in this card starts with U+2603, which Latin-1 lacks, so the message shows "?"
    // in its place and names the code point. The summary goes to standard output and the reason to
    // standard error.
    QTest::newRow("una tarjeta rechazada")
        << QList<QByteArray>{"--importar-vcard", "omega\xe9.vcf"} << 1
        << QByteArray("No se import\xf3 ning\xfan contacto. De 1 tarjeta: 1 rechazada.\n")
        << QByteArray(
               "Tarjeta 1 de \xab"
               "omega\xe9.vcf\xbb (Ana ?mega): se rechaza: el apellido tiene \xab?\xbb "
               "(U+2603), que el archivo no puede guardar.")
        << antes << QByteArray();
}

void PruebaCodificacionLocal::latin1() {
    QFETCH(QList<QByteArray>, argumentos);
    QFETCH(int, codigo);
    QFETCH(QByteArray, salida);
    QFETCH(QByteArray, error);
    QFETCH(QByteArray, datos);
    QFETCH(QByteArray, creado);

    QTemporaryDir temporal;
    QVERIFY(temporal.isValid());
    const QByteArray directorio = temporal.path().toLatin1() + '/';
    QVERIFY(Guardar(directorio + "personas.dat",
                    QByteArray::fromStdString(Lineas({Registro(U"Cero", U"Nadie")}))));
    QVERIFY(Guardar(directorio + "l\xe9.vcf", Tarjeta("Uno", "Ana")));
    // The bytes E2 98 83 are U+2603 in UTF-8, although the file's name is in Latin-1.
    QVERIFY(Guardar(directorio + "omega\xe9.vcf", Tarjeta("\xe2\x98\x83mega", "Ana")));

    const Salida resultado = EjecutarEnLatin1(directorio, argumentos);
    QCOMPARE(resultado.codigo, codigo);
    QCOMPARE(resultado.salida.left(salida.size()), salida);
    // An expected empty text is a prefix of anything, so the comparison above would accept any
    // output there. This one requires the output to be empty exactly when the row says so.
    QCOMPARE(resultado.salida.isEmpty(), salida.isEmpty());
    QCOMPARE(resultado.error.split('\n').first(), error);
    QCOMPARE(Leer(directorio + "personas.dat"), datos);
    if (!creado.isEmpty()) {
        QVERIFY(Leer(directorio + creado).startsWith("BEGIN:VCARD"));
    }
    // C3 A9 is é in UTF-8. Checked after every row, so a name converted to UTF-8 on the way is
    // caught.
    QVERIFY(!Existe(directorio + QByteArray("copia\xc3\xa9.vcf")));
}

int main(int argc, char* argv[]) {
    QTemporaryDir locales;
    if (!locales.isValid()) {
        return kOmitida;
    }
    QProcess localedef;
    // The output name is a path with slashes, so localedef writes a directory there instead of
    // adding to the system's locale archive.
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QStringLiteral("es_ES"), QStringLiteral("-f"),
                     QStringLiteral("ISO-8859-1"), locales.filePath(QString::fromLatin1(kLocale))});
    // Also true when localedef is not installed and never starts, so a machine without it skips
    // the test instead of failing it.
    if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit ||
        localedef.exitCode() != 0) {
        std::printf("SKIP: localedef could not make %s (install the package locales): %s\n",
                    kLocale, localedef.readAllStandardError().constData());
        return kOmitida;
    }
    // The directory belongs to main and is removed when main returns, after qExec has run every
    // row that uses it.
    g_locales = &locales;
    PruebaCodificacionLocal prueba;
    return QTest::qExec(&prueba, argc, argv);
}

#include "test_codificacion_local.moc"
