// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <sys/stat.h>

#include <optional>
#include <sstream>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "tests/ui/base_ventana.h"
#include "ui/configuracion_vdirsyncer.h"
#include "ui/frm_personas.h"
#include "ui/mensajes.h"

using namespace tulmira;

namespace {

// A point of the window's background, outside every control.
const QPoint kFondo(300, 260);

constexpr char kEntrada[] = "Sincronizar contactos…";

// vdirsyncer as the machine has it, found before any test changes PATH.
QString& VdirsyncerReal() {
    static QString programa;
    return programa;
}

void EscribirArchivo(const QString& nombre, const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(nombre).absolutePath()));
    QFile archivo(nombre);
    QVERIFY(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(archivo.write(bytes), bytes.size());
}

QByteArray Tarjeta(const QByteArray& uid, const QByteArray& apellido) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nN:" + apellido +
           ";;;;\r\nFN:" + apellido + "\r\nEND:VCARD\r\n";
}

// Sets an environment variable, or unsets it with a null value, until it goes out of scope.
class Variable {
public:
    Variable(const char* nombre, const QByteArray& valor)
        : m_nombre(nombre), m_habia(qEnvironmentVariableIsSet(nombre)), m_antes(qgetenv(nombre)) {
        if (valor.isNull()) {
            qunsetenv(nombre);
        } else {
            qputenv(nombre, valor);
        }
    }
    ~Variable() {
        if (m_habia) {
            qputenv(m_nombre, m_antes);
        } else {
            qunsetenv(m_nombre);
        }
    }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    const char* m_nombre;
    bool m_habia;
    QByteArray m_antes;
};

QString ArchivoAjustes() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/tulmira/tulmira.conf");
}

QString ArchivoVdirsyncer() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/vdirsyncer/config");
}

// Tulmira's vdir `contactos` and a second local one, `otro`, in the working directory, as the two
// sides of the pair `tulmira`, with vdirsyncer's state beside them; `otroLado` replaces the
// storage section of `otro`.
QByteArray ConfiguracionPar(const QByteArray& otroLado = {}) {
    const QByteArray aqui = QDir::currentPath().toUtf8();
    return "[general]\nstatus_path = \"" + aqui +
           "/estado/\"\n\n"
           "[pair tulmira]\na = \"tulmira_vdir\"\nb = \"otro\"\ncollections = null\n\n"
           "[storage tulmira_vdir]\ntype = \"filesystem\"\npath = \"" +
           aqui + "/contactos\"\nfileext = \".vcf\"\n\n" +
           (otroLado.isEmpty() ? "[storage otro]\ntype = \"filesystem\"\npath = \"" + aqui +
                                     "/otro\"\nfileext = \".vcf\"\n"
                               : otroLado);
}

// Runs the real vdirsyncer to its end, as the test's set-up does by hand.
void Vdirsyncer(const QStringList& argumentos) {
    QProcess proceso;
    proceso.setStandardInputFile(QProcess::nullDevice());
    proceso.start(VdirsyncerReal(), argumentos);
    QVERIFY(proceso.waitForFinished(60000));
    QVERIFY2(proceso.exitStatus() == QProcess::NormalExit && proceso.exitCode() == 0,
             proceso.readAllStandardError().constData());
}

// A port on 127.0.0.1 that nothing listens on, as far as can be known.
quint16 PuertoLibre() {
    QTcpServer servidor;
    if (!servidor.listen(QHostAddress::LocalHost)) {
        return 0;
    }
    return servidor.serverPort();
}

}  // namespace

class PruebaSincronizacion : public BaseVentana {
    Q_OBJECT

private slots:
    void leerConfiguracion_data();
    void leerConfiguracion();
    void archivoConfiguracion_data();
    void archivoConfiguracion();
    void buscarPar_data();
    void buscarPar();
    void entradaDelMenu();
    void directorioRecordado();
    void eleccionCancelada();
    void sinVdirsyncer_data();
    void sinVdirsyncer();
    void conVdirsyncer_data();
    void conVdirsyncer();
    void errorDelAlmacen_data();
    void errorDelAlmacen();
    void vdirsyncerFalla_data();
    void vdirsyncerFalla();
    void cancelarVdirsyncer_data();
    void cancelarVdirsyncer();
    void dialogoEnTextoPlano();
    void directorioNoRecordado();
    void directorioDeNombreIlegible();

private:
    // Forgets the remembered directory and removes vdirsyncer's configuration.
    void Empezar();
    // Picks the menu entry and waits until the sync has ended.
    void Sincronizar();
    // The directory the chooser answers: `contactos` in the working directory, made now.
    QString Contactos();
};

void PruebaSincronizacion::Empezar() {
    QSettings ajustes(ArchivoAjustes(), QSettings::IniFormat);
    ajustes.clear();
    ajustes.sync();
    QFile::remove(ArchivoVdirsyncer());
}

void PruebaSincronizacion::Sincronizar() {
    QSignalSpy terminadas(m_ventana.get(), &frmPersonas::SincronizacionTerminada);
    MenuContextual(m_ventana.get(), kFondo, QString::fromUtf8(kEntrada));
    QTRY_COMPARE_WITH_TIMEOUT(terminadas.size(), 1, 60000);
}

QString PruebaSincronizacion::Contactos() {
    QDir().mkdir(QStringLiteral("contactos"));
    return QDir::current().absoluteFilePath(QStringLiteral("contactos"));
}

void PruebaSincronizacion::leerConfiguracion_data() {
    QTest::addColumn<QByteArray>("texto");
    QTest::addColumn<QString>("directorio");
    QTest::addColumn<bool>("legible");
    QTest::addColumn<QString>("par");

    // @AQUI@ is the working directory, which holds `contactos` and `otro`.
    const QByteArray almacenes =
        "[storage t]\ntype = \"filesystem\"\npath = \"@AQUI@/contactos\"\nfileext = \".vcf\"\n"
        "[storage o]\ntype = \"filesystem\"\npath = \"@AQUI@/otro\"\n";
    const QByteArray par = "[pair p]\na = \"t\"\nb = \"o\"\ncollections = null\n";
    const QString contactos = QStringLiteral("contactos");
    QTest::newRow("el directorio en a") << almacenes + par << contactos << true << "p";
    QTest::newRow("el directorio en b") << almacenes + "[pair q]\na = \"o\"\nb = \"t\"\n"
                                        << contactos << true << "q";
    QTest::newRow("el primero de dos pares")
        << "[pair x]\na = \"o\"\nb = \"z\"\n" + almacenes +
               "[pair q]\na = \"o\"\nb = \"t\"\n[pair r]\na = \"t\"\nb = \"o\"\n"
        << contactos << true << "q";
    QTest::newRow("barra al final")
        << "[storage t]\ntype = \"filesystem\"\npath = \"@AQUI@/contactos/\"\n" + par << contactos
        << true << "p";
    QTest::newRow("ruta relativa al directorio de trabajo")
        << "[storage t]\ntype = \"filesystem\"\npath = \"./contactos\"\n" + par << contactos << true
        << "p";
    QTest::newRow("a través de un enlace")
        << "[storage t]\ntype = \"filesystem\"\npath = \"@AQUI@/enlace\"\n" + par << contactos
        << true << "p";
    QTest::newRow("el directorio elegido por un enlace")
        << almacenes + par << QStringLiteral("enlace") << true << "p";
    QTest::newRow("~ es el directorio personal")
        << "[storage t]\ntype = \"filesystem\"\npath = \"~/contactos\"\n" + par << contactos << true
        << "p";
    QTest::newRow("comentarios, líneas en blanco y espacios")
        << QByteArray(
               "# vdirsyncer\n\n  ; otro comentario\n  [general]\nstatus_path=\"~/estado\"\n\n"
               "[storage t]  \r\n\ttype   =   \"filesystem\"   \r\n# path = \"@AQUI@/otro\"\n"
               "path=\"@AQUI@/contactos\"\r\n\n[pair p]\na=\"t\"\nb = \"o\"")
        << contactos << true << "p";
    QTest::newRow("un valor en varias líneas")
        << QByteArray(
               "[storage t]\ntype = \"filesystem\"\npassword.fetch = [\"command\",\n"
               "    \"path = @AQUI@/otro\"]\npath = \"@AQUI@/contactos\"\n"
               "[pair p]\ncollections = [\n  \"a\",\n\n  \"b\"]\na = \"t\"\n")
        << contactos << true << "p";
    QTest::newRow("claves en mayúsculas y dos puntos")
        << QByteArray(
               "[storage t]\nTYPE: \"filesystem\"\nPath : \"@AQUI@/contactos\"\n[pair p]\nA: "
               "\"t\"\n")
        << contactos << true << "p";
    QTest::newRow("escapes de JSON")
        << "[storage t]\ntype = \"filesystem\"\npath = \"@AQUI@\\/\\u0063ontactos\"\n" + par
        << contactos << true << "p";
    QTest::newRow("otro tipo de almacén")
        << "[storage t]\ntype = \"carddav\"\npath = \"@AQUI@/contactos\"\n" + par << contactos
        << true << "";
    QTest::newRow("una ruta sin comillas")
        << "[storage t]\ntype = \"filesystem\"\npath = @AQUI@/contactos\n" + par << contactos
        << true << "";
    QTest::newRow("un comentario tras el valor")
        << "[storage t]\ntype = \"filesystem\"\npath = \"@AQUI@/contactos\" # mío\n" + par
        << contactos << true << "";
    QTest::newRow("el directorio de trabajo")
        << almacenes + par << QStringLiteral(".") << true << "";
    QTest::newRow("un almacén sin par") << almacenes + "[pair p]\na = \"o\"\nb = \"z\"\n"
                                        << contactos << true << "";
    QTest::newRow("un directorio que no existe")
        << almacenes + par << QStringLiteral("no hay") << true << "";
    QTest::newRow("vacía") << QByteArray() << contactos << true << "";
    QTest::newRow("una sección repetida") << almacenes + par + par << contactos << false << "";
    QTest::newRow("una clave repetida") << almacenes + par + "a = \"t\"\n"
                                        << contactos << false << "";
    QTest::newRow("una línea que no es una clave") << almacenes + "[pair p]\na = \"t\"\nb\n"
                                                   << contactos << false << "";
    QTest::newRow("una clave fuera de toda sección")
        << "a = \"t\"\n" + almacenes + par << contactos << false << "";
}

// Only what vdirsyncer itself would read as a filesystem storage at that directory, paired.
void PruebaSincronizacion::leerConfiguracion() {
    QFETCH(QByteArray, texto);
    QFETCH(QString, directorio);
    QFETCH(bool, legible);
    QFETCH(QString, par);
    QVERIFY(QDir().mkdir(QStringLiteral("contactos")));
    QVERIFY(QDir().mkdir(QStringLiteral("otro")));
    QVERIFY(QFile::link(QStringLiteral("contactos"), QStringLiteral("enlace")));
    const Variable casa("HOME", QDir::currentPath().toUtf8());
    std::istringstream entrada(texto.replace("@AQUI@", QDir::currentPath().toUtf8()).toStdString());

    const std::optional<ConfiguracionVdirsyncer> configuracion =
        LeerConfiguracionVdirsyncer(entrada);

    QCOMPARE(configuracion.has_value(), legible);
    if (configuracion) {
        QCOMPARE(ParDeDirectorio(*configuracion, directorio), par);
    }
}

void PruebaSincronizacion::archivoConfiguracion_data() {
    QTest::addColumn<QByteArray>("explicito");
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<bool>("antiguo");
    QTest::addColumn<QString>("archivo");

    const QByteArray nada;
    QTest::newRow("VDIRSYNCER_CONFIG")
        << QByteArray("/etc/vs.conf") << QByteArray("xdg") << true << "/etc/vs.conf";
    QTest::newRow("~/.vdirsyncer/config")
        << nada << QByteArray("xdg") << true << "~/.vdirsyncer/config";
    QTest::newRow("XDG_CONFIG_HOME")
        << nada << QByteArray("xdg") << false << "xdg/vdirsyncer/config";
    QTest::newRow("sin XDG_CONFIG_HOME") << nada << nada << false << "~/.config/vdirsyncer/config";
    QTest::newRow("ambas vacías") << QByteArray("") << QByteArray("") << false
                                  << "~/.config/vdirsyncer/config";
}

// The file vdirsyncer would read, looked for as vdirsyncer looks for it.
void PruebaSincronizacion::archivoConfiguracion() {
    QFETCH(QByteArray, explicito);
    QFETCH(QByteArray, xdg);
    QFETCH(bool, antiguo);
    QFETCH(QString, archivo);
    const QByteArray aqui = QDir::currentPath().toUtf8();
    const Variable casa("HOME", aqui);
    const Variable variable("VDIRSYNCER_CONFIG", explicito);
    const Variable base("XDG_CONFIG_HOME", xdg.isEmpty() ? xdg : aqui + '/' + xdg);
    if (antiguo) {
        EscribirArchivo(QStringLiteral(".vdirsyncer/config"), "[general]\n");
    }

    QCOMPARE(ArchivoConfiguracionVdirsyncer(),
             archivo.replace(QLatin1String("~"), QString::fromUtf8(aqui))
                 .replace(QLatin1String("xdg/"), QString::fromUtf8(aqui + "/xdg/")));
}

void PruebaSincronizacion::buscarPar_data() {
    QTest::addColumn<QString>("caso");
    QTest::newRow("legible") << "";
    QTest::newRow("no existe") << "no existe";
    QTest::newRow("un directorio") << "directorio";
    QTest::newRow("una FIFO") << "fifo";
}

// The configuration's file, read without blocking: what is not a regular file holds no pair.
void PruebaSincronizacion::buscarPar() {
    QFETCH(QString, caso);
    const QString archivo = QDir::current().absoluteFilePath(QStringLiteral("vdirsyncer.conf"));
    const Variable variable("VDIRSYNCER_CONFIG", archivo.toUtf8());
    const QString directorio = Contactos();
    if (caso.isEmpty()) {
        EscribirArchivo(archivo, ConfiguracionPar());
    } else if (caso == QLatin1String("directorio")) {
        QVERIFY(QDir().mkdir(archivo));
    } else if (caso == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(QFile::encodeName(archivo).constData(), 0600), 0);
    }

    const std::optional<ParVdirsyncer> par = BuscarParVdirsyncer(directorio);

    QCOMPARE(par.has_value(), caso.isEmpty());
    if (par) {
        QCOMPARE(par->nombre, QStringLiteral("tulmira"));
        QCOMPARE(par->configuracion, archivo);
    }
}

// The background's menu offers the sync after import and export.
void PruebaSincronizacion::entradaDelMenu() {
    Empezar();
    const QStringList entradas = MenuContextual(m_ventana.get(), kFondo, {});
    QCOMPARE(entradas.value(2), QString::fromUtf8(kEntrada));
    QVERIFY(m_directoriosPropuestos.isEmpty());
}

// The directory is asked for the first time, kept in Tulmira's settings and used from then on
// without asking, until it is no longer a directory.
void PruebaSincronizacion::directorioRecordado() {
    Empezar();
    QTemporaryDir sinProgramas;
    const Variable ruta("PATH", sinProgramas.path().toUtf8());
    Escribir(Linea("Bravo"));
    m_directorioElegido = Contactos();
    const QString solo = QStringLiteral(
        " «contactos» se sincronizó solo con «personas.dat»: vdirsyncer no está instalado.");

    Sincronizar();
    QCOMPARE(m_directoriosPropuestos, QStringList{QDir::homePath()});
    QCOMPARE(QSettings(ArchivoAjustes(), QSettings::IniFormat)
                 .value(QStringLiteral("sincronizacion/directorio")),
             m_directorioElegido);
    QCOMPARE(m_mensajes.size(), 1);
    QVERIFY2(m_mensajes.last().second.endsWith(solo), qPrintable(m_mensajes.last().second));

    Sincronizar();
    QCOMPARE(m_directoriosPropuestos.size(), 1);
    QCOMPARE(m_mensajes.size(), 2);
    QVERIFY2(m_mensajes.last().second.endsWith(solo), qPrintable(m_mensajes.last().second));

    QVERIFY(QDir().rename(QStringLiteral("contactos"), QStringLiteral("contactos.viejo")));
    EscribirArchivo(QStringLiteral("contactos"), "no es un directorio");
    m_directorioElegido = QDir::current().absoluteFilePath(QStringLiteral("otro"));
    QVERIFY(QDir().mkdir(m_directorioElegido));
    Sincronizar();
    QCOMPARE(m_directoriosPropuestos.size(), 2);
    QCOMPARE(m_directoriosPropuestos.last(), QDir::currentPath());
    QCOMPARE(QSettings(ArchivoAjustes(), QSettings::IniFormat)
                 .value(QStringLiteral("sincronizacion/directorio")),
             m_directorioElegido);
    QCOMPARE(m_mensajes.size(), 3);
    QVERIFY(m_mensajes.last().second.contains(QStringLiteral("«otro» se sincronizó solo con")));
}

// A cancelled chooser: no sync, no message, nothing remembered, so the next time asks again.
void PruebaSincronizacion::eleccionCancelada() {
    Empezar();
    QTemporaryDir sinProgramas;
    const Variable ruta("PATH", sinProgramas.path().toUtf8());
    Escribir(Linea("Bravo"));
    const QStringList antes =
        QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    Sincronizar();
    Sincronizar();

    QCOMPARE(m_directoriosPropuestos.size(), 2);
    QVERIFY(m_mensajes.isEmpty());
    QCOMPARE(Entradas(), QStringList());
    QCOMPARE(Archivo(), Linea("Bravo"));
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), antes);
    QVERIFY(!QSettings(ArchivoAjustes(), QSettings::IniFormat)
                 .contains(QStringLiteral("sincronizacion/directorio")));
}

void PruebaSincronizacion::sinVdirsyncer_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("motivo");
    const QString sinPar =
        QStringLiteral("la configuración de vdirsyncer no tiene ningún par para ese directorio");
    QTest::newRow("no instalado") << "no instalado"
                                  << QStringLiteral("vdirsyncer no está instalado");
    QTest::newRow("sin configuración") << "" << sinPar;
    QTest::newRow("un par de otro directorio") << "otro" << sinPar;
    QTest::newRow("una configuración ilegible") << "ilegible" << sinPar;
}

// Without vdirsyncer or a pair for the directory, the merge alone, and the summary says so.
void PruebaSincronizacion::sinVdirsyncer() {
    QFETCH(QString, caso);
    QFETCH(QString, motivo);
    if (VdirsyncerReal().isEmpty() && caso != QLatin1String("no instalado")) {
        QSKIP("vdirsyncer no está instalado");
    }
    Empezar();
    QTemporaryDir sinProgramas;
    const Variable ruta("PATH", caso == QLatin1String("no instalado") ? sinProgramas.path().toUtf8()
                                                                      : qgetenv("PATH"));
    QVERIFY(QDir().mkdir(QStringLiteral("otro")));
    if (caso == QLatin1String("otro")) {
        EscribirArchivo(ArchivoVdirsyncer(),
                        ConfiguracionPar().replace("/contactos\"", "/otro2\""));
    } else if (caso == QLatin1String("ilegible")) {
        EscribirArchivo(ArchivoVdirsyncer(), ConfiguracionPar() + "[pair tulmira]\n");
    }
    Escribir(Linea("Bravo"));
    m_directorioElegido = Contactos();

    Sincronizar();

    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().first, Gravedad::Informacion);
    const QString esperado =
        QStringLiteral(" «contactos» se sincronizó solo con «personas.dat»: %1.").arg(motivo);
    QVERIFY2(m_mensajes.first().second.endsWith(esperado), qPrintable(m_mensajes.first().second));
    QVERIFY2(m_mensajes.first().second.startsWith(QStringLiteral(
                 "Sincronizados «personas.dat» y «contactos». Contactos en «personas.dat»: "
                 "ninguno añadido, ninguno cambiado y ninguno borrado. Tarjetas en «contactos»: "
                 "1 añadida, ")),
             qPrintable(m_mensajes.first().second));
    QCOMPARE(Entradas(), QStringList{"Bravo"});
    QCOMPARE(QDir(QStringLiteral("contactos")).entryList({QStringLiteral("*.vcf")}).size(), 1);
    QVERIFY(QFileInfo::exists(QStringLiteral("contactos/.tulmira-estado")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("estado")));
}

void PruebaSincronizacion::conVdirsyncer_data() {
    QTest::addColumn<bool>("soloLectura");
    QTest::newRow("dos directorios") << false;
    // vdirsyncer's own refusal to write there: the first run only reads it, the second fails.
    QTest::newRow("la otra parte solo de lectura") << true;
}

// The real vdirsyncer on the directory's pair, before and after the merge: a card the other side
// had before the sync is a contact after it, and a contact of Tulmira's reaches the other side; a
// second run that fails is told after the summary.
void PruebaSincronizacion::conVdirsyncer() {
    QFETCH(bool, soloLectura);
    if (VdirsyncerReal().isEmpty()) {
        QSKIP("vdirsyncer no está instalado");
    }
    Empezar();
    m_directorioElegido = Contactos();
    QVERIFY(QDir().mkdir(QStringLiteral("otro")));
    QByteArray configuracion = ConfiguracionPar();
    if (soloLectura) {
        configuracion.replace("collections = null\n",
                              "collections = null\npartial_sync = \"error\"\n");
        configuracion += "read_only = true\n";
    }
    EscribirArchivo(ArchivoVdirsyncer(), configuracion);
    Vdirsyncer({QStringLiteral("discover"), QStringLiteral("tulmira")});
    const QByteArray eva = Tarjeta("eva-1", "Cano");
    EscribirArchivo(QStringLiteral("otro/eva-1.vcf"), eva);
    EscribirArchivo(QStringLiteral("otro/largo-1.vcf"),
                    Tarjeta("largo-1", "Fernández de la Cueva y Enríquez"));
    Escribir(Linea("Bravo"));

    Sincronizar();

    QCOMPARE(Archivo(QStringLiteral("contactos/eva-1.vcf")), eva);
    QCOMPARE(Entradas(), (QStringList{"Bravo", "Cano", "Fernández de la Cueva y E"}));
    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().first, soloLectura ? Gravedad::Aviso : Gravedad::Informacion);
    const QStringList partes = m_mensajes.first().second.split(QStringLiteral("\n\n"));
    QCOMPARE(partes.value(0),
             QStringLiteral("Sincronizados «personas.dat» y «contactos». Contactos en "
                            "«personas.dat»: 2 añadidos, ninguno cambiado y ninguno borrado. "
                            "Tarjetas en «contactos»: 1 añadida, ninguna cambiada y ninguna "
                            "borrada."));
    QStringList bravo;
    for (const QString& nombre : QDir(QStringLiteral("otro")).entryList(QDir::Files)) {
        if (Archivo(QStringLiteral("otro/") + nombre).contains("N:Bravo;")) {
            bravo << nombre;
        }
    }
    QCOMPARE(bravo.size(), soloLectura ? 0 : 1);
    QVERIFY2(partes.value(1).startsWith(QStringLiteral(
                 "Tarjeta 1 de «contactos/largo-1.vcf» (Fernández de la Cueva y Enríquez): ")),
             qPrintable(partes.value(1)));
    QCOMPARE(partes.size(), soloLectura ? 4 : 2);
    if (soloLectura) {
        QCOMPARE(partes.value(2),
                 QStringLiteral("Después, vdirsyncer no pudo sincronizar el par «tulmira»: "
                                "terminó con el código 1. Puede que no todos los cambios hayan "
                                "llegado a la otra parte del par."));
        QVERIFY2(partes.value(3).startsWith(QStringLiteral("Lo último que escribió vdirsyncer:")) &&
                     partes.value(3).contains(QLatin1String("read-only")),
                 qPrintable(partes.value(3)));
    }
}

void PruebaSincronizacion::errorDelAlmacen_data() {
    QTest::addColumn<bool>("conVdirsyncer");
    QTest::newRow("sin vdirsyncer") << false;
    QTest::newRow("tras vdirsyncer") << true;
}

// A merge that the store stops, after vdirsyncer too, is told as the other actions tell it, and is
// the only message: no summary, no list.
void PruebaSincronizacion::errorDelAlmacen() {
    QFETCH(bool, conVdirsyncer);
    if (conVdirsyncer && VdirsyncerReal().isEmpty()) {
        QSKIP("vdirsyncer no está instalado");
    }
    Empezar();
    m_directorioElegido = Contactos();
    QVERIFY(QDir().mkdir(QStringLiteral("otro")));
    EscribirArchivo(ArchivoVdirsyncer(), ConfiguracionPar());
    QTemporaryDir sinProgramas;
    const Variable ruta("PATH", conVdirsyncer ? qgetenv("PATH") : sinProgramas.path().toUtf8());
    if (conVdirsyncer) {
        Vdirsyncer({QStringLiteral("discover"), QStringLiteral("tulmira")});
    }
    QVERIFY(QDir().mkdir(QStringLiteral("personas.dat")));

    Sincronizar();

    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().first, Gravedad::Error);
    QCOMPARE(m_mensajes.first().second,
             QStringLiteral("«personas.dat» es un directorio, no un archivo."));
    QCOMPARE(Entradas(), QStringList());
    QVERIFY(!QFileInfo::exists(QStringLiteral("contactos/.tulmira-estado")));
}

void PruebaSincronizacion::vdirsyncerFalla_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("causa");
    QTest::addColumn<QString>("linea");
    const QString codigo =
        QStringLiteral("vdirsyncer no pudo sincronizar el par «tulmira»: terminó con el código 1.");
    QTest::newRow("el par sin descubrir")
        << "sin discover" << codigo << "vdirsyncer discover tulmira";
    QTest::newRow("un servidor que rechaza la conexión") << "servidor" << codigo << "error: ";
    QTest::newRow("un vdirsyncer que no arranca")
        << "no arranca"
        << QStringLiteral("vdirsyncer no se pudo ejecutar para sincronizar el par «tulmira».")
        << "";
}

// A first run of vdirsyncer that fails is reported with its last words, and nothing is merged.
void PruebaSincronizacion::vdirsyncerFalla() {
    QFETCH(QString, caso);
    QFETCH(QString, causa);
    QFETCH(QString, linea);
    if (VdirsyncerReal().isEmpty() && caso != QLatin1String("no arranca")) {
        QSKIP("vdirsyncer no está instalado");
    }
    Empezar();
    m_directorioElegido = Contactos();
    const quint16 puerto = PuertoLibre();
    QVERIFY(puerto != 0);
    const QByteArray servidor = "[storage otro]\ntype = \"carddav\"\nurl = \"http://127.0.0.1:" +
                                QByteArray::number(puerto) + "/libreta/\"\n";
    EscribirArchivo(ArchivoVdirsyncer(),
                    ConfiguracionPar(caso == QLatin1String("servidor") ? servidor : QByteArray()));
    QVERIFY(QDir().mkdir(QStringLiteral("otro")));
    if (caso == QLatin1String("servidor")) {
        // Nothing listens there: discovering only warns, syncing fails.
        Vdirsyncer({QStringLiteral("discover"), QStringLiteral("tulmira")});
    }
    // A program that is there but cannot start: its interpreter is missing.
    QTemporaryDir roto;
    EscribirArchivo(roto.filePath(QStringLiteral("vdirsyncer")), "#!/no/hay/interprete\n");
    QVERIFY(QFile::setPermissions(roto.filePath(QStringLiteral("vdirsyncer")),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const Variable ruta(
        "PATH", caso == QLatin1String("no arranca") ? roto.path().toUtf8() : qgetenv("PATH"));
    EscribirArchivo(QStringLiteral("otro/eva-1.vcf"), Tarjeta("eva-1", "Cano"));
    Escribir(Linea("Bravo"));

    Sincronizar();

    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().first, Gravedad::Error);
    const QString& texto = m_mensajes.first().second;
    QVERIFY2(texto.startsWith(causa + QStringLiteral(" No se sincronizó «personas.dat» con "
                                                     "«contactos».")),
             qPrintable(texto));
    if (linea.isEmpty()) {
        QVERIFY2(!texto.contains(u'\n'), qPrintable(texto));
    } else {
        const qsizetype inicio =
            texto.indexOf(QStringLiteral("\n\nLo último que escribió vdirsyncer:\n"));
        QVERIFY2(inicio > 0, qPrintable(texto));
        QVERIFY2(texto.mid(inicio).contains(linea), qPrintable(texto));
    }
    QCOMPARE(Entradas(), QStringList());
    QCOMPARE(Archivo(), Linea("Bravo"));
    QVERIFY(!QFileInfo::exists(QStringLiteral("contactos/.tulmira-estado")));
}

void PruebaSincronizacion::cancelarVdirsyncer_data() {
    QTest::addColumn<QString>("como");
    QTest::newRow("el botón Cancelar") << "Cancelar";
    QTest::newRow("la tecla Esc") << "Esc";
    QTest::newRow("cerrar la ventana") << "cerrar";
}

// vdirsyncer waiting on a server that never answers: the window goes on working, shows the
// dialog and refuses a second sync; a cancel or closing the window ends vdirsyncer, and nothing
// is merged.
void PruebaSincronizacion::cancelarVdirsyncer() {
    QFETCH(QString, como);
    if (VdirsyncerReal().isEmpty()) {
        QSKIP("vdirsyncer no está instalado");
    }
    Empezar();
    m_directorioElegido = Contactos();
    const quint16 puerto = PuertoLibre();
    QVERIFY(puerto != 0);
    EscribirArchivo(ArchivoVdirsyncer(),
                    ConfiguracionPar("[storage otro]\ntype = \"carddav\"\nurl = "
                                     "\"http://127.0.0.1:" +
                                     QByteArray::number(puerto) + "/libreta/\"\n"));
    // Before anything listens there, so that discovering does not wait as syncing will.
    Vdirsyncer({QStringLiteral("discover"), QStringLiteral("tulmira")});
    QTcpServer servidor;
    QVERIFY2(servidor.listen(QHostAddress::LocalHost, puerto), qPrintable(servidor.errorString()));
    Escribir(Linea("Bravo"));
    QSignalSpy terminadas(m_ventana.get(), &frmPersonas::SincronizacionTerminada);

    MenuContextual(m_ventana.get(), kFondo, QString::fromUtf8(kEntrada));

    QTRY_VERIFY_WITH_TIMEOUT(servidor.hasPendingConnections(), 30000);
    QTcpSocket* conexion = servidor.nextPendingConnection();
    QProgressDialog* dialogo = nullptr;
    QTRY_VERIFY((dialogo = m_ventana->findChild<QProgressDialog*>()) && dialogo->isVisible());
    QCOMPARE(dialogo->labelText(), QStringLiteral("Sincronizando el par «tulmira» de vdirsyncer…"));
    QVERIFY(dialogo->isModal());
    const QStringList entradas =
        MenuContextual(m_ventana.get(), kFondo, QString::fromUtf8(kEntrada));
    QCOMPARE(entradas.size(), 3);
    QVERIFY(terminadas.isEmpty());
    QCOMPARE(conexion->state(), QAbstractSocket::ConnectedState);

    if (como == QLatin1String("Cancelar")) {
        auto* boton = dialogo->findChild<QPushButton*>();
        QVERIFY(boton);
        QCOMPARE(boton->text(), QStringLiteral("Cancelar"));
        QTest::mouseClick(boton, Qt::LeftButton);
    } else if (como == QLatin1String("Esc")) {
        // As a window manager would make it.
        dialogo->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialogo));
        QTest::keyClick(dialogo, Qt::Key_Escape);
    } else {
        QVERIFY(m_ventana->close());
        // Closing waited for vdirsyncer: its connection is gone.
        QVERIFY(!m_ventana->findChild<QProgressDialog*>());
    }
    QTRY_COMPARE(conexion->state(), QAbstractSocket::UnconnectedState);
    const bool cerrada = como == QLatin1String("cerrar");
    QTRY_COMPARE(terminadas.size(), cerrada ? 0 : 1);
    QTest::qWait(100);
    QCOMPARE(terminadas.size(), cerrada ? 0 : 1);

    QVERIFY(m_mensajes.isEmpty());
    QCOMPARE(servidor.hasPendingConnections(), false);
    QCOMPARE(Entradas(), QStringList());
    QCOMPARE(Archivo(), Linea("Bravo"));
    QVERIFY(!QFileInfo::exists(QStringLiteral("contactos/.tulmira-estado")));
}

// The dialog names the pair as the configuration writes it, never as markup.
void PruebaSincronizacion::dialogoEnTextoPlano() {
    Empezar();
    m_directorioElegido = Contactos();
    QVERIFY(QDir().mkdir(QStringLiteral("otro")));
    EscribirArchivo(ArchivoVdirsyncer(),
                    ConfiguracionPar().replace("[pair tulmira]", "[pair <b>p]"));
    // A vdirsyncer that waits until it is cancelled.
    QTemporaryDir programas;
    EscribirArchivo(programas.filePath(QStringLiteral("vdirsyncer")), "#!/bin/sh\nexec sleep 60\n");
    QVERIFY(QFile::setPermissions(programas.filePath(QStringLiteral("vdirsyncer")),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const Variable ruta("PATH", programas.path().toUtf8() + ':' + qgetenv("PATH"));
    Escribir(Linea("Bravo"));
    QSignalSpy terminadas(m_ventana.get(), &frmPersonas::SincronizacionTerminada);

    MenuContextual(m_ventana.get(), kFondo, QString::fromUtf8(kEntrada));

    auto* dialogo = m_ventana->findChild<QProgressDialog*>();
    QVERIFY(dialogo);
    const auto* etiqueta = dialogo->findChild<QLabel*>();
    QVERIFY(etiqueta);
    QCOMPARE(etiqueta->text(), QStringLiteral("Sincronizando el par «<b>p» de vdirsyncer…"));
    QCOMPARE(etiqueta->textFormat(), Qt::PlainText);
    auto* cancelar = dialogo->findChild<QPushButton*>();
    QVERIFY(cancelar);
    QTest::mouseClick(cancelar, Qt::LeftButton);
    QTRY_COMPARE(terminadas.size(), 1);
    QVERIFY(m_mensajes.isEmpty());
    QCOMPARE(Archivo(), Linea("Bravo"));
}

// Settings that cannot be written: the sync goes on, and the message says the directory will be
// asked for again.
void PruebaSincronizacion::directorioNoRecordado() {
    Empezar();
    QTemporaryDir sinProgramas;
    const Variable ruta("PATH", sinProgramas.path().toUtf8());
    const QString ajustes = QFileInfo(ArchivoAjustes()).absolutePath();
    QVERIFY(QDir(ajustes).removeRecursively());
    EscribirArchivo(ajustes, "no es un directorio");
    Escribir(Linea("Bravo"));
    m_directorioElegido = Contactos();

    Sincronizar();
    QFile::remove(ajustes);

    QCOMPARE(m_mensajes.size(), 2);
    QCOMPARE(m_mensajes.first().first, Gravedad::Aviso);
    QCOMPARE(m_mensajes.first().second,
             QStringLiteral("No se pudo guardar «contactos» como directorio de sincronización en "
                            "«%1/tulmira.conf»: la próxima vez se volverá a preguntar.")
                 .arg(ajustes));
    QVERIFY2(m_mensajes.last().second.startsWith(QStringLiteral("Sincronizados «personas.dat» y "
                                                                "«contactos».")),
             qPrintable(m_mensajes.last().second));
    QCOMPARE(QDir(QStringLiteral("contactos")).entryList({QStringLiteral("*.vcf")}).size(), 1);
}

void PruebaSincronizacion::directorioDeNombreIlegible() {
    // What the chooser gives for a directory whose name is not UTF-8: the name with the byte
    // replaced, which names no directory.
    Empezar();
    QTemporaryDir sinProgramas;
    const Variable ruta("PATH", sinProgramas.path().toUtf8());
    Escribir(Linea("Bravo"));
    const QByteArray antes = Archivo();
    const QByteArray bytes("contactos-\xff");
    QCOMPARE(::mkdir(bytes.constData(), 0700), 0);
    m_directorioElegido = QFile::decodeName(bytes);

    // Refused before any sync starts: the message is all there is to wait for.
    MenuContextual(m_ventana.get(), kFondo, QString::fromUtf8(kEntrada));
    QTRY_COMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().first, Gravedad::Aviso);
    QCOMPARE(m_mensajes.first().second,
             QStringLiteral("No se puede sincronizar con «contactos-\uFFFD»: el nombre del "
                            "directorio no es UTF-8 válido y la ventana no puede abrirlo por él. "
                            "Cámbiele el nombre o elija otro directorio."));
    QVERIFY(!QFileInfo::exists(m_directorioElegido));
    QVERIFY(QDir(QFile::decodeName(bytes)).entryList({QStringLiteral("*.vcf")}).isEmpty());
    QCOMPARE(Archivo(), antes);
    QVERIFY(QSettings(ArchivoAjustes(), QSettings::IniFormat).allKeys().isEmpty());
}

int main(int argc, char* argv[]) {
    // Settings, vdirsyncer's configuration and its state in a home of the test's own.
    const QTemporaryDir casa;
    if (!casa.isValid()) {
        return 1;
    }
    // The X server may need the real home's cookie.
    if (qEnvironmentVariableIsEmpty("XAUTHORITY") && qEnvironmentVariableIsSet("HOME")) {
        qputenv("XAUTHORITY", qgetenv("HOME") + "/.Xauthority");
    }
    qputenv("HOME", QFile::encodeName(casa.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(casa.filePath(QStringLiteral("config"))));
    qunsetenv("VDIRSYNCER_CONFIG");
    VdirsyncerReal() = QStandardPaths::findExecutable(QStringLiteral("vdirsyncer"));
    return EjecutarPrueba<PruebaSincronizacion>(argc, argv);
}

#include "test_ui_sincronizacion.moc"
