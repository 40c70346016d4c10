// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Entorno = QList<std::pair<QString, QString>>;

// A display number no server is on: neither its socket nor its lock file exists.
QString PantallaLibre() {
    // The first number from 300 to 399 with neither file wins: if display 300 has only a leftover
    // lock file, the result is ":301".
    for (int n = 300; n < 400; ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
            return QStringLiteral(":%1").arg(n);
        }
    }
    // With all hundred numbers taken the string is empty, which sinPantalla_data() checks before
    // it builds a row on it.
    return {};
}

}  // namespace

// Opening the window: with no display to open it on, or with its module missing or broken, a
// Spanish message and status 1, never Qt's abort; with a display, the window.
class PruebaPantalla : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sinPantalla_data();
    void sinPantalla();
    void conPantalla_data();
    void conPantalla();
    void moduloQueNoCarga_data();
    void moduloQueNoCarga();

private:
    // One server shared by the whole run, so the rows of conPantalla() all open their windows on
    // it.
    QProcess m_xvfb;
    QString m_pantalla;  // Xvfb's, as DISPLAY names it
    QTemporaryDir m_directorio;

    // Inside the class this name hides the list type of the same name, hence the leading ::
    // wherever the type is meant.
    QProcessEnvironment Entorno(const ::Entorno& variables) const;
};

void PruebaPantalla::initTestCase() {
    QVERIFY(m_directorio.isValid());
    // Xvfb picks a free display itself and writes its number once it takes connections.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("640x480x24")});
    // A missing Xvfb is no failure here: m_pantalla stays empty, conPantalla() skips the rows that
    // need a server, and sinPantalla() still runs.
    if (!m_xvfb.waitForStarted(10000)) {
        return;
    }
    // The number may arrive in pieces, so wait for a whole line. The wait returns false when Xvfb
    // exits or stays silent for ten seconds, which ends the loop.
    while (!m_xvfb.canReadLine() && m_xvfb.waitForReadyRead(10000)) {
    }
    // Descriptor 1 is standard output, so the number is read from there: "5" and a newline become
    // ":5".
    const QByteArray numero = m_xvfb.readLine().trimmed();
    if (!numero.isEmpty()) {
        m_pantalla = QStringLiteral(":") + QString::fromLatin1(numero);
    }
}

void PruebaPantalla::cleanupTestCase() {
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(10000);
    }
}

QProcessEnvironment PruebaPantalla::Entorno(const ::Entorno& variables) const {
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // Whatever desktop the tests are run from must not leak into the program, so each row starts
    // with no display and adds back only what it names.
    for (const char* variable :
         {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
        entorno.remove(QString::fromLatin1(variable));
    }
    for (const auto& [nombre, valor] : variables) {
        // The replacement works in place and the list is const, so it is done on a copy: with Xvfb
        // on ":5", "@xvfb" becomes ":5".
        entorno.insert(nombre, QString(valor).replace(QStringLiteral("@xvfb"), m_pantalla));
    }
    return entorno;
}

void PruebaPantalla::sinPantalla_data() {
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<::Entorno>("entorno");

    const QString libre = PantallaLibre();
    QVERIFY(!libre.isEmpty());
    QTest::newRow("sin nada") << QStringList() << ::Entorno();
    QTest::newRow("con un archivo") << QStringList{"n.vcf"} << ::Entorno();
    QTest::newRow("una opción tras --") << QStringList{"--", "--importar-vcard"} << ::Entorno();
    QTest::newRow("un servidor que no está")
        << QStringList() << ::Entorno{{QStringLiteral("DISPLAY"), libre}};
    QTest::newRow("un DISPLAY que no es un nombre")
        << QStringList() << ::Entorno{{QStringLiteral("DISPLAY"), QStringLiteral("nada")}};
    QTest::newRow("xcb pedido") << QStringList()
                                << ::Entorno{
                                       {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}};
    QTest::newRow("-platform xcb, sin servidor")
        << QStringList{"-platform", "xcb"} << ::Entorno{{QStringLiteral("DISPLAY"), libre}};
    // -display wins over DISPLAY, as for Qt.
    QTest::newRow("-display de un servidor que no está")
        << QStringList{"-display", libre}
        << ::Entorno{{QStringLiteral("DISPLAY"), QStringLiteral("@xvfb")}};
    // A Wayland session whose compositor is gone, and no X server to fall back on.
    QTest::newRow("Wayland que no responde")
        << QStringList()
        << ::Entorno{{QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland")},
                     {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-tulmira")}};
}

void PruebaPantalla::sinPantalla() {
    QFETCH(QStringList, argumentos);
    QFETCH(::Entorno, entorno);

    QProcess proceso;
    proceso.setWorkingDirectory(m_directorio.path());
    proceso.setProcessEnvironment(Entorno(entorno));
    proceso.start(QStringLiteral(TULMIRA_PROGRAMA), argumentos);
    QVERIFY(proceso.waitForFinished(20000));
    QCOMPARE(proceso.exitStatus(), QProcess::NormalExit);
    QCOMPARE(proceso.exitCode(), 1);
    const QString error = QString::fromUtf8(proceso.readAllStandardError());
    QVERIFY2(error.startsWith(
                 QStringLiteral("tulmira: no hay ninguna pantalla en la que abrir la ventana")),
             qPrintable(error));
    // Every option that needs no display is named, so that none looks as if it needed one.
    for (const char* opcion : {"--exportar-vcard", "--exportar-vdir", "--importar-vcard",
                               "--importar-vdir", "--sincronizar-vdir"}) {
        QVERIFY2(error.contains(QLatin1String(opcion)), qPrintable(error));
    }
    QVERIFY2(!error.contains(QStringLiteral("qt.qpa")), qPrintable(error));
    QCOMPARE(proceso.readAllStandardOutput(), QByteArray());
}

void PruebaPantalla::conPantalla_data() {
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<::Entorno>("entorno");

    QTest::newRow("Xvfb") << QStringList()
                          << ::Entorno{{QStringLiteral("DISPLAY"), QStringLiteral("@xvfb")}};
    QTest::newRow("-display de Xvfb") << QStringList{"-display", "@xvfb"} << ::Entorno();
    QTest::newRow("xcb pedido, Xvfb")
        << QStringList()
        << ::Entorno{{QStringLiteral("DISPLAY"), QStringLiteral("@xvfb")},
                     {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}};
    // Wayland gone, Qt falls back on X.
    QTest::newRow("Wayland que no responde, Xvfb")
        << QStringList()
        << ::Entorno{{QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland")},
                     {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-tulmira")},
                     {QStringLiteral("DISPLAY"), QStringLiteral("@xvfb")}};
    QTest::newRow("offscreen") << QStringList()
                               << ::Entorno{{QStringLiteral("QT_QPA_PLATFORM"),
                                             QStringLiteral("offscreen")}};
    QTest::newRow("-platform offscreen") << QStringList{"-platform", "offscreen"} << ::Entorno();
    // An allocator loaded ahead of the C library's, which the window's libraries must use too.
    QTest::newRow("un asignador precargado, Xvfb")
        << QStringList()
        << ::Entorno{{QStringLiteral("DISPLAY"), QStringLiteral("@xvfb")},
                     {QStringLiteral("LD_PRELOAD"), QStringLiteral(TULMIRA_ASIGNADOR)}};
}

void PruebaPantalla::conPantalla() {
    QFETCH(QStringList, argumentos);
    QFETCH(::Entorno, entorno);
    if (m_pantalla.isEmpty() && QTest::currentDataTag() != QStringLiteral("offscreen") &&
        QTest::currentDataTag() != QStringLiteral("-platform offscreen")) {
        QSKIP("Xvfb did not start (Debian's package xvfb)");
    }
#if defined(__SANITIZE_ADDRESS__)
    if (QTest::currentDataTag() == QStringLiteral("un asignador precargado, Xvfb")) {
        QSKIP("AddressSanitizer's allocator must be the first one loaded");
    }
#endif

    QStringList conXvfb;
    for (const QString& argumento : argumentos) {
        conXvfb.append(QString(argumento).replace(QStringLiteral("@xvfb"), m_pantalla));
    }
    QProcess proceso;
    proceso.setWorkingDirectory(m_directorio.path());
    proceso.setProcessEnvironment(Entorno(entorno));
    proceso.start(QStringLiteral(TULMIRA_PROGRAMA), conXvfb);
    QVERIFY(proceso.waitForStarted(20000));
    // Without a display it ends at once; with one the window stays until it is closed.
    const bool termino = proceso.waitForFinished(3000);
    const QString error = QString::fromUtf8(proceso.readAllStandardError());
    if (!termino) {
        proceso.kill();
        proceso.waitForFinished(10000);
    }
    QVERIFY2(!termino, qPrintable(error));
    QVERIFY2(!error.contains(QStringLiteral("pantalla")), qPrintable(error));
}

void PruebaPantalla::moduloQueNoCarga_data() {
    QTest::addColumn<QString>("copia");     // the file copied in the module's place, if any
    QTest::addColumn<QByteArray>("bytes");  // or what is written there

    QTest::newRow("sin el módulo") << QString() << QByteArray();
    QTest::newRow("un archivo que no es una biblioteca") << QString() << QByteArray("no\n");
    QTest::newRow("una biblioteca sin la entrada")
        << QStringLiteral(TULMIRA_OTRA_BIBLIOTECA) << QByteArray();
}

// The program copied into a tree of its own, with the module as a broken installation leaves it.
void PruebaPantalla::moduloQueNoCarga() {
    QFETCH(QString, copia);
    QFETCH(QByteArray, bytes);

    QTemporaryDir arbol;
    QVERIFY(arbol.isValid());
    const QString raiz = QFileInfo(arbol.path()).canonicalFilePath();
    QVERIFY(QDir(raiz).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(raiz).mkpath(QStringLiteral("lib/tulmira")));
    const QString programa = raiz + QStringLiteral("/bin/tulmira");
    QVERIFY(QFile::copy(QStringLiteral(TULMIRA_PROGRAMA), programa));
    const QString modulo = raiz + QStringLiteral("/lib/tulmira/tulmira-ventana.so");
    if (!copia.isEmpty()) {
        QVERIFY(QFile::copy(copia, modulo));
    } else if (!bytes.isEmpty()) {
        QFile archivo(modulo);
        QVERIFY(archivo.open(QIODevice::WriteOnly));
        QCOMPARE(archivo.write(bytes), bytes.size());
    }

    QProcess proceso;
    proceso.setWorkingDirectory(m_directorio.path());
    proceso.setProcessEnvironment(Entorno({{QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}}));
    proceso.start(programa);
    QVERIFY(proceso.waitForFinished(20000));
    QCOMPARE(proceso.exitStatus(), QProcess::NormalExit);
    QCOMPARE(proceso.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(proceso.readAllStandardError()),
             QStringLiteral("tulmira: no se pudo cargar la ventana, que está en «") + modulo +
                 QStringLiteral("»; reinstale Tulmira.\n"));
    QCOMPARE(proceso.readAllStandardOutput(), QByteArray());
}

// No QGuiApplication is made for the test itself, so it can run on a machine without a display.
QTEST_GUILESS_MAIN(PruebaPantalla)

#include "test_pantalla.moc"
