// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <csignal>

#include <sys/resource.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Resultado {
    QProcess::ExitStatus estado = QProcess::CrashExit;
    int codigo = -1;
    QString salida;
    QString error;
};

// Runs the built program with no display at all, so anything that needs one fails.
Resultado Ejecutar(const QStringList& argumentos, QProcess& proceso) {
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        entorno.remove(QString::fromLatin1(variable));
    }
    proceso.setProcessEnvironment(entorno);
    proceso.start(QStringLiteral(TULMIRA_PROGRAMA), argumentos);
    Resultado resultado;
    if (!proceso.waitForFinished(20000)) {
        proceso.kill();
        proceso.waitForFinished();
        return resultado;
    }
    resultado.estado = proceso.exitStatus();
    resultado.codigo = proceso.exitCode();
    resultado.salida = QString::fromUtf8(proceso.readAllStandardOutput());
    resultado.error = QString::fromUtf8(proceso.readAllStandardError());
    return resultado;
}

QString PrimeraLinea(const QString& texto) {
    return texto.section(u'\n', 0, 0);
}

}  // namespace

class PruebaLineaOrdenes : public QObject {
    Q_OBJECT

private slots:
    void lineaDeOrdenes_data();
    void lineaDeOrdenes();
    void salidaQueFalla_data();
    void salidaQueFalla();
};

void PruebaLineaOrdenes::lineaDeOrdenes_data() {
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<int>("codigo");
    // The first line of standard output when the status is 0, of standard error otherwise.
    QTest::addColumn<QString>("primeraLinea");

    const QString ayuda = QStringLiteral("Uso: tulmira [OPCIÓN…] [ARCHIVO.vcf…]");
    const QString version = QStringLiteral("tulmira " TULMIRA_VERSION);
    QTest::newRow("--help") << QStringList{"--help"} << 0 << ayuda;
    QTest::newRow("-h") << QStringList{"-h"} << 0 << ayuda;
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version;
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version;
    QTest::newRow("ayuda antes que versión") << QStringList{"--version", "--help"} << 0 << ayuda;
    QTest::newRow("una opción de Qt pasa")
        << QStringList{"-platform", "offscreen", "--version"} << 0 << version;

    QTest::newRow("opción desconocida")
        << QStringList{"--desconocida"} << 2
        << QStringLiteral("tulmira: opción desconocida: «--desconocida».");
    QTest::newRow("letra desconocida") << QStringList{"-x", "--version"} << 2
                                       << QStringLiteral("tulmira: opción desconocida: «-x».");
    QTest::newRow("dos desconocidas")
        << QStringList{"-x", "--y=1"} << 2
        << QStringLiteral("tulmira: opciones desconocidas: «-x», «--y».");
    QTest::newRow("valor que no se admite")
        << QStringList{"--help=sí"} << 2
        << QStringLiteral("tulmira: la opción «--help» no admite valor.");
    QTest::newRow("valor que falta")
        << QStringList{"-style"} << 2
        << QStringLiteral("tulmira: falta el valor de la opción «-style».");
    QTest::newRow("argumento tras una exportación")
        << QStringList{"--exportar-vdir", "d", "personas.dat"} << 2
        << QStringLiteral("tulmira: argumento no admitido: «personas.dat».");
    QTest::newRow("dos argumentos")
        << QStringList{"--importar-vdir", "d", "a", "b"} << 2
        << QStringLiteral("tulmira: argumentos no admitidos: «a», «b».");
    QTest::newRow("opción tras --") << QStringList{"--exportar-vcard", "-", "--", "--help"} << 2
                                    << QStringLiteral("tulmira: argumento no admitido: «--help».");
    QTest::newRow("argumento vacío")
        << QStringList{""} << 2 << QStringLiteral("tulmira: argumento no admitido: «».");
    QTest::newRow("versión de vCard que no existe")
        << QStringList{"--exportar-vcard", "-", "--version-vcard", "2.1"} << 2
        << QStringLiteral("tulmira: la versión de vCard «2.1» no vale: use 3.0 o 4.0.");
    QTest::newRow("versión de vCard vacía")
        << QStringList{"--exportar-vdir", "d", "--version-vcard="} << 2
        << QStringLiteral("tulmira: la versión de vCard «» no vale: use 3.0 o 4.0.");
    QTest::newRow("versión de vCard sin exportar")
        << QStringList{"--importar-vcard", "a.vcf", "--version-vcard", "4.0"} << 2
        << QStringLiteral(
               "tulmira: la opción «--version-vcard» solo vale con «--exportar-vcard» o "
               "«--exportar-vdir».");
    QTest::newRow("versión de vCard dos veces")
        << QStringList{"--exportar-vcard", "-", "--version-vcard", "4.0", "--version-vcard", "4.0"}
        << 2 << QStringLiteral("tulmira: la opción «--version-vcard» va una sola vez.");
    QTest::newRow("exportar e importar")
        << QStringList{"--importar-vdir", "d", "--exportar-vcard", "-"} << 2
        << QStringLiteral(
               "tulmira: las opciones «--exportar-vcard» y «--importar-vdir» no pueden ir juntas.");
    QTest::newRow("exportar a dos archivos")
        << QStringList{"--exportar-vcard", "a", "--exportar-vcard", "b"} << 2
        << QStringLiteral("tulmira: la opción «--exportar-vcard» va una sola vez.");
    QTest::newRow("nombre de archivo vacío")
        << QStringList{"--importar-vcard", ""} << 2
        << QStringLiteral("tulmira: falta el valor de la opción «--importar-vcard».");
    QTest::newRow("sin archivo que importar")
        << QStringList{"--importar-vcard"} << 2
        << QStringLiteral("tulmira: falta el valor de la opción «--importar-vcard».");
}

void PruebaLineaOrdenes::lineaDeOrdenes() {
    QFETCH(QStringList, argumentos);
    QFETCH(int, codigo);
    QFETCH(QString, primeraLinea);

    QProcess proceso;
    const Resultado resultado = Ejecutar(argumentos, proceso);
    QCOMPARE(resultado.estado, QProcess::NormalExit);
    QCOMPARE(resultado.codigo, codigo);
    if (codigo == 0) {
        QCOMPARE(PrimeraLinea(resultado.salida), primeraLinea);
        QCOMPARE(resultado.error, QString());
    } else {
        QCOMPARE(PrimeraLinea(resultado.error), primeraLinea);
        // The usage follows the error.
        QCOMPARE(resultado.error.section(u'\n', 1, 1),
                 QStringLiteral("Uso: tulmira [OPCIÓN…] [ARCHIVO.vcf…]"));
        QCOMPARE(resultado.salida, QString());
    }
    QVERIFY(resultado.salida.isEmpty() || resultado.salida.endsWith(u'\n'));
}

void PruebaLineaOrdenes::salidaQueFalla_data() {
    QTest::addColumn<bool>("limiteDeTamano");
    QTest::newRow("disco lleno") << false;
    // Without SIGXFSZ ignored, the limit kills the program instead.
    QTest::newRow("límite de tamaño de archivo") << true;
}

void PruebaLineaOrdenes::salidaQueFalla() {
    QFETCH(bool, limiteDeTamano);

    QTemporaryDir directorio;
    QVERIFY(directorio.isValid());
    QProcess proceso;
    if (limiteDeTamano) {
        proceso.setStandardOutputFile(directorio.filePath(QStringLiteral("salida")));
        proceso.setChildProcessModifier([] {
            // The default action, whatever the test runner inherited, and no byte allowed.
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit limite{0, 0};
            setrlimit(RLIMIT_FSIZE, &limite);
        });
    } else {
        proceso.setStandardOutputFile(QStringLiteral("/dev/full"));
    }
    for (const char* opcion : {"--version", "--help"}) {
        const Resultado resultado = Ejecutar({QString::fromLatin1(opcion)}, proceso);
        QCOMPARE(resultado.estado, QProcess::NormalExit);
        QCOMPARE(resultado.codigo, 1);
        QCOMPARE(resultado.error,
                 QStringLiteral("tulmira: no se pudo escribir en la salida estándar.\n"));
    }
}

QTEST_GUILESS_MAIN(PruebaLineaOrdenes)

#include "test_linea_ordenes.moc"
