// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <tuple>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The defaults describe a failure, so a result returned early does not pass for a normal exit with
// status 0.
struct Resultado {
    QProcess::ExitStatus estado = QProcess::CrashExit;
    int codigo = -1;
    QString salida;
    QString error;
};

// Waits for the program; one that does not end in time is killed and gives an empty result.
Resultado Esperar(QProcess& proceso, int milisegundos) {
    Resultado resultado;
    // This is also false when the program could not be started; the kill then has nothing to act
    // on.
    if (!proceso.waitForFinished(milisegundos)) {
        proceso.kill();
        // Waits for the killed process to be gone before the caller reuses or destroys the
        // QProcess.
        proceso.waitForFinished();
        return resultado;
    }
    resultado.estado = proceso.exitStatus();
    resultado.codigo = proceso.exitCode();
    resultado.salida = QString::fromUtf8(proceso.readAllStandardOutput());
    resultado.error = QString::fromUtf8(proceso.readAllStandardError());
    return resultado;
}

// Runs the built program with no display at all, so anything that needs one fails.
Resultado Ejecutar(const QStringList& argumentos, QProcess& proceso) {
    // The caller owns the QProcess and sets the working directory, redirections and child modifier
    // before the call. An environment set by the caller would be lost, as this one replaces it.
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        entorno.remove(QString::fromLatin1(variable));
    }
    proceso.setProcessEnvironment(entorno);
    proceso.start(QStringLiteral(TULMIRA_PROGRAMA), argumentos);
    return Esperar(proceso, 20000);
}

// Text without a line break comes back whole, and empty text gives an empty string.
QString PrimeraLinea(const QString& texto) {
    return texto.section(u'\n', 0, 0);
}

// Runs the program in `directorio` with `entrada` as its standard input.
Resultado EjecutarEn(const QString& directorio, const QStringList& argumentos,
                     const QByteArray& entrada = {}) {
    QProcess proceso;
    proceso.setWorkingDirectory(directorio);
    // The input file lives in a directory of its own, so it does not show up when a test lists
    // what the program left in `directorio`.
    QTemporaryDir temporal;
    const QString archivoEntrada = temporal.filePath(QStringLiteral("entrada"));
    QFile archivo(archivoEntrada);
    // If the input cannot be prepared, the program is not run, and the default result makes the
    // caller's checks fail.
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(entrada) != entrada.size()) {
        return {};
    }
    // Closing flushes the data; the program would otherwise open a file that may still be empty.
    archivo.close();
    proceso.setStandardInputFile(archivoEntrada);
    return Ejecutar(argumentos, proceso);
}

// A record's line as the store writes it; ASCII only, so that bytes are characters.
QByteArray Linea(const QByteArray& apellido, const QByteArray& nombre = {},
                 const QByteArray& telefono = {}) {
    // Pads with spaces up to the width, and does not cut a longer value. The five widths 25, 20,
    // 20, 15 and 25 add up to 105; with ten quotes, four commas and CR LF, a record takes 121
    // bytes.
    const auto campo = [](const QByteArray& valor, int ancho) {
        return '"' + valor.leftJustified(ancho, ' ') + '"';
    };
    return campo(apellido, 25) + ',' + campo(nombre, 20) + ',' + campo({}, 20) + ',' +
           campo(telefono, 15) + ',' + campo({}, 25) + "\r\n";
}

// `texto` as some Windows programs save it: UTF-16, little-endian, after a BOM.
QByteArray Utf16(const QByteArray& texto) {
    // The mark is the first two bytes, so a test gets the same text without it through `mid(2)`.
    QByteArray bytes("\xFF\xFE");
    // Each code unit goes out low byte first: `B`, U+0042, becomes 42 00. ASCII text therefore has
    // a null in every second byte, which the import test relies on.
    for (const QChar c : QString::fromUtf8(texto)) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// A card takes five lines, a number that the expected messages depend on when they name a line of
// an input made of several cards. The values are not escaped, so they must not hold commas,
// semicolons or backslashes.
QByteArray Tarjeta(const QByteArray& apellido, const QByteArray& nombre) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + apellido + ';' + nombre + ";;;\r\nFN:" + nombre +
           ' ' + apellido + "\r\nEND:VCARD\r\n";
}

// `n` records with distinct surnames, in order.
QByteArray Registros(int n) {
    // Counting from 1000 gives the first 9000 surnames four digits each, so up to there the order
    // of text and the order of numbers agree.
    QByteArray bytes;
    for (int i = 0; i < n; ++i) {
        bytes += Linea("Persona " + QByteArray::number(1000 + i));
    }
    return bytes;
}

// Replaces what the file held. Empty `bytes` succeed and leave an empty file, and a short write
// gives false. The file is closed on return, so the program can read it at once.
bool Guardar(const QString& ruta, const QByteArray& bytes) {
    QFile archivo(ruta);
    return archivo.open(QIODevice::WriteOnly) && archivo.write(bytes) == bytes.size();
}

// A missing file and an empty one compare equal here, so a test that must tell them apart also
// checks QFile::exists().
QByteArray Leer(const QString& ruta) {
    QFile archivo(ruta);
    return archivo.open(QIODevice::ReadOnly) ? archivo.readAll() : QByteArray();
}

// Runs `guion` with /bin/sh in `directorio`, the program as "$TULMIRA", with no display.
Resultado Guion(const QString& directorio, const QString& guion) {
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        entorno.remove(QString::fromLatin1(variable));
    }
    // The scripts use the variable in double quotes, so the path needs no escaping even if it
    // holds spaces.
    entorno.insert(QStringLiteral("TULMIRA"), QStringLiteral(TULMIRA_PROGRAMA));
    QProcess proceso;
    proceso.setWorkingDirectory(directorio);
    proceso.setProcessEnvironment(entorno);
    // With the null device as input, a command in the script that reads gets an immediate end
    // instead of waiting.
    proceso.setStandardInputFile(QProcess::nullDevice());
    proceso.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), guion});
    return Esperar(proceso, 60000);
}

// Gives 0 when the file cannot be examined. An unchanged number shows that a file was written in
// place or left alone, where a new file renamed over it would have another number. Symbolic links
// are followed.
ino_t Nodo(const QString& ruta) {
    struct stat estado {};
    return ::stat(QFile::encodeName(ruta).constData(), &estado) == 0 ? estado.st_ino : 0;
}

// Every name in the directory, hidden ones included, sorted.
QStringList Entradas(const QString& directorio) {
    // QDir::System is what makes Qt list broken symbolic links, such as the `roto` of exportar().
    // Sorting is left to QStringList, so the result matches expected lists sorted with the same
    // call.
    QStringList nombres =
        QDir(directorio)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::NoSort);
    nombres.sort();
    return nombres;
}

// Whether strace can run a program here and send it a signal at a system call of its own.
bool PuedeTrazar() {
    // A missing strace, a refused trace and a timeout all give false, and the signal test is then
    // skipped instead of failing.
    QProcess prueba;
    prueba.start(QStringLiteral("strace"), {"-qq", "-o", "/dev/null", "true"});
    return prueba.waitForFinished(20000) && prueba.exitStatus() == QProcess::NormalExit &&
           prueba.exitCode() == 0;
}

}  // namespace

// Qt Test pairs each slot with the `_data` slot of the same name and runs it once per row. The
// rows share no state: tests that use contacts make a new temporary directory, with its own
// personas.dat, on each run.
class PruebaLineaOrdenes : public QObject {
    Q_OBJECT

private slots:
    void lineaDeOrdenes_data();
    void lineaDeOrdenes();
    void salidaQueFalla_data();
    void salidaQueFalla();
    void importar_data();
    void importar();
    void resumenPerdido_data();
    void resumenPerdido();
    void flujoEstandarRoto_data();
    void flujoEstandarRoto();
    void exportar_data();
    void exportar();
    void nombreIlegible();
    void nombreConControles_data();
    void nombreConControles();
    void exportarSinTocarDatos_data();
    void exportarSinTocarDatos();
    void salidaEsDatos_data();
    void salidaEsDatos();
    void exportarPorDescriptor_data();
    void exportarPorDescriptor();
    void exportarSoloLectura();
    void exportarMalFormado_data();
    void exportarMalFormado();
    void senalDuranteExportacion_data();
    void senalDuranteExportacion();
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

    // One dash or two, a letter or a word: the same option.
    QTest::newRow("--h") << QStringList{"--h"} << 0 << ayuda;
    QTest::newRow("-help") << QStringList{"-help"} << 0 << ayuda;
    QTest::newRow("--v") << QStringList{"--v"} << 0 << version;
    QTest::newRow("-version") << QStringList{"-version"} << 0 << version;
    QTest::newRow("letras juntas")
        << QStringList{"-hv"} << 2 << QStringLiteral("tulmira: opción desconocida: «-hv».");
    QTest::newRow("valor tras una letra")
        << QStringList{"-h=1"} << 2 << QStringLiteral("tulmira: la opción «-h» no admite valor.");
    QTest::newRow("valor vacío tras =")
        << QStringList{"--exportar-vcard="} << 2
        << QStringLiteral("tulmira: falta el valor de la opción «--exportar-vcard».");
    QTest::newRow("valor vacío, con un guion")
        << QStringList{"-exportar-vcard="} << 2
        << QStringLiteral("tulmira: falta el valor de la opción «--exportar-vcard».");
    // A value is the next argument, whatever it looks like.
    QTest::newRow("una opción como valor")
        << QStringList{"--version-vcard", "--help"} << 2
        << QStringLiteral(
               "tulmira: la opción «--version-vcard» solo vale con «--exportar-vcard» o "
               "«--exportar-vdir».");
    QTest::newRow("una opción de Qt toma su valor")
        << QStringList{"-style", "--desconocida", "--version"} << 0 << version;
    QTest::newRow("opciones de Qt sin valor")
        << QStringList{"-widgetcount", "--reverse", "--version"} << 0 << version;
    QTest::newRow("valor a una opción de Qt que no lo toma")
        << QStringList{"-reverse=1"} << 2
        << QStringLiteral("tulmira: la opción «-reverse» no admite valor.");
    QTest::newRow("«-» es un argumento") << QStringList{"--exportar-vdir", "d", "-"} << 2
                                         << QStringLiteral("tulmira: argumento no admitido: «-».");
    QTest::newRow("vacíos antes que valores que faltan")
        << QStringList{"--importar-vcard", "", ""} << 2
        << QStringLiteral("tulmira: argumento no admitido: «».");
    QTest::newRow("tres que no van juntas")
        << QStringList{"--exportar-vcard", "a", "--importar-vcard", "b", "--exportar-vdir", "c"}
        << 2
        << QStringLiteral(
               "tulmira: las opciones «--exportar-vcard» y «--exportar-vdir» y «--importar-vcard» "
               "no pueden ir juntas.");
    // Of the values given wrongly, the last is told; an unknown option before any of them.
    QTest::newRow("el último valor indebido")
        << QStringList{"--help=1", "-style"} << 2
        << QStringLiteral("tulmira: falta el valor de la opción «-style».");
    QTest::newRow("desconocida antes que valor indebido")
        << QStringList{"--help=1", "-x"} << 2
        << QStringLiteral("tulmira: opción desconocida: «-x».");
    // An unknown option is shown as the first argument before «--» that names it.
    QTest::newRow("la misma desconocida dos veces")
        << QStringList{"-x", "--x"} << 2
        << QStringLiteral("tulmira: opciones desconocidas: «-x», «-x».");
    QTest::newRow("desconocida escrita antes como valor")
        << QStringList{"--exportar-vcard", "--x", "-x"} << 2
        << QStringLiteral("tulmira: opción desconocida: «--x».");
    QTest::newRow("nombre vacío") << QStringList{"-="} << 2
                                  << QStringLiteral("tulmira: opción desconocida: «-».");
    QTest::newRow("nombre vacío, dos guiones")
        << QStringList{"--=1"} << 2 << QStringLiteral("tulmira: opción desconocida: «--».");
    // «--» as a value does not end the options; one after it is then named with one dash if
    // its name is one UTF-16 unit long, with two otherwise.
    QTest::newRow("«--» como valor") << QStringList{"--exportar-vcard", "--", "--x"} << 2
                                     << QStringLiteral("tulmira: opción desconocida: «-x».");
    QTest::newRow("«--» como valor, una letra no ASCII")
        << QStringList{"--exportar-vcard", "--", "--é"} << 2
        << QStringLiteral("tulmira: opción desconocida: «-é».");
    QTest::newRow("«--» como valor, fuera del plano básico")
        << QStringList{"--exportar-vcard", "--", QStringLiteral("--\U0001D11E")} << 2
        << QStringLiteral("tulmira: opción desconocida: «--\U0001D11E».");
}

void PruebaLineaOrdenes::lineaDeOrdenes() {
    QFETCH(QStringList, argumentos);
    QFETCH(int, codigo);
    QFETCH(QString, primeraLinea);

    // No working directory is set, so the program runs wherever the test does. Rows for this table
    // must end before touching files; those that read or write contacts belong in the tests with a
    // temporary directory.
    QProcess proceso;
    const Resultado resultado = Ejecutar(argumentos, proceso);
    // Checked before the status, because an exit code means nothing if the program crashed or was
    // killed.
    QCOMPARE(resultado.estado, QProcess::NormalExit);
    QCOMPARE(resultado.codigo, codigo);
    if (codigo == 0) {
        // Only the first line is compared, as the help has more of them; standard error must be
        // completely empty.
        QCOMPARE(PrimeraLinea(resultado.salida), primeraLinea);
        QCOMPARE(resultado.error, QString());
    } else {
        QCOMPARE(PrimeraLinea(resultado.error), primeraLinea);
        // The usage follows the error.
        QCOMPARE(resultado.error.section(u'\n', 1, 1),
                 QStringLiteral("Uso: tulmira [OPCIÓN…] [ARCHIVO.vcf…]"));
        // A refused command line leaves standard output empty, so a script reading it does not
        // mistake the usage for data.
        QCOMPARE(resultado.salida, QString());
    }
    QVERIFY(resultado.salida.isEmpty() || resultado.salida.endsWith(u'\n'));
}

void PruebaLineaOrdenes::salidaQueFalla_data() {
    // Chooses between two ways of failing: standard output on /dev/full, where any write reports a
    // full disk, or a limit that allows no byte in a regular file.
    QTest::addColumn<bool>("limiteDeTamano");
    // How an export to standard output names the failure.
    QTest::addColumn<QString>("motivo");
    // An export to a file: on a full standard output only its summary is lost, and the status
    // is that of the export done; under the limit the file cannot be written either, and
    // nothing is left of it.
    QTest::addColumn<int>("codigoCopia");
    QTest::addColumn<QString>("errorCopia");
    QTest::newRow("disco lleno") << false << QStringLiteral("no queda espacio en el disco") << 0
                                 << QStringLiteral(
                                        "tulmira: Error de entrada/salida en el archivo «salida "
                                        "estándar»: no queda espacio en el disco. El cambio ya "
                                        "está hecho; solo se perdió el resumen.\n");
    // Without SIGXFSZ ignored, the limit kills the program instead.
    QTest::newRow("límite de tamaño de archivo")
        << true << QStringLiteral("el archivo es demasiado grande") << 1
        << QStringLiteral(
               "tulmira: Error de entrada/salida en el archivo «copia.vcf»: el archivo es "
               "demasiado grande.\n");
}

void PruebaLineaOrdenes::salidaQueFalla() {
    QFETCH(bool, limiteDeTamano);
    QFETCH(QString, motivo);
    QFETCH(int, codigoCopia);
    QFETCH(QString, errorCopia);

    QTemporaryDir directorio;
    QVERIFY(directorio.isValid());
    QVERIFY(Guardar(directorio.filePath(QStringLiteral("personas.dat")), Linea("Uno", "Ana")));
    // One QProcess serves all the cases. The redirection and the child modifier stay set between
    // starts, so each run meets the same failure.
    QProcess proceso;
    proceso.setWorkingDirectory(directorio.path());
    if (limiteDeTamano) {
        // The size limit acts on regular files and not on pipes, so standard output has to be a
        // file here. Standard error remains a pipe, which is how the message still arrives.
        proceso.setStandardOutputFile(directorio.filePath(QStringLiteral("salida")));
        // The modifier runs in the child just before the program is loaded, and both the signal
        // action and the limit carry over. The test process itself is not limited.
        proceso.setChildProcessModifier([] {
            // The default action, whatever the test runner inherited, and no byte allowed.
            std::signal(SIGXFSZ, SIG_DFL);
            // Both the soft and the hard limit are zero, so even the first byte written to a
            // regular file goes over.
            const rlimit limite{0, 0};
            setrlimit(RLIMIT_FSIZE, &limite);
        });
    } else {
        proceso.setStandardOutputFile(QStringLiteral("/dev/full"));
    }
    const QString noSePudo =
        QStringLiteral("tulmira: no se pudo escribir en la salida estándar.\n");
    // Help and version give only the general message. The exports go on to name the destination
    // and the reason, which is why just their rows depend on `motivo` or `errorCopia`.
    const QList<std::tuple<QStringList, int, QString>> casos = {
        {{"--version"}, 1, noSePudo},
        {{"--help"}, 1, noSePudo},
        {{"--exportar-vcard", "-"},
         1,
         QStringLiteral("tulmira: Error de entrada/salida en el archivo «salida estándar»: %1.\n")
             .arg(motivo)},
        {{"--exportar-vcard", "copia.vcf"}, codigoCopia, errorCopia},
    };
    for (const auto& [argumentos, codigo, error] : casos) {
        const Resultado resultado = Ejecutar(argumentos, proceso);
        // A program killed by SIGXFSZ would fail here, with QProcess::CrashExit.
        QCOMPARE(resultado.estado, QProcess::NormalExit);
        QCOMPARE(resultado.codigo, codigo);
        QCOMPARE(resultado.error, error);
    }
    // On a full standard output the export to copia.vcf has succeeded and stays; under the size
    // limit no partial file may remain.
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
    // A byte order mark at the start of a name is part of it: not bea.vcf.
    QTest::newRow("marca de orden en el nombre")
        << QByteArray() << QStringList{"--importar-vcard", QStringLiteral("\uFEFFbea.vcf")}
        << QByteArray() << 1 << QString()
        << QStringLiteral("tulmira: No se encontró el archivo «\uFFFDbea.vcf».") << QByteArray();
    // A folded value is said, like a cut one, and refuses nothing.
    QTest::newRow("plegada")
        << QByteArray() << deEntrada << Tarjeta("\xC8\x98tef\xC4\x83nescu", "Ioan") << 0
        << "Se importó 1 contacto.\n"
        << "Tarjeta 1 de «entrada estándar» (Ioan Ștefănescu): el apellido se guarda como "
           "«Stefanescu»."
        << Linea("Stefanescu", "Ioan");
    // Every card ends up in the file: a complete import, whatever was there before.
    QTest::newRow("ya en el archivo")
        << Linea("Uno", "Ana") << deEntrada << ana + bea << 0
        << "Se importó 1 contacto. De 2 tarjetas: 1 que ya está en el archivo.\n"
        << "Tarjeta 1 de «entrada estándar» (Ana Uno): se omite: ya está en el archivo." << anaYBea;
    QTest::newRow("el vdir otra vez")
        << anaYBea << QStringList{"--importar-vdir", "vdir"} << QByteArray() << 0
        << "No se importó ningún contacto. De 2 tarjetas: 2 que ya están en el archivo.\n"
        << "Tarjeta 1 de «vdir/a.vcf» (Bea Dos): se omite: ya está en el archivo." << anaYBea;
    QTest::newRow("repetida") << QByteArray() << deEntrada << ana + ana << 0
                              << "Se importó 1 contacto. De 2 tarjetas: 1 repetida.\n"
                              << "Tarjeta 2 de «entrada estándar» (Ana Uno): se omite: es igual "
                                 "que la tarjeta 1."
                              << Linea("Uno", "Ana");
    QTest::newRow("todas rechazadas")
        << QByteArray() << deEntrada << rota << 1
        << "No se importó ningún contacto. De 1 tarjeta: 1 rechazada.\n"
        << "Tarjeta 1 de «entrada estándar» (Carla Tres): se rechaza: está mal formada: la línea "
           "4 no es una propiedad (le falta «:»)."
        << QByteArray();
    QTest::newRow("rechazada y ya en el archivo")
        << Linea("Uno", "Ana") << deEntrada << ana + rota << 3
        << "No se importó ningún contacto. De 2 tarjetas: 1 rechazada y 1 que ya está en el "
           "archivo.\n"
        << "Tarjeta 1 de «entrada estándar» (Ana Uno): se omite: ya está en el archivo."
        << Linea("Uno", "Ana");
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
    QTest::newRow("vdir «-» que no existe")
        << QByteArray() << QStringList{"--importar-vdir", "-"} << QByteArray() << 1 << QString()
        << QStringLiteral("tulmira: No se encontró el directorio «-».") << QByteArray();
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
    // The names run against the order of surnames: a.vcf holds Dos and b.vcf holds Uno. The
    // messages of the `el vdir otra vez` row depend on this.
    QVERIFY(Guardar(dir.filePath(QStringLiteral("vdir/b.vcf")), Tarjeta("Uno", "Ana")));
    QVERIFY(Guardar(dir.filePath(QStringLiteral("vdir/a.vcf")), Tarjeta("Dos", "Bea")));
    // This file and the next hold valid cards on purpose: if either were read, the counts and the
    // resulting contacts would change.
    QVERIFY(Guardar(dir.filePath(QStringLiteral("vdir/.oculto.vcf")), Tarjeta("Tres", "Oculta")));
    QVERIFY(Guardar(dir.filePath(QStringLiteral("vdir/notas.txt")), Tarjeta("Cuatro", "Txt")));
    const QString archivoDatos = dir.filePath(QStringLiteral("personas.dat"));
    // A null value leaves the directory without personas.dat, so the program starts with no
    // contacts file at all.
    if (!datos.isNull()) {
        QVERIFY(Guardar(archivoDatos, datos));
    }

    const Resultado resultado = EjecutarEn(directorio.path(), argumentos, entrada);
    QCOMPARE(resultado.estado, QProcess::NormalExit);
    QCOMPARE(resultado.codigo, codigo);
    QCOMPARE(resultado.salida, salida);
    // Only the first line is compared. With several cards reported, the others follow it and are
    // not checked here.
    QCOMPARE(PrimeraLinea(resultado.error), error);
    // Needed beside the comparison of contents, because Leer() gives equal results for a missing
    // file and an empty one.
    QCOMPARE(QFile::exists(archivoDatos), !despues.isNull());
    QCOMPARE(Leer(archivoDatos), despues);
}

void PruebaLineaOrdenes::resumenPerdido_data() {
    QTest::addColumn<QByteArray>("entrada");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("error");  // its last line
    QTest::addColumn<QByteArray>("despues");

    const QByteArray ana = Tarjeta("Uno", "Ana");
    // The message has two parts: the failed write, and the assurance that the change was made,
    // without which a user might repeat the import.
    const QString perdido = QStringLiteral(
        "tulmira: Error de entrada/salida en el archivo «salida estándar»: no queda espacio en el "
        "disco. El cambio ya está hecho; solo se perdió el resumen.");
    // The file was changed: the status is that of the import.
    const QByteArray conAna = Linea("Cero", "Nadie") + Linea("Uno", "Ana");
    QTest::newRow("importada") << ana << 0 << perdido << conAna;
    // The added card has the line `fin`, with no colon, so it is refused while Ana's goes in:
    // status 3, even with the summary lost.
    QTest::newRow("en parte") << ana + "BEGIN:VCARD\r\nVERSION:3.0\r\nfin\r\nEND:VCARD\r\n"
                              << 3 << perdido << conAna;
    // Nothing was changed, so the summary was all there was to do.
    QTest::newRow("nada nuevo") << Tarjeta("Cero", "Nadie") << 1
                                << QStringLiteral(
                                       "tulmira: no se pudo escribir en la salida estándar.")
                                << Linea("Cero", "Nadie");
}

void PruebaLineaOrdenes::resumenPerdido() {
    QFETCH(QByteArray, entrada);
    QFETCH(int, codigo);
    QFETCH(QString, error);
    QFETCH(QByteArray, despues);

    QTemporaryDir directorio;
    QVERIFY(directorio.isValid());
    const QString datos = directorio.filePath(QStringLiteral("personas.dat"));
    QVERIFY(Guardar(datos, Linea("Cero", "Nadie")));
    QVERIFY(Guardar(directorio.filePath(QStringLiteral("entrada.vcf")), entrada));
    QProcess proceso;
    proceso.setWorkingDirectory(directorio.path());
    // Any write to this device fails for lack of space, so the summary is lost whatever the import
    // did.
    proceso.setStandardOutputFile(QStringLiteral("/dev/full"));
    const Resultado resultado = Ejecutar({"--importar-vcard", "entrada.vcf"}, proceso);
    QCOMPARE(resultado.estado, QProcess::NormalExit);
    QCOMPARE(resultado.codigo, codigo);
    // Messages about single cards may come first, so only the last line is compared. Trimming
    // takes off the final line break, after which section -1 would otherwise be empty.
    QCOMPARE(resultado.error.trimmed().section(u'\n', -1), error);
    QCOMPARE(Leer(datos), despues);
}

namespace {

enum class FlujoRoto {
    TuberiaCerrada,     // `| head -c 10` once head has gone
    SalidaCerrada,      // `>&-`
    EntradaSinBloqueo,  // a pipe in O_NONBLOCK that has nothing to read yet
};

}  // namespace

void PruebaLineaOrdenes::flujoEstandarRoto_data() {
    QTest::addColumn<int>("flujo");
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("error");  // its last line
    QTest::addColumn<bool>("importada");

    const QString error =
        QStringLiteral("tulmira: Error de entrada/salida en el archivo «%1»: %2.");
    const QString tuberia =
        QStringLiteral("la tubería está cerrada: el programa que leía ya no lee");
    QTest::newRow("exportar a una tubería cerrada")
        << int(FlujoRoto::TuberiaCerrada) << QStringList{"--exportar-vcard", "-"} << 1
        << error.arg(QStringLiteral("salida estándar"), tuberia) << false;
    QTest::newRow("resumen a una tubería cerrada")
        << int(FlujoRoto::TuberiaCerrada) << QStringList{"--importar-vcard", "ana.vcf"} << 0
        << error.arg(QStringLiteral("salida estándar"), tuberia) +
               QStringLiteral(" El cambio ya está hecho; solo se perdió el resumen.")
        << true;
    for (const char* opcion : {"--help", "--version"}) {
        QTest::addRow("%s a una tubería cerrada", opcion)
            << int(FlujoRoto::TuberiaCerrada) << QStringList{QString::fromLatin1(opcion)} << 1
            << QStringLiteral("tulmira: no se pudo escribir en la salida estándar.") << false;
    }
    QTest::newRow("exportar a una salida cerrada")
        << int(FlujoRoto::SalidaCerrada) << QStringList{"--exportar-vcard", "-"} << 1
        << error.arg(QStringLiteral("salida estándar"),
                     QStringLiteral("no está abierto, o no para esta operación"))
        << false;
    QTest::newRow("importar de una entrada sin bloqueo")
        << int(FlujoRoto::EntradaSinBloqueo) << QStringList{"--importar-vcard", "-"} << 1
        << error.arg(QStringLiteral("entrada estándar"),
                     QStringLiteral("está en modo no bloqueante y no estaba listo"))
        << false;
}

void PruebaLineaOrdenes::flujoEstandarRoto() {
    QFETCH(int, flujo);
    QFETCH(QStringList, argumentos);
    QFETCH(int, codigo);
    QFETCH(QString, error);
    QFETCH(bool, importada);

    QTemporaryDir directorio;
    QVERIFY(directorio.isValid());
    const QString datos = directorio.filePath(QStringLiteral("personas.dat"));
    QVERIFY(Guardar(datos, Linea("Cero", "Nadie")));
    QVERIFY(Guardar(directorio.filePath(QStringLiteral("ana.vcf")), Tarjeta("Uno", "Ana")));
    QProcess proceso;
    proceso.setWorkingDirectory(directorio.path());
    // Runs in the child after QProcess has set up its own pipes, so what is done here to
    // descriptors 0 and 1 replaces them for the program. Standard error is left alone to carry the
    // message.
    proceso.setChildProcessModifier([flujo] {
        // The default action, whatever the test runner inherited: a signal would show here.
        std::signal(SIGPIPE, SIG_DFL);
        std::array<int, 2> tubo{};
        switch (static_cast<FlujoRoto>(flujo)) {
            // Closing the reading end first leaves a pipe without readers, so the program's first
            // write fails with EPIPE, or with SIGPIPE if the signal is not ignored.
            case FlujoRoto::TuberiaCerrada:
                if (::pipe(tubo.data()) == 0) {
                    ::close(tubo[0]);
                    ::dup2(tubo[1], STDOUT_FILENO);
                    ::close(tubo[1]);
                }
                break;
            // Descriptor 1 does not exist when the program starts, so writing to it reports a bad
            // descriptor.
            case FlujoRoto::SalidaCerrada:
                ::close(STDOUT_FILENO);
                break;
            // A read finds the pipe empty and returns at once with EAGAIN; in blocking mode it
            // would wait for data that never comes.
            case FlujoRoto::EntradaSinBloqueo:
                // The writing end stays open in the program, so reading never sees an end.
                if (::pipe(tubo.data()) == 0) {
                    ::fcntl(tubo[0], F_SETFL, O_NONBLOCK);
                    ::dup2(tubo[0], STDIN_FILENO);
                    ::close(tubo[0]);
                }
                break;
        }
    });
    const Resultado resultado = Ejecutar(argumentos, proceso);
    // A program ended by SIGPIPE would show up here as a crash.
    QCOMPARE(resultado.estado, QProcess::NormalExit);
    QCOMPARE(resultado.codigo, codigo);
    QCOMPARE(resultado.error.trimmed().section(u'\n', -1), error);
    // The original contact must survive in all the rows; Ana joins it only where the import could
    // finish.
    QCOMPARE(Leer(datos),
             importada ? Linea("Cero", "Nadie") + Linea("Uno", "Ana") : Linea("Cero", "Nadie"));
}

void PruebaLineaOrdenes::exportar_data() {
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QByteArray>("salida");
    QTest::addColumn<QString>("error");  // how its first line starts

    // `%1` stands where the UID goes: the rows put a fixed word there, and exportar() puts the
    // same word in place of the real one in the output.
    const QByteArray tarjeta30 =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Tulmira//Tulmira " TULMIRA_VERSION
        "//ES\r\nUID:%1\r\nN:Uno;Ana;;;\r\nFN:Ana Uno\r\nTEL:600 111 222\r\nEND:VCARD\r\n";
    QTest::newRow("3.0") << QStringList{"--exportar-vcard", "-"} << 0
                         << QByteArray(tarjeta30).replace("%1", "UID30") << QString();
    // The two versions differ in the VERSION line and in the form of the UID, which 4.0 writes as
    // a `urn:uuid:` URI.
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
    // The path is spelled with `./`, so comparing the argument with the plain name would not be
    // enough to recognise the contacts file.
    QTest::newRow("sobre personas.dat")
        << QStringList{"--exportar-vcard", "./personas.dat"} << 1 << QByteArray()
        << QStringLiteral(
               "tulmira: «./personas.dat» es el archivo de los contactos; la exportación necesita "
               "otro nombre. No se cambió nada.");
    // `%1` becomes the temporary directory when the test runs: a relative destination is reported
    // with its full path.
    QTest::newRow("a un directorio que falta")
        << QStringList{"--exportar-vcard", "falta/copia.vcf"} << 1 << QByteArray()
        << QStringLiteral("tulmira: No se puede escribir en el directorio «%1/falta» (no existe)");
    QTest::newRow("vdir sobre un archivo")
        << QStringList{"--exportar-vdir", "personas.dat"} << 1 << QByteArray()
        << QStringLiteral("tulmira: «personas.dat» no es un directorio.");
    // The last directory of the path may be created by the export, but not the one above it.
    QTest::newRow("vdir sin el directorio de arriba")
        << QStringList{"--exportar-vdir", "falta/vdir"} << 1 << QByteArray()
        << QStringLiteral("tulmira: No se encontró el directorio «falta».");
    QTest::newRow("vdir en un enlace roto")
        << QStringList{"--exportar-vdir", "roto"} << 1 << QByteArray()
        << QStringLiteral("tulmira: «roto» es un enlace simbólico a algo que no existe.");
    // Here `-` is a mistake on the command line, with status 2 and a hint, and not a request for
    // standard output.
    QTest::newRow("vdir «-»") << QStringList{"--exportar-vdir", "-"} << 2 << QByteArray()
                              << QStringLiteral(
                                     "tulmira: «-» no vale como directorio de «--exportar-vdir»: "
                                     "en las demás opciones es la entrada o la salida estándar; "
                                     "para un directorio con ese nombre, escriba «./-».");
    // The longest names a directory takes: the hidden file written beside them must fit too.
    for (const int largo : {249, 255}) {
        // The length includes the four bytes of the extension: 245 letters make 249 and 251 make
        // 255, the longest name that common Linux file systems accept.
        const QString nombre = QString(largo - 4, u'n') + QStringLiteral(".vcf");
        QTest::addRow("nombre de %d bytes", largo)
            << QStringList{"--exportar-vcard", nombre} << 0
            << QStringLiteral("Se exportó 1 contacto a «%1».\n").arg(nombre).toUtf8() << QString();
    }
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
    // The link points to a name that does not exist, for the `roto` row. It is there in every row,
    // which is why it is also in the list of expected names.
    QVERIFY(QFile::link(QStringLiteral("falta"), directorio.filePath(QStringLiteral("roto"))));
    const Resultado resultado = EjecutarEn(directorio.path(), argumentos);
    QCOMPARE(resultado.estado, QProcess::NormalExit);
    QCOMPARE(resultado.codigo, codigo);
    // The UID is the library's to test; here it only has to be in its place.
    const QString recibida =
        QString(resultado.salida)
            .replace(QRegularExpression(QStringLiteral("UID:(urn:uuid:)?[0-9a-f-]{36}")),
                     QStringLiteral("UID:\\1UID30"));
    // The replacement keeps a `urn:uuid:` prefix if there is one, so a card with the wrong form of
    // UID for its version still fails, while the value itself does not matter.
    QCOMPARE(recibida.toUtf8(), salida);
    // Its first line, up to the point where the store's text goes on.
    const QString esperado = QString(error).replace(QStringLiteral("%1"), directorio.path());
    QVERIFY2(PrimeraLinea(resultado.error).startsWith(esperado), qPrintable(resultado.error));
    // When no error is expected, the check above compares with an empty prefix and accepts any
    // text; this one requires standard error to be really empty.
    QCOMPARE(resultado.error.isEmpty(), error.isEmpty());
    QCOMPARE(Leer(directorio.filePath(QStringLiteral("personas.dat"))), datos);
    // Nothing but what was asked for: no directory named "-", no hidden file left beside.
    QStringList esperadas{"personas.dat", "roto"};
    // After a successful export to something other than standard output, the second argument is
    // the name that must have appeared.
    if (codigo == 0 && argumentos[1] != QStringLiteral("-")) {
        esperadas.append(argumentos[1]);
        if (argumentos[0] == QStringLiteral("--exportar-vcard")) {
            QVERIFY(Leer(directorio.filePath(argumentos[1])).startsWith("BEGIN:VCARD"));
        }
    }
    esperadas.sort();
    // The listing includes hidden names, so a temporary file left behind by a successful or failed
    // export is caught.
    QCOMPARE(Entradas(directorio.path()), esperadas);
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
    // Fixes the encoding to UTF-8 whatever the locale of the test run; under another one the byte
    // could be a valid character.
    entorno.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    proceso.setProcessEnvironment(entorno);
    // A QString cannot carry the stray byte, so the shell makes it: octal 361 is F1, which opens a
    // sequence of several bytes in UTF-8 and is invalid before a dot. With `exec` the status is
    // the program's own.
    proceso.start(QStringLiteral("/bin/sh"),
                  {"-c", "exec \"$TULMIRA\" --exportar-vcard \"$(printf '\\361')\".vcf"});
    QVERIFY(proceso.waitForFinished(20000));
    QCOMPARE(proceso.exitCode(), 2);
    // The option is argument 1 and the file name is argument 2. The message gives the position,
    // since the name cannot be shown as it is.
    QVERIFY(QString::fromUtf8(proceso.readAllStandardError())
                .startsWith(QStringLiteral("tulmira: el argumento 2 (")));
    QCOMPARE(QDir(directorio.path()).entryList(QDir::Files), QStringList{"personas.dat"});
}

void PruebaLineaOrdenes::nombreConControles_data() {
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<int>("codigo");
    // The first line of standard output when the status is 0, of standard error otherwise.
    QTest::addColumn<QString>("primeraLinea");

    // Would clear the terminal and paint what follows red.
    const QString nombre = QStringLiteral("x\x1b[2J\x1b[31m.vcf");
    // Only the escape character is replaced, once for each time it appears. What followed it stays
    // as visible text and no longer controls the terminal.
    const QString mostrado = QStringLiteral("«x\uFFFD[2J\uFFFD[31m.vcf»");
    QTest::newRow("archivo que falta")
        << QStringList{"--importar-vcard", nombre} << 1
        << QStringLiteral("tulmira: No se encontró el archivo %1.").arg(mostrado);
    // This file exists, so the name reaches the message about a card and not the one about a
    // missing file. Its third line lacks the colon.
    QTest::newRow("tarjeta de un archivo así")
        << QStringList{"--importar-vcard", QStringLiteral("r\x1b[2J.vcf")} << 1
        << QStringLiteral(
               "Tarjeta 1 de «r\uFFFD[2J.vcf»: se rechaza: está mal formada: la línea 3 no es una "
               "propiedad (le falta «:»).");
    QTest::newRow("exportado a ese archivo")
        << QStringList{"--exportar-vcard", nombre} << 0
        << QStringLiteral("Se exportó 1 contacto a %1.").arg(mostrado);
    QTest::newRow("exportado a ese vdir")
        << QStringList{"--exportar-vdir", nombre} << 0
        << QStringLiteral("Se exportó 1 contacto a %1: 1 archivo escrito y 0 sin cambios.")
               .arg(mostrado);
    // The text shown comes from the command line itself and not from a file name, and gets the
    // same treatment.
    QTest::newRow("opción desconocida")
        << QStringList{"--x\x1b[2J"} << 2
        << QStringLiteral("tulmira: opción desconocida: «--x\uFFFD[2J».");
    QTest::newRow("argumento que sobra")
        << QStringList{"--exportar-vdir", "d", nombre} << 2
        << QStringLiteral("tulmira: argumento no admitido: %1.").arg(mostrado);
}

void PruebaLineaOrdenes::nombreConControles() {
    QFETCH(QStringList, argumentos);
    QFETCH(int, codigo);
    QFETCH(QString, primeraLinea);

    QTemporaryDir directorio;
    QVERIFY(directorio.isValid());
    QVERIFY(Guardar(directorio.filePath(QStringLiteral("personas.dat")), Linea("Uno", "Ana")));
    // Created under its real name, with the escape character in it: the replacement is for display
    // and must not change which file is opened.
    QVERIFY(Guardar(directorio.filePath(QStringLiteral("r\x1b[2J.vcf")),
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nfin\r\nEND:VCARD\r\n"));
    const Resultado resultado = EjecutarEn(directorio.path(), argumentos);
    QCOMPARE(resultado.estado, QProcess::NormalExit);
    QCOMPARE(resultado.codigo, codigo);
    QCOMPARE(PrimeraLinea(codigo == 0 ? resultado.salida : resultado.error), primeraLinea);
    // Looks at both streams in full, so a name repeated after the first line, or on the other
    // stream, is covered as well.
    QVERIFY2(!(resultado.salida + resultado.error).contains(u'\x1b'),
             qPrintable(resultado.salida + resultado.error));
}

void PruebaLineaOrdenes::exportarSinTocarDatos_data() {
    QTest::addColumn<QByteArray>("datos");
    QTest::newRow("ordenado") << Linea("Dos", "Bea") + Linea("Uno", "Ana");
    QTest::newRow("sin ordenar") << Linea("Uno", "Ana") + Linea("Dos", "Bea");
    // Not in the written form either: short values, LF only, no final line end.
    QTest::newRow("otra forma") << QByteArray(
        "\"Uno\",\"Ana\",\"\",\"\",\"\"\n\"Dos\",\"\",\"\",\"\",\"\"");
    // An export has no limit of 101: 130 contacts go out, although an import into a file of 102 is
    // refused.
    QTest::newRow("más de 101") << Registros(130);
}

void PruebaLineaOrdenes::exportarSinTocarDatos() {
    QFETCH(QByteArray, datos);

    QTemporaryDir directorio;
    QVERIFY(directorio.isValid());
    const QString archivo = directorio.filePath(QStringLiteral("personas.dat"));
    QVERIFY(Guardar(archivo, datos));
    // The inode and the modification time are kept because equal contents alone would not reveal a
    // file rewritten with the same bytes.
    struct stat antes {};
    QCOMPARE(::stat(QFile::encodeName(archivo).constData(), &antes), 0);

    // Negative until the first run. That one writes the cards to standard output, where they are
    // counted; the later runs print just a summary and must not replace the count.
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
    // One record for each line break, plus one if the last line has none: the `otra forma` row has
    // a single break and no final one, which makes 2.
    QCOMPARE(tarjetas, int(datos.count('\n') + (datos.endsWith('\n') ? 0 : 1)));
    // A vdir holds one file for each contact, so the number of files must match the number of
    // cards.
    QCOMPARE(QDir(directorio.filePath(QStringLiteral("vdir"))).entryList(QDir::Files).size(),
             tarjetas);

    // A shell's `>> personas.dat`: the export refuses to write into the contacts.
    QProcess anexando;
    anexando.setWorkingDirectory(directorio.path());
    // Opening for appending does not empty the file, so the contacts are still there when the
    // program starts and must remain.
    anexando.setStandardOutputFile(archivo, QIODevice::Append);
    const Resultado anexado = Ejecutar({"--exportar-vcard", "-"}, anexando);
    QCOMPARE(anexado.codigo, 1);
    QVERIFY2(anexado.error.contains(QStringLiteral("la salida estándar es el archivo de los "
                                                   "contactos «personas.dat»")),
             qPrintable(anexado.error));

    struct stat despues {};
    QCOMPARE(::stat(QFile::encodeName(archivo).constData(), &despues), 0);
    // Checked after the three exports and the refused one. Reading does not alter these values, so
    // a difference means that the contacts file was replaced or written to.
    QCOMPARE(despues.st_ino, antes.st_ino);
    QCOMPARE(despues.st_mtim.tv_nsec, antes.st_mtim.tv_nsec);
    QCOMPARE(despues.st_mtim.tv_sec, antes.st_mtim.tv_sec);
    QCOMPARE(Leer(archivo), datos);
}

void PruebaLineaOrdenes::salidaEsDatos_data() {
    QTest::addColumn<QString>("destino");
    QTest::addColumn<bool>("anadir");  // the shell's `>>`; otherwise `>`, which empties the file
    QTest::addColumn<QByteArray>("datos");
    QTest::addColumn<QString>("error");

    // Two messages, because the loss differs: when appending, the contacts are intact, while after
    // `>` they are gone before the program can act, and it must say so.
    const QString esDatos = QStringLiteral(
        "tulmira: la salida estándar es el archivo de los contactos «personas.dat»; la "
        "exportación necesita otro destino. No se cambió nada.\n");
    const QString vaciado = QStringLiteral(
        "tulmira: la salida estándar es el archivo de los contactos «personas.dat», y la "
        "redirección («>») lo vació antes de que Tulmira lo leyera: los contactos que tenía ya no "
        "están en él. Tulmira no escribió nada.\n");
    const QByteArray uno = Linea("Uno", "Ana");
    QTest::newRow("añadiendo") << "-" << true << uno << esDatos;
    // The file was empty before the redirection, so nothing was lost to it and the plain refusal
    // is the right message.
    QTest::newRow("añadiendo a uno vacío") << "-" << true << QByteArray("") << esDatos;
    QTest::newRow("vaciado por la redirección") << "-" << false << uno << vaciado;
    // The name /dev/stdout leads to the same open file as `-` and has to be recognised in the same
    // way.
    QTest::newRow("/dev/stdout, añadiendo") << "/dev/stdout" << true << uno << esDatos;
    QTest::newRow("/dev/stdout, vaciado") << "/dev/stdout" << false << uno << vaciado;
}

void PruebaLineaOrdenes::salidaEsDatos() {
    QFETCH(QString, destino);
    QFETCH(bool, anadir);
    QFETCH(QByteArray, datos);
    QFETCH(QString, error);

    QTemporaryDir directorio;
    QVERIFY(directorio.isValid());
    const QString archivo = directorio.filePath(QStringLiteral("personas.dat"));
    QVERIFY(Guardar(archivo, datos));
    QProcess proceso;
    proceso.setWorkingDirectory(directorio.path());
    // QProcess opens the file before the program runs, as a shell does, so with Truncate the
    // contacts have already gone when it starts.
    proceso.setStandardOutputFile(archivo, anadir ? QIODevice::Append : QIODevice::Truncate);
    const Resultado resultado = Ejecutar({"--exportar-vcard", destino}, proceso);
    QCOMPARE(resultado.estado, QProcess::NormalExit);
    QCOMPARE(resultado.codigo, 1);
    QCOMPARE(resultado.error, error);
    // After Truncate the file must stay empty: cards written into it would leave something that is
    // not a contacts file.
    QCOMPARE(Leer(archivo), anadir ? datos : QByteArray());
    QCOMPARE(Entradas(directorio.path()), QStringList{"personas.dat"});
}

void PruebaLineaOrdenes::exportarPorDescriptor_data() {
    QTest::addColumn<QString>("guion");
    // What the file `registro` holds afterwards, the cards at %1; null when the cards go to
    // standard output, a pipe.
    QTest::addColumn<QByteArray>("registro");

    const QString exportar = QStringLiteral("\"$TULMIRA\" --exportar-vcard ");
    // These are three names for the process's own descriptor 1. With a pipe behind it, there is no
    // file to replace and the cards must go through the descriptor.
    for (const char* nombre : {"/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"}) {
        QTest::addRow("%s en una tubería", nombre) << exportar + nombre << QByteArray();
    }
    QTest::newRow("un enlace a /dev/stdout")
        << "ln -s /dev/stdout enlace.vcf && " + exportar + "enlace.vcf" << QByteArray();
    // The group shares one file opened for appending, so the cards must land between the two
    // echoed lines, after what was there. Replacing the file or writing from its start would break
    // that order.
    QTest::newRow("/dev/stdout entre otras líneas")
        << "( echo antes; " + exportar + "/dev/stdout; echo despues ) >> registro"
        << QByteArray("viejo\nantes\n%1despues\n");
    // The cards go to a descriptor other than standard output, and the test requires that output
    // to be empty: no summary is printed in this case.
    QTest::newRow("/dev/fd/3 añadido a un archivo")
        << exportar + "/dev/fd/3 3>> registro" << QByteArray("viejo\n%1");
    // Standard error is the destination itself, so anything the program added there would end up
    // among the cards and fail the comparison.
    QTest::newRow("/dev/stderr añadido a un archivo")
        << exportar + "/dev/stderr 2>> registro" << QByteArray("viejo\n%1");
}

void PruebaLineaOrdenes::exportarPorDescriptor() {
    QFETCH(QString, guion);
    QFETCH(QByteArray, registro);

    QTemporaryDir directorio;
    QVERIFY(directorio.isValid());
    QVERIFY(Guardar(directorio.filePath(QStringLiteral("personas.dat")),
                    Linea("Uno", "Ana") + Linea("Dos", "Bea")));
    const QString archivoRegistro = directorio.filePath(QStringLiteral("registro"));
    // The old line shows whether the export kept what the file already held.
    QVERIFY(Guardar(archivoRegistro, "viejo\n"));
    const ino_t nodo = Nodo(archivoRegistro);
    // Gives the cards that the script's export has to reproduce. The comparison needs two exports
    // of the same contacts to be identical, UIDs included.
    const Resultado referencia = EjecutarEn(directorio.path(), {"--exportar-vcard", "-"});
    QCOMPARE(referencia.codigo, 0);
    QVERIFY(referencia.salida.startsWith(QStringLiteral("BEGIN:VCARD")));
    const QStringList antes = Entradas(directorio.path());

    const Resultado resultado = Guion(directorio.path(), guion);
    QCOMPARE(resultado.estado, QProcess::NormalExit);
    QCOMPARE(resultado.error, QString());
    QCOMPARE(resultado.codigo, 0);
    // When the cards go through the pipe, the record file must not change at all.
    if (registro.isNull()) {
        QCOMPARE(resultado.salida, referencia.salida);
        QCOMPARE(Leer(archivoRegistro), QByteArray("viejo\n"));
    } else {
        QCOMPARE(resultado.salida, QString());
        QCOMPARE(Leer(archivoRegistro), registro.replace("%1", referencia.salida.toUtf8()));
    }
    // Written through the descriptor: the same file, and nothing made beside it.
    QCOMPARE(Nodo(archivoRegistro), nodo);
    QStringList despues = Entradas(directorio.path());
    // One script makes this link itself, so it does not count as something left by the program.
    despues.removeAll(QStringLiteral("enlace.vcf"));
    QCOMPARE(despues, antes);
}

void PruebaLineaOrdenes::exportarSoloLectura() {
    QTemporaryDir directorio;
    QVERIFY(directorio.isValid());
    const QString datos = directorio.filePath(QStringLiteral("personas.dat"));
    const QString copia = directorio.filePath(QStringLiteral("backup.vcf"));
    QVERIFY(Guardar(datos, Linea("Uno", "Ana")));
    QVERIFY(Guardar(copia, "vieja"));
    // The directory stays writable, so a new file could still be renamed over this one. The test
    // requires the export to respect the file's own mode and fail.
    QVERIFY(QFile::setPermissions(copia, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const ino_t nodo = Nodo(copia);

    QProcess proceso;
    proceso.setWorkingDirectory(directorio.path());
    // Root writes whatever the mode: the program runs as nobody, who owns the directory and the
    // files, so that the mode alone forbids the write.
    const bool comoNadie = ::geteuid() == 0;
    if (comoNadie) {
        // The directory changes owner too; otherwise the failure could come from its permissions
        // and not from those of backup.vcf.
        for (const QString& ruta : {directorio.path(), datos, copia}) {
            QCOMPARE(::chown(QFile::encodeName(ruta).constData(), 65534, 65534), 0);
        }
        proceso.setChildProcessModifier([] {
            // The user goes last: once it is no longer root, the process may not change its
            // groups. Status 125 tells the test that the change failed, as distinct from the
            // statuses of the program.
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(125);
            }
        });
    }
    const Resultado resultado = Ejecutar({"--exportar-vcard", "backup.vcf"}, proceso);
    // The program may also fail to start because nobody cannot reach it in the build directory.
    // Both cases say something about the environment and not about the export, so the test is
    // skipped.
    if (comoNadie && (proceso.error() == QProcess::FailedToStart || resultado.codigo == 125)) {
        QSKIP("the program cannot be run as nobody here");
    }
    QCOMPARE(resultado.estado, QProcess::NormalExit);
    QCOMPARE(resultado.codigo, 1);
    QCOMPARE(resultado.error, QStringLiteral("tulmira: Error de entrada/salida en el archivo "
                                             "«backup.vcf»: permiso denegado.\n"));
    QCOMPARE(resultado.salida, QString());
    // Old contents, the same inode and no extra name: together they rule out a write, a
    // replacement and a leftover temporary file.
    QCOMPARE(Leer(copia), QByteArray("vieja"));
    QCOMPARE(Nodo(copia), nodo);
    QCOMPARE(Entradas(directorio.path()), (QStringList{"backup.vcf", "personas.dat"}));
}

void PruebaLineaOrdenes::exportarMalFormado_data() {
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<int>("antes");  // the good lines before the bad one
    // Standard output is a pipe: what went out cannot be taken back. Sixty cards come to more
    // than one buffer's worth of output; ten thousand to more than the export keeps back.
    for (const int antes : {60, 10000}) {
        // The two names of standard output must behave alike, each at both sizes.
        QTest::addRow("a la salida estándar, %d antes", antes)
            << QStringList{"--exportar-vcard", "-"} << antes;
        QTest::addRow("a /dev/stdout, %d antes", antes)
            << QStringList{"--exportar-vcard", "/dev/stdout"} << antes;
    }
    // For a file or a vdir, the number of good lines matters less, since what was written can be
    // removed; nothing may remain of either.
    QTest::newRow("a un archivo") << QStringList{"--exportar-vcard", "copia.vcf"} << 60;
    QTest::newRow("a un vdir") << QStringList{"--exportar-vdir", "vdir"} << 60;
}

void PruebaLineaOrdenes::exportarMalFormado() {
    QFETCH(QStringList, argumentos);
    QFETCH(int, antes);

    QTemporaryDir directorio;
    QVERIFY(directorio.isValid());
    // The bad line has one value instead of five and is number `antes` + 1, so 61 or 10001. A good
    // one follows it, so the error is not at the end of the file.
    QVERIFY(Guardar(directorio.filePath(QStringLiteral("personas.dat")),
                    Registros(antes) + "\"Mal\"\r\n" + Registros(1)));
    const Resultado resultado = EjecutarEn(directorio.path(), argumentos);
    QCOMPARE(resultado.estado, QProcess::NormalExit);
    QCOMPARE(resultado.codigo, 1);
    // Not even the cards before the bad line may come out, so the program has to find the fault
    // before it sends the first one.
    QCOMPARE(resultado.salida, QString());
    QCOMPARE(resultado.error,
             QStringLiteral("tulmira: La línea %1 del archivo «personas.dat» no tiene el formato "
                            "esperado: tiene menos de cinco valores.\n")
                 .arg(antes + 1));
    // The vdir must not exist either, not even as an empty directory.
    QCOMPARE(Entradas(directorio.path()), QStringList{"personas.dat"});
}

void PruebaLineaOrdenes::senalDuranteExportacion_data() {
    QTest::addColumn<QString>("antes");  // what the shell does first
    QTest::addColumn<QString>("argumentos");
    QTest::addColumn<QString>("senal");
    QTest::addColumn<QString>("llamada");  // the program's first call of it gets the signal
    // On Linux, SIGTERM is 15 and gives 143, SIGINT gives 130 and SIGHUP 129. A program that
    // caught the signal and ended with a status of its own would not match.
    QTest::addColumn<int>("codigo");       // the shell's status: 128 and the signal's number

    const QString archivo = QStringLiteral("--exportar-vcard copia.vcf");
    // Together with the next row, this covers an interruption at the first write and another when
    // the data is being synchronised.
    QTest::newRow("SIGTERM al escribir") << "" << archivo << "SIGTERM"
                                         << "write" << 128 + SIGTERM;
    QTest::newRow("SIGTERM al sincronizar") << "" << archivo << "SIGTERM"
                                            << "fsync" << 128 + SIGTERM;
    QTest::newRow("SIGINT") << "" << archivo << "SIGINT"
                            << "fsync" << 128 + SIGINT;
    QTest::newRow("SIGHUP") << "" << archivo << "SIGHUP"
                            << "fsync" << 128 + SIGHUP;
    // With a vdir the directory has already been made when the signal comes. It stays, but must be
    // empty.
    QTest::newRow("SIGTERM en un vdir") << ""
                                        << "--exportar-vdir vdir"
                                        << "SIGTERM"
                                        << "fsync" << 128 + SIGTERM;
    // As under nohup: a signal ignored from the start stays ignored, and the export ends well.
    QTest::newRow("SIGHUP ignorada") << "trap '' HUP; " << archivo << "SIGHUP"
                                     << "fsync" << 0;
}

void PruebaLineaOrdenes::senalDuranteExportacion() {
    QFETCH(QString, antes);
    QFETCH(QString, argumentos);
    QFETCH(QString, senal);
    QFETCH(QString, llamada);
    QFETCH(int, codigo);
    if (!PuedeTrazar()) {
        QSKIP("strace is missing or cannot trace here");
    }

    QTemporaryDir directorio;
    QVERIFY(directorio.isValid());
    QVERIFY(Guardar(directorio.filePath(QStringLiteral("personas.dat")), Registros(3)));
    // LeakSanitizer stops the world with ptrace, which fails under strace.
    const QString guion =
        antes + QStringLiteral(
                    "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f "
                    "-qq -o /dev/null -e trace=%1 -e inject=%1:signal=%2:when=1 \"$TULMIRA\" "
                    "%3; echo $?")
                    .arg(llamada, senal, argumentos);
    // strace delivers the signal at the first call of the chosen kind and ends in the same way as
    // the program it runs, so `$?` shows how the export finished. An ignored signal is inherited
    // through the shell and strace, which is what the `trap` row needs.
    const Resultado resultado = Guion(directorio.path(), guion);
    QCOMPARE(resultado.estado, QProcess::NormalExit);
    // The status is the last line printed, and the text ends in a line break, so the last section
    // is empty and the one before it is wanted: `…\n143\n` gives 143. A summary, if there is one,
    // comes earlier.
    QCOMPARE(resultado.salida.section(u'\n', -2, -2).toInt(), codigo);

    // The hidden file being written is gone with the process, and nothing else was made.
    QStringList esperadas{"personas.dat"};
    // The export finishes only when the signal is ignored, and that row writes to copia.vcf.
    if (codigo == 0) {
        esperadas.append(QStringLiteral("copia.vcf"));
    } else if (argumentos.contains(QStringLiteral("vdir"))) {
        esperadas.append(QStringLiteral("vdir"));
        // The listing includes hidden names, so a temporary file abandoned inside the directory
        // would be seen.
        QCOMPARE(Entradas(directorio.filePath(QStringLiteral("vdir"))), QStringList());
    }
    esperadas.sort();
    QCOMPARE(Entradas(directorio.path()), esperadas);
}

// The test needs no display of its own, just as it requires none of the program it runs.
QTEST_GUILESS_MAIN(PruebaLineaOrdenes)

#include "test_linea_ordenes.moc"
