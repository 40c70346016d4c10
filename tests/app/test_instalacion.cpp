// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Base name of the installed icons, without size or extension; iconos() adds both when it builds
// each path.
const QString kIcono = QStringLiteral("io.github.tulmira.Tulmira");

// `codigo` stays at -1 unless the program ended normally, so a check for 0 also rules out one that
// did not start, crashed or ran out of time.
struct Salida {
    int codigo = -1;
    QByteArray salida;
    QByteArray error;
};

// Blocks until the program ends or 60 seconds pass, then hands back both streams whatever the
// outcome, so that a failing check can show what was written to standard error.
Salida Ejecutar(const QString& programa, const QStringList& argumentos,
                const QProcessEnvironment& entorno = QProcessEnvironment::systemEnvironment()) {
    QProcess proceso;
    proceso.setProcessEnvironment(entorno);
    proceso.start(programa, argumentos);
    Salida salida;
    if (proceso.waitForFinished(60000) && proceso.exitStatus() == QProcess::NormalExit) {
        salida.codigo = proceso.exitCode();
    }
    salida.salida = proceso.readAllStandardOutput();
    salida.error = proceso.readAllStandardError();
    return salida;
}

}  // namespace

// What `cmake --install` puts in a prefix, looked at as the desktop would.
class PruebaInstalacion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void iconos_data();
    void iconos();
    void temaDeIconos();
    void version_data();
    void version();
    void rutaDeBusqueda_data();
    void rutaDeBusqueda();

private:
    QString Instalado(const QString& ruta) const { return m_prefijo.filePath(ruta); }

    // Shared by all the tests and deleted with the object. It is filled once, in initTestCase().
    QTemporaryDir m_prefijo;
};

// Qt Test runs this before the other slots and skips them if it fails, so they can count on an
// installed prefix.
void PruebaInstalacion::initTestCase() {
    QVERIFY(m_prefijo.isValid());
    // `--prefix` overrides the prefix set when the build was configured, so nothing is written to
    // the system's own directories.
    const Salida instalacion = Ejecutar(QStringLiteral(TULMIRA_CMAKE),
                                        {QStringLiteral("--install"), QStringLiteral(TULMIRA_BUILD),
                                         QStringLiteral("--prefix"), m_prefijo.path()});
    QVERIFY2(instalacion.codigo == 0, instalacion.error.constData());
}

// The factor is the icon's side divided by the source's: 48 comes from the 16-pixel source times
// 3, 256 from the 32-pixel one times 8.
void PruebaInstalacion::iconos_data() {
    QTest::addColumn<int>("tamano");
    QTest::addColumn<QString>("origen");
    QTest::addColumn<int>("factor");
    QTest::newRow("16") << 16 << "tulmira-16.xpm" << 1;
    QTest::newRow("32") << 32 << "tulmira-32.xpm" << 1;
    QTest::newRow("48") << 48 << "tulmira-16.xpm" << 3;
    QTest::newRow("64") << 64 << "tulmira-32.xpm" << 2;
    QTest::newRow("128") << 128 << "tulmira-32.xpm" << 4;
    QTest::newRow("256") << 256 << "tulmira-32.xpm" << 8;
}

// Each pixel of the source is a factor × factor block of the same colour: no smoothing.
void PruebaInstalacion::iconos() {
    QFETCH(int, tamano);
    QFETCH(QString, origen);
    QFETCH(int, factor);

    // Both images go to the same format so that pixel values can be compared directly. A missing
    // or unreadable file gives a null image, which the size check below turns into a failure.
    const QImage imagen =
        QImage(Instalado(
                   QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(tamano).arg(kIcono)),
               "PNG")
            .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(imagen.size(), QSize(tamano, tamano));
    const QImage fuente = QImage(QStringLiteral(TULMIRA_FUENTES "/resources/") + origen)
                              .convertToFormat(QImage::Format_ARGB32);
    // This also keeps the divisions in the loop within the source: at size 48 and factor 3, the
    // last column 47 maps to 15.
    QCOMPARE(fuente.size() * factor, imagen.size());
    for (int y = 0; y < tamano; ++y) {
        for (int x = 0; x < tamano; ++x) {
            // Integer division sends a whole block to one source pixel: with factor 3, columns 0
            // to 2 read column 0 and columns 3 to 5 read column 1.
            if (imagen.pixel(x, y) != fuente.pixel(x / factor, y / factor)) {
                QFAIL(qPrintable(
                    QStringLiteral("El píxel (%1, %2) no es el de la fuente.").arg(x).arg(y)));
            }
        }
    }
}

// Only the prefix is searched, with the hicolor theme's index beside the icons as a system has it.
void PruebaInstalacion::temaDeIconos() {
    const QString indice = Instalado(QStringLiteral("share/icons/hicolor/index.theme"));
    // QFile::copy() does not overwrite, so this also fails if the prefix already holds an
    // index.theme.
    QVERIFY2(QFile::copy(QStringLiteral("/usr/share/icons/hicolor/index.theme"), indice),
             "Falta /usr/share/icons/hicolor/index.theme (paquete hicolor-icon-theme).");
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // Replaces the inherited list instead of adding to it; otherwise an icon installed on the
    // system could hide one that the prefix lacks.
    entorno.insert(QStringLiteral("XDG_DATA_DIRS"), Instalado(QStringLiteral("share")));
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Salida comprobacion = Ejecutar(QStringLiteral(TULMIRA_COMPROBAR_ICONO), {}, entorno);

    QVERIFY2(comprobacion.codigo == 0, comprobacion.error.constData());
    QStringList tamanos = QString::fromLatin1(comprobacion.salida).split(u'\n', Qt::SkipEmptyParts);
    // The order is that of text, not of numbers, which is why 128x128 comes before 16x16 in the
    // expected list.
    tamanos.sort();
    QCOMPARE(tamanos, (QStringList{"128x128", "16x16", "256x256", "32x32", "48x48", "64x64"}));
}

void PruebaInstalacion::version_data() {
    QTest::addColumn<QString>("archivo");
    QTest::addColumn<QString>("esperado");
    // Raw pieces and macros join into one literal, so the quotes around the date and the version
    // are part of the text searched for.
    const QString manual = QStringLiteral(R"(.TH "tulmira" "1" ")" TULMIRA_FECHA
                                          R"(" "Tulmira )" TULMIRA_VERSION R"(")");
    QTest::newRow("metainfo") << "share/metainfo/io.github.tulmira.Tulmira.metainfo.xml"
                              << QStringLiteral(R"(<release version=")" TULMIRA_VERSION
                                                R"(" date=")" TULMIRA_FECHA R"(")");
    QTest::newRow("manual") << "share/man/man1/tulmira.1.gz" << manual;
    QTest::newRow("manual en español") << "share/man/es/man1/tulmira.1.gz" << manual;
    QTest::newRow("registro de cambios")
        << "share/doc/tulmira/changelog.gz"
        << QStringLiteral("tulmira (" TULMIRA_VERSION ") unstable; urgency=medium\n");
}

void PruebaInstalacion::version() {
    QFETCH(QString, archivo);
    QFETCH(QString, esperado);

    // With `-f`, `gzip -dc` copies input that is not compressed unchanged, so the plain XML file
    // and the .gz files take the same path.
    const Salida contenido =
        Ejecutar(QStringLiteral("gzip"), {QStringLiteral("-dcf"), Instalado(archivo)});
    QVERIFY2(contenido.codigo == 0, contenido.error.constData());
    QVERIFY2(QString::fromUtf8(contenido.salida).contains(esperado), qPrintable(esperado));
}

void PruebaInstalacion::rutaDeBusqueda_data() {
    QTest::addColumn<QString>("binario");
    // Both trees are examined because CMake can rewrite a binary's search path when it installs
    // it.
    const QString build = QStringLiteral(TULMIRA_BUILD);
    QTest::newRow("program, build tree") << build + QStringLiteral("/app/tulmira");
    QTest::newRow("window module, build tree")
        << build + QStringLiteral("/lib/tulmira/tulmira-ventana.so");
    QTest::newRow("program, installed") << Instalado(QStringLiteral("bin/tulmira"));
    QTest::newRow("window module, installed")
        << Instalado(QStringLiteral("lib/tulmira/tulmira-ventana.so"));
}

// A library search path entry that is empty or relative is looked up from wherever the program
// is started, whose files may be anyone's.
void PruebaInstalacion::rutaDeBusqueda() {
    QFETCH(QString, binario);
    QVERIFY2(QFile::exists(binario), qPrintable(binario));
    const Salida dinamica = Ejecutar(QStringLiteral("readelf"), {QStringLiteral("-d"), binario});
    QVERIFY2(dinamica.codigo == 0, dinamica.error.constData());
    for (const QByteArray& linea : dinamica.salida.split('\n')) {
        // A binary with neither tag has no search path of its own and passes.
        if (!linea.contains("(RPATH)") && !linea.contains("(RUNPATH)")) {
            continue;
        }
        // readelf prints the value in brackets: `[/a:/b]` becomes `/a:/b`, then the entries `/a`
        // and `/b`. An empty value still splits into one empty entry, which fails below.
        const QByteArray ruta = linea.mid(linea.indexOf('[') + 1).chopped(1);
        for (const QByteArray& entrada : ruta.split(':')) {
            QVERIFY2(entrada.startsWith('/'), linea.constData());
        }
    }
}

QTEST_GUILESS_MAIN(PruebaInstalacion)

#include "test_instalacion.moc"
