// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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

// Runs the program in `directorio` with `entrada` as its standard input.
Resultado EjecutarEn(const QString& directorio, const QStringList& argumentos,
                     const QByteArray& entrada = {}) {
    QProcess proceso;
    proceso.setWorkingDirectory(directorio);
    QTemporaryDir temporal;
    const QString archivoEntrada = temporal.filePath(QStringLiteral("entrada"));
    QFile archivo(archivoEntrada);
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(entrada) != entrada.size()) {
        return {};
    }
    archivo.close();
    proceso.setStandardInputFile(archivoEntrada);
    return Ejecutar(argumentos, proceso);
}

// A record's line as the store writes it; ASCII only, so that bytes are characters.
QByteArray Linea(const QByteArray& apellido, const QByteArray& nombre = {},
                 const QByteArray& telefono = {}) {
    const auto campo = [](const QByteArray& valor, int ancho) {
        return '"' + valor.leftJustified(ancho, ' ') + '"';
    };
    return campo(apellido, 25) + ',' + campo(nombre, 20) + ',' + campo({}, 20) + ',' +
           campo(telefono, 15) + ',' + campo({}, 25) + "\r\n";
}

// `texto` as some Windows programs save it: UTF-16, little-endian, after a BOM.
QByteArray Utf16(const QByteArray& texto) {
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : QString::fromUtf8(texto)) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

QByteArray Tarjeta(const QByteArray& apellido, const QByteArray& nombre) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + apellido + ';' + nombre + ";;;\r\nFN:" + nombre +
           ' ' + apellido + "\r\nEND:VCARD\r\n";
}

// `n` records with distinct surnames, in order.
QByteArray Registros(int n) {
    QByteArray bytes;
    for (int i = 0; i < n; ++i) {
        bytes += Linea("Persona " + QByteArray::number(1000 + i));
    }
    return bytes;
}

bool Guardar(const QString& ruta, const QByteArray& bytes) {
    QFile archivo(ruta);
    return archivo.open(QIODevice::WriteOnly) && archivo.write(bytes) == bytes.size();
}

QByteArray Leer(const QString& ruta) {
    QFile archivo(ruta);
    return archivo.open(QIODevice::ReadOnly) ? archivo.readAll() : QByteArray();
}

}  // namespace

class PruebaLineaOrdenes : public QObject {
    Q_OBJECT

private slots:
    void lineaDeOrdenes_data();
    void lineaDeOrdenes();
    void salidaQueFalla_data();
    void salidaQueFalla();
    void importar_data();
    void importar();
    void exportar_data();
    void exportar();
    void nombreIlegible();
    void exportarSinTocarDatos_data();
    void exportarSinTocarDatos();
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
    // How an export to standard output names the failure.
    QTest::addColumn<QString>("motivo");
    // An export to a file: on a full standard output only its summary is lost; under the limit
    // the file cannot be written either, and nothing is left of it.
    QTest::addColumn<QString>("errorCopia");
    const QString noSePudo =
        QStringLiteral("tulmira: no se pudo escribir en la salida estándar.\n");
    QTest::newRow("disco lleno") << false << QStringLiteral("no queda espacio en el disco")
                                 << noSePudo;
    // Without SIGXFSZ ignored, the limit kills the program instead.
    QTest::newRow("límite de tamaño de archivo")
        << true << QStringLiteral("el archivo es demasiado grande")
        << QStringLiteral(
               "tulmira: Error de entrada/salida en el archivo «copia.vcf»: el archivo es "
               "demasiado grande.\n");
}

void PruebaLineaOrdenes::salidaQueFalla() {
    QFETCH(bool, limiteDeTamano);
    QFETCH(QString, motivo);
    QFETCH(QString, errorCopia);

    QTemporaryDir directorio;
    QVERIFY(directorio.isValid());
    QVERIFY(Guardar(directorio.filePath(QStringLiteral("personas.dat")), Linea("Uno", "Ana")));
    QProcess proceso;
    proceso.setWorkingDirectory(directorio.path());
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
    const QString noSePudo =
        QStringLiteral("tulmira: no se pudo escribir en la salida estándar.\n");
    const QList<std::pair<QStringList, QString>> casos = {
        {{"--version"}, noSePudo},
        {{"--help"}, noSePudo},
        {{"--exportar-vcard", "-"},
         QStringLiteral("tulmira: Error de entrada/salida en el archivo «salida estándar»: %1.\n")
             .arg(motivo)},
        {{"--exportar-vcard", "copia.vcf"}, errorCopia},
    };
    for (const auto& [argumentos, error] : casos) {
        const Resultado resultado = Ejecutar(argumentos, proceso);
        QCOMPARE(resultado.estado, QProcess::NormalExit);
        QCOMPARE(resultado.codigo, 1);
        QCOMPARE(resultado.error, error);
    }
    QCOMPARE(QFile::exists(directorio.filePath(QStringLiteral("copia.vcf"))), !limiteDeTamano);
}

void PruebaLineaOrdenes::importar_data() {
    QTest::addColumn<QByteArray>("datos");  // personas.dat before; none if null
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QByteArray>("entrada");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("salida");
    QTest::addColumn<QString>("error");       // its first line
    QTest::addColumn<QByteArray>("despues");  // personas.dat after; none if null

    const QByteArray ana = Tarjeta("Uno", "Ana");
    const QByteArray bea = Tarjeta("Dos", "Bea");
    const QByteArray rota =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Tres;Carla;;;\r\nsin dos puntos\r\n"
        "END:VCARD\r\n";
    const QByteArray anaYBea = Linea("Dos", "Bea") + Linea("Uno", "Ana");
    const QStringList deEntrada{"--importar-vcard", "-"};

    QTest::newRow("todas entran, ordenadas")
        << QByteArray() << deEntrada << ana + bea << 0 << "Se importaron 2 contactos.\n"
        << QString() << anaYBea;
    QTest::newRow("entrada estándar y un archivo")
        << QByteArray() << QStringList{"--importar-vcard", "-", "bea.vcf"} << ana << 0
        << "Se importaron 2 contactos.\n"
        << QString() << anaYBea;
    QTest::newRow("un vdir") << QByteArray() << QStringList{"--importar-vdir", "vdir"}
                             << QByteArray() << 0 << "Se importaron 2 contactos.\n"
                             << QString() << anaYBea;
    QTest::newRow("una rechazada")
        << QByteArray() << deEntrada << ana + rota << 3
        << "Se importó 1 contacto. De 2 tarjetas: 1 rechazada.\n"
        << "Tarjeta 2 de «entrada estándar» (Carla Tres): se rechaza: está mal formada: la línea "
           "9 no es una propiedad (le falta «:»)."
        << Linea("Uno", "Ana");
    QTest::newRow("ya en el archivo")
        << Linea("Uno", "Ana") << deEntrada << ana + bea << 3
        << "Se importó 1 contacto. De 2 tarjetas: 1 que ya está en el archivo.\n"
        << "Tarjeta 1 de «entrada estándar» (Ana Uno): se omite: ya está en el archivo." << anaYBea;
    QTest::newRow("ninguna tarjeta")
        << QByteArray() << deEntrada << QByteArray("hola\n") << 0
        << "No se encontró ninguna tarjeta vCard: «entrada estándar» no tiene ninguna línea "
           "BEGIN:VCARD.\n"
        << QString() << QByteArray();
    QTest::newRow("UTF-16 con BOM")
        << QByteArray() << deEntrada << Utf16(ana) << 0 << "Se importó 1 contacto.\n"
        << QString() << Linea("Uno", "Ana");
    QTest::newRow("UTF-16 sin BOM")
        << QByteArray() << deEntrada << Utf16(ana).mid(2) << 0
        << "No se encontró ninguna tarjeta vCard: «entrada estándar» no es texto (tiene bytes "
           "nulos).\n"
        << QString() << QByteArray();
    QTest::newRow("no caben") << Registros(100) << deEntrada << ana + bea << 1
                              << "No se importó nada: en el archivo solo cabe 1 contacto más "
                                 "(tiene 100 y admite 101) y las tarjetas traen más contactos "
                                 "nuevos.\n"
                              << QString() << Registros(100);
    QTest::newRow("caben justo") << Registros(99) << deEntrada << ana + bea << 0
                                 << "Se importaron 2 contactos.\n"
                                 << QString()
                                 << Linea("Dos", "Bea") + Registros(99) + Linea("Uno", "Ana");
    QTest::newRow("archivo que falta")
        << Linea("Uno", "Ana") << QStringList{"--importar-vcard", "bea.vcf", "falta.vcf"}
        << QByteArray() << 1 << QString()
        << QStringLiteral("tulmira: No se encontró el archivo «falta.vcf».") << Linea("Uno", "Ana");
    QTest::newRow("un directorio como vCard")
        << QByteArray() << QStringList{"--importar-vcard", "vdir"} << QByteArray() << 1 << QString()
        << QStringLiteral("tulmira: «vdir» es un directorio, no un archivo.") << QByteArray();
    QTest::newRow("personas.dat mal formado")
        << QByteArray("\"Uno\"\r\n") << deEntrada << ana << 1 << QString()
        << QStringLiteral(
               "tulmira: La línea 1 del archivo «personas.dat» no tiene el formato esperado: "
               "tiene menos de cinco valores.")
        << QByteArray("\"Uno\"\r\n");
    QTest::newRow("personas.dat de 102")
        << Registros(102) << deEntrada << ana << 1 << QString()
        << QStringLiteral(
               "tulmira: Subíndice fuera del intervalo: el archivo «personas.dat» tiene "
               "más de 101 contactos, y Tulmira muestra como máximo 101.")
        << Registros(102);
}

void PruebaLineaOrdenes::importar() {
    QFETCH(QByteArray, datos);
    QFETCH(QStringList, argumentos);
    QFETCH(QByteArray, entrada);
    QFETCH(int, codigo);
    QFETCH(QString, salida);
    QFETCH(QString, error);
    QFETCH(QByteArray, despues);

    QTemporaryDir directorio;
    QVERIFY(directorio.isValid());
    const QDir dir(directorio.path());
    QVERIFY(Guardar(dir.filePath(QStringLiteral("bea.vcf")), Tarjeta("Dos", "Bea")));
    QVERIFY(dir.mkdir(QStringLiteral("vdir")));
    QVERIFY(Guardar(dir.filePath(QStringLiteral("vdir/b.vcf")), Tarjeta("Uno", "Ana")));
    QVERIFY(Guardar(dir.filePath(QStringLiteral("vdir/a.vcf")), Tarjeta("Dos", "Bea")));
    QVERIFY(Guardar(dir.filePath(QStringLiteral("vdir/.oculto.vcf")), Tarjeta("Tres", "Oculta")));
    QVERIFY(Guardar(dir.filePath(QStringLiteral("vdir/notas.txt")), Tarjeta("Cuatro", "Txt")));
    const QString archivoDatos = dir.filePath(QStringLiteral("personas.dat"));
    if (!datos.isNull()) {
        QVERIFY(Guardar(archivoDatos, datos));
    }

    const Resultado resultado = EjecutarEn(directorio.path(), argumentos, entrada);
    QCOMPARE(resultado.estado, QProcess::NormalExit);
    QCOMPARE(resultado.codigo, codigo);
    QCOMPARE(resultado.salida, salida);
    QCOMPARE(PrimeraLinea(resultado.error), error);
    QCOMPARE(QFile::exists(archivoDatos), !despues.isNull());
    QCOMPARE(Leer(archivoDatos), despues);
}

void PruebaLineaOrdenes::exportar_data() {
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QByteArray>("salida");
    QTest::addColumn<QString>("error");  // how its first line starts

    const QByteArray tarjeta30 =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Tulmira//Tulmira " TULMIRA_VERSION
        "//ES\r\nUID:%1\r\nN:Uno;Ana;;;\r\nFN:Ana Uno\r\nTEL:600 111 222\r\nEND:VCARD\r\n";
    QTest::newRow("3.0") << QStringList{"--exportar-vcard", "-"} << 0
                         << QByteArray(tarjeta30).replace("%1", "UID30") << QString();
    QTest::newRow("4.0") << QStringList{"--exportar-vcard", "-", "--version-vcard", "4.0"} << 0
                         << QByteArray(tarjeta30)
                                .replace("VERSION:3.0", "VERSION:4.0")
                                .replace("%1", "urn:uuid:UID30")
                         << QString();
    QTest::newRow("a un archivo") << QStringList{"--exportar-vcard", "copia.vcf"} << 0
                                  << QByteArray("Se exportó 1 contacto a «copia.vcf».\n")
                                  << QString();
    QTest::newRow("a un vdir") << QStringList{"--exportar-vdir", "vdir"} << 0
                               << QByteArray(
                                      "Se exportó 1 contacto a «vdir»: 1 archivo escrito "
                                      "y 0 sin cambios.\n")
                               << QString();
    QTest::newRow("sobre personas.dat")
        << QStringList{"--exportar-vcard", "./personas.dat"} << 1 << QByteArray()
        << QStringLiteral(
               "tulmira: «./personas.dat» es el archivo de los contactos; la exportación necesita "
               "otro nombre. No se cambió nada.");
    QTest::newRow("a un directorio que falta")
        << QStringList{"--exportar-vcard", "falta/copia.vcf"} << 1 << QByteArray()
        << QStringLiteral("tulmira: No se puede escribir en el directorio «%1/falta» (no existe)");
    QTest::newRow("vdir sobre un archivo")
        << QStringList{"--exportar-vdir", "personas.dat"} << 1 << QByteArray()
        << QStringLiteral("tulmira: «personas.dat» no es un directorio.");
}

void PruebaLineaOrdenes::exportar() {
    QFETCH(QStringList, argumentos);
    QFETCH(int, codigo);
    QFETCH(QByteArray, salida);
    QFETCH(QString, error);

    QTemporaryDir directorio;
    QVERIFY(directorio.isValid());
    const QByteArray datos = Linea("Uno", "Ana", "600 111 222");
    QVERIFY(Guardar(directorio.filePath(QStringLiteral("personas.dat")), datos));
    const Resultado resultado = EjecutarEn(directorio.path(), argumentos);
    QCOMPARE(resultado.estado, QProcess::NormalExit);
    QCOMPARE(resultado.codigo, codigo);
    // The UID is the library's to test; here it only has to be in its place.
    const QString recibida =
        QString(resultado.salida)
            .replace(QRegularExpression(QStringLiteral("UID:(urn:uuid:)?[0-9a-f-]{36}")),
                     QStringLiteral("UID:\\1UID30"));
    QCOMPARE(recibida.toUtf8(), salida);
    // Its first line, up to the point where the store's text goes on.
    const QString esperado = QString(error).replace(QStringLiteral("%1"), directorio.path());
    QVERIFY2(PrimeraLinea(resultado.error).startsWith(esperado), qPrintable(resultado.error));
    QCOMPARE(resultado.error.isEmpty(), error.isEmpty());
    QCOMPARE(Leer(directorio.filePath(QStringLiteral("personas.dat"))), datos);
    if (argumentos.last() == QStringLiteral("copia.vcf")) {
        QVERIFY(Leer(directorio.filePath(QStringLiteral("copia.vcf"))).startsWith("BEGIN:VCARD"));
    }
}

void PruebaLineaOrdenes::nombreIlegible() {
    // A file name in bytes that are not UTF-8 would come back as another name: refused, and
    // nothing written under either.
    QTemporaryDir directorio;
    QVERIFY(directorio.isValid());
    QVERIFY(Guardar(directorio.filePath(QStringLiteral("personas.dat")), Linea("Uno")));
    QProcess proceso;
    proceso.setWorkingDirectory(directorio.path());
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("TULMIRA"), QStringLiteral(TULMIRA_PROGRAMA));
    entorno.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    proceso.setProcessEnvironment(entorno);
    proceso.start(QStringLiteral("/bin/sh"),
                  {"-c", "exec \"$TULMIRA\" --exportar-vcard \"$(printf '\\361')\".vcf"});
    QVERIFY(proceso.waitForFinished(20000));
    QCOMPARE(proceso.exitCode(), 2);
    QVERIFY(QString::fromUtf8(proceso.readAllStandardError())
                .startsWith(QStringLiteral("tulmira: el argumento 2 (")));
    QCOMPARE(QDir(directorio.path()).entryList(QDir::Files), QStringList{"personas.dat"});
}

void PruebaLineaOrdenes::exportarSinTocarDatos_data() {
    QTest::addColumn<QByteArray>("datos");
    QTest::newRow("ordenado") << Linea("Dos", "Bea") + Linea("Uno", "Ana");
    QTest::newRow("sin ordenar") << Linea("Uno", "Ana") + Linea("Dos", "Bea");
    // Not in the written form either: short values, LF only, no final line end.
    QTest::newRow("otra forma") << QByteArray(
        "\"Uno\",\"Ana\",\"\",\"\",\"\"\n\"Dos\",\"\",\"\",\"\",\"\"");
    QTest::newRow("más de 101") << Registros(130);
}

void PruebaLineaOrdenes::exportarSinTocarDatos() {
    QFETCH(QByteArray, datos);

    QTemporaryDir directorio;
    QVERIFY(directorio.isValid());
    const QString archivo = directorio.filePath(QStringLiteral("personas.dat"));
    QVERIFY(Guardar(archivo, datos));
    struct stat antes {};
    QCOMPARE(::stat(QFile::encodeName(archivo).constData(), &antes), 0);

    int tarjetas = -1;
    for (const QStringList& argumentos :
         {QStringList{"--exportar-vcard", "-"}, QStringList{"--exportar-vcard", "copia.vcf"},
          QStringList{"--exportar-vdir", "vdir"}}) {
        const Resultado resultado = EjecutarEn(directorio.path(), argumentos);
        QCOMPARE(resultado.codigo, 0);
        QCOMPARE(resultado.error, QString());
        if (tarjetas < 0) {
            tarjetas = int(resultado.salida.count(QStringLiteral("BEGIN:VCARD")));
        }
    }
    QCOMPARE(tarjetas, int(datos.count('\n') + (datos.endsWith('\n') ? 0 : 1)));
    QCOMPARE(QDir(directorio.filePath(QStringLiteral("vdir"))).entryList(QDir::Files).size(),
             tarjetas);

    // A shell's `>> personas.dat`: the export refuses to write into the contacts.
    QProcess anexando;
    anexando.setWorkingDirectory(directorio.path());
    anexando.setStandardOutputFile(archivo, QIODevice::Append);
    const Resultado anexado = Ejecutar({"--exportar-vcard", "-"}, anexando);
    QCOMPARE(anexado.codigo, 1);
    QVERIFY2(anexado.error.contains(QStringLiteral("la salida estándar es el archivo de los "
                                                   "contactos «personas.dat»")),
             qPrintable(anexado.error));

    struct stat despues {};
    QCOMPARE(::stat(QFile::encodeName(archivo).constData(), &despues), 0);
    QCOMPARE(despues.st_ino, antes.st_ino);
    QCOMPARE(despues.st_mtim.tv_nsec, antes.st_mtim.tv_nsec);
    QCOMPARE(despues.st_mtim.tv_sec, antes.st_mtim.tv_sec);
    QCOMPARE(Leer(archivo), datos);
}

QTEST_GUILESS_MAIN(PruebaLineaOrdenes)

#include "test_linea_ordenes.moc"
