// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "store/error_almacen.h"
#include "store/formato_linea.h"
#include "tests/comun/archivos_prueba.h"
#include "tests/comun/registros.h"
#include "textos/importacion.h"
#include "vcard/exportar.h"
#include "vcard/importacion.h"
#include "vcard/vdir.h"

// Runs the vCard export and import functions against real files in a temporary directory and
// checks what is left on disk: bytes, inodes, times, modes and links. The helpers above the class
// write input files, move their times into the past and record what a rewrite would alter. The
// tests then export, change something behind the code's back and call it again, comparing counts
// and files. The import tests feed streams to an Importacion, then look at its counters, its
// messages and, where they write, the file. The macro registers the result enum with Qt's
// meta-type system, so that a test's data table can hold it.
Q_DECLARE_METATYPE(tulmira::ResultadoImportacion)

namespace fs = std::filesystem;
using namespace tulmira;

namespace {

// Builds the smallest card the tests need, without an FN line. With an empty prodid the PRODID
// line is left out altogether, which is a case of its own for the vdir export. Arguments go in
// unescaped, so they must hold no semicolon, comma or line break.
std::string Tarjeta(const std::string& apellido, const std::string& nombre,
                    const std::string& prodid = {}) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + (prodid.empty() ? "" : "PRODID:" + prodid + "\r\n") +
           "N:" + apellido + ";" + nombre + ";;;\r\nEND:VCARD\r\n";
}

// Whole seconds are enough here because Envejecer moves times by an hour before they are compared.
struct Marca {
    ino_t nodo;
    std::int64_t segundos;
};

// What a rewrite would change: the inode (a new file is renamed in) and the time.
std::map<std::string, Marca> Marcas(const fs::path& directorio) {
    std::map<std::string, Marca> marcas;
    for (const auto& entrada : fs::directory_iterator(directorio)) {
        // lstat looks at the entry itself, so a symbolic link is recorded with its own inode and
        // time, not its target's.
        struct stat estado {};
        ::lstat(entrada.path().c_str(), &estado);
        marcas[entrada.path().filename().string()] = {estado.st_ino, estado.st_mtim.tv_sec};
    }
    return marcas;
}

// Puts every file's time back an hour, so that a rewrite shows without waiting.
void Envejecer(const fs::path& directorio) {
    for (const auto& entrada : fs::directory_iterator(directorio)) {
        struct stat estado {};
        ::lstat(entrada.path().c_str(), &estado);
        // Access and modification time both become the old modification time less 3600 seconds,
        // with the nanoseconds dropped. Marcas has to be taken after this call, or the shift
        // itself would look like a rewrite.
        const timespec tiempos[2] = {{estado.st_mtim.tv_sec - 3600, 0},
                                     {estado.st_mtim.tv_sec - 3600, 0}};
        ::utimensat(AT_FDCWD, entrada.path().c_str(), tiempos, AT_SYMLINK_NOFOLLOW);
    }
}

// Sets the name's own times (a link's, not its target's) back `horas` hours from now.
void Atrasar(const fs::path& ruta, double horas) {
    const auto ahora = std::chrono::system_clock::now().time_since_epoch();
    // Fractions of an hour work: 0.5 gives 1800 seconds and 2.0 gives 7200. The product is cut to
    // whole seconds.
    const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(ahora).count() -
                          static_cast<std::int64_t>(horas * 3600);
    const timespec tiempos[2] = {{segundos, 0}, {segundos, 0}};
    ::utimensat(AT_FDCWD, ruta.c_str(), tiempos, AT_SYMLINK_NOFOLLOW);
}

// The file name a vdir export gives a card. Equal records share their content, so `ocurrencia`
// tells them apart: 0 for the first, 1 for the second.
std::string Uid(const Persona& p, std::size_t ocurrencia = 0) {
    return UidRegistro(p, ocurrencia) + ".vcf";
}

}  // namespace

// Qt Test runs the private slots as tests in the order they are declared. A slot ending in _data
// fills the table for the slot of the same name, which then runs once per row, and init runs
// before each of those runs.
class PruebaVcardArchivos : public QObject {
    Q_OBJECT

private slots:
    void init();
    void vdirRepetido();
    void vdirEnlaceYModo();
    void vdirQueNoSePuede_data();
    void vdirQueNoSePuede();
    void exportarArchivo();
    void ocultosAbandonados_data();
    void ocultosAbandonados();
    void archivosVdir();
    void importarReplanea_data();
    void importarReplanea();
    void problemasAcotados();
    void mismoArchivoDosVeces();
    void sinTarjetas_data();
    void sinTarjetas();

private:
    // Optional so that init can replace the directory between tests; QTemporaryDir deletes its
    // directory when it is destroyed.
    std::optional<QTemporaryDir> m_temporal;
    fs::path m_dir;
};

// emplace destroys the former QTemporaryDir before it makes the next, so no test or data row sees
// files left by another. If the directory cannot be made, QVERIFY fails here and Qt Test does not
// run the test function.
void PruebaVcardArchivos::init() {
    m_temporal.emplace();
    QVERIFY(m_temporal->isValid());
    m_dir = m_temporal->path().toStdString();
}

void PruebaVcardArchivos::vdirRepetido() {
    const Persona ana = Registro(U"Uno", U"Ana");
    const Persona bea = Registro(U"Dos", U"Bea");
    const Persona carla = Registro(U"Tres", U"Carla");
    const fs::path datos = m_dir / "personas.dat";
    const fs::path vdir = m_dir / "vdir";
    Guardar(datos, Lineas({ana, bea, ana, carla}));
    const ResultadoVdir primero = ExportarVdir(datos, vdir);
    QCOMPARE(primero.contactos, 4u);
    QCOMPARE(primero.escritos, 4u);
    QCOMPARE(primero.borrados, 0u);

    // Beside Tulmira's cards: another program's, one of Tulmira's that holds two cards (no file
    // of a vdir export does), and files that are no .vcf.
    Guardar(vdir / "ajena.vcf", Tarjeta("Otra", "Eva", "-//Otro//ES"));
    Guardar(vdir / "dos.vcf", Tarjeta("A", "B", "-//Tulmira//Tulmira 0.9//ES") +
                                  Tarjeta("C", "D", "-//Tulmira//Tulmira 0.9//ES"));
    Guardar(vdir / "nota.txt", Tarjeta("Nota", "", "-//Tulmira//Tulmira 1.0.0//ES"));
    Guardar(vdir / "ajena-sin-prodid.vcf", Tarjeta("Otra", "Fe"));
    Envejecer(vdir);
    const auto antes = Marcas(vdir);

    // Carla is gone, Bea changed, the second Ana stays, Dora is new.
    const Persona bea2 = Registro(U"Dos", U"Beatriz");
    const Persona dora = Registro(U"Cuatro", U"Dora");
    Guardar(datos, Lineas({ana, bea2, ana, dora}));
    const ResultadoVdir segundo = ExportarVdir(datos, vdir);
    QCOMPARE(segundo.contactos, 4u);
    QCOMPARE(segundo.escritos, 2u);
    QCOMPARE(segundo.borrados, 2u);

    const auto despues = Marcas(vdir);
    for (const std::string& igual :
         {Uid(ana), Uid(ana, 1), std::string("ajena.vcf"), std::string("dos.vcf"),
          std::string("nota.txt"), std::string("ajena-sin-prodid.vcf")}) {
        QVERIFY2(despues.contains(igual), igual.c_str());
        QCOMPARE(despues.at(igual).nodo, antes.at(igual).nodo);
        QCOMPARE(despues.at(igual).segundos, antes.at(igual).segundos);
    }
    QVERIFY(despues.contains(Uid(bea2)));
    QVERIFY(despues.contains(Uid(dora)));
    QVERIFY(!despues.contains(Uid(bea)));
    QVERIFY(!despues.contains(Uid(carla)));
    QVERIFY(despues.contains(".tulmira-estado"));
    QCOMPARE(despues.size(), 9u);
    QVERIFY(Leer(vdir / Uid(dora)).find("FN:Dora Cuatro\r\n") != std::string::npos);
}

void PruebaVcardArchivos::vdirEnlaceYModo() {
    const Persona ana = Registro(U"Uno", U"Ana");
    const fs::path datos = m_dir / "personas.dat";
    const fs::path vdir = m_dir / "vdir";
    Guardar(datos, Lineas({ana}));
    fs::create_directory(vdir);
    // A link with the card's name, to a file elsewhere: neither is Tulmira's, so both stay.
    Guardar(m_dir / "fuera", "no tocar");
    fs::create_symlink(m_dir / "fuera", vdir / Uid(ana));

    const mode_t mascara = ::umask(027);
    const ResultadoVdir resultado = ExportarVdir(datos, vdir);
    ::umask(mascara);
    QCOMPARE(resultado.escritos, 1u);
    QCOMPARE(Leer(m_dir / "fuera"), std::string("no tocar"));
    QVERIFY(fs::is_symlink(vdir / Uid(ana)));
    QVERIFY(fs::is_regular_file(fs::symlink_status(vdir / Uid(ana, 1))));
    struct stat estado {};
    QCOMPARE(::stat((vdir / Uid(ana, 1)).c_str(), &estado), 0);
    QCOMPARE(estado.st_mode & 07777, 0640u);
}

void PruebaVcardArchivos::vdirQueNoSePuede_data() {
    QTest::addColumn<QString>("datos");       // relative to the test's directory
    QTest::addColumn<QString>("directorio");  // idem
    // The error kind travels as an int, and the test converts the caught one in the same way.
    QTest::addColumn<int>("tipo");
    QTest::newRow("sin personas.dat") << "falta.dat"
                                      << "vdir" << int(TipoError::ArchivoNoEncontrado);
    QTest::newRow("personas.dat mal formado") << "mal.dat"
                                              << "vdir" << int(TipoError::LineaMalFormada);
    QTest::newRow("un archivo") << "personas.dat"
                                << "personas.dat" << int(TipoError::NoEsDirectorio);
    // Only the last level of the path may be created by the export; a missing parent is an error.
    QTest::newRow("sin el directorio de arriba")
        << "personas.dat"
        << "falta/vdir" << int(TipoError::DirectorioNoEncontrado);
}

void PruebaVcardArchivos::vdirQueNoSePuede() {
    QFETCH(QString, datos);
    QFETCH(QString, directorio);
    QFETCH(int, tipo);
    Guardar(m_dir / "personas.dat", Lineas({Registro(U"Uno")}));
    // The first line is good and the second is not, so the export meets the error after a valid
    // record and must still leave no directory behind.
    Guardar(m_dir / "mal.dat", CodificarLinea(Registro(U"Uno")) + "\"Dos\"\r\n");
    try {
        ExportarVdir(m_dir / datos.toStdString(), m_dir / directorio.toStdString());
        // Reached only if the export did not throw; without it a silent success would pass.
        QFAIL("no error");
    } catch (const ErrorAlmacen& error) {
        QCOMPARE(int(error.Tipo()), tipo);
    }
    // Nothing was made: no directory, no file in it.
    QVERIFY(!fs::exists(m_dir / "vdir"));
    // Matters most in the row where personas.dat is also the target directory: the refused export
    // must not have touched it.
    QCOMPARE(Leer(m_dir / "personas.dat"), Lineas({Registro(U"Uno")}));
}

void PruebaVcardArchivos::exportarArchivo() {
    const fs::path datos = m_dir / "personas.dat";
    Guardar(datos, Lineas({Registro(U"Uno", U"Ana"), Registro(U"Dos")}));
    std::ostringstream flujo;
    QCOMPARE(ExportarFlujo(datos, flujo, "flujo"), 2u);

    // Through a link to the file it names, which is replaced whole.
    Guardar(m_dir / "copia.vcf", "vieja");
    fs::create_symlink("copia.vcf", m_dir / "enlace.vcf");
    QCOMPARE(ExportarArchivo(datos, m_dir / "enlace.vcf"), 2u);
    QVERIFY(fs::is_symlink(m_dir / "enlace.vcf"));
    QCOMPARE(Leer(m_dir / "copia.vcf"), flujo.str());

    // A failure leaves what was there; a stream, which cannot take back what it was given, is
    // given nothing.
    Guardar(m_dir / "mal.dat", CodificarLinea(Registro(U"Uno")) + "\"Dos\"\r\n");
    QVERIFY_THROWS_EXCEPTION(ErrorAlmacen, ExportarArchivo(m_dir / "mal.dat", m_dir / "copia.vcf"));
    QCOMPARE(Leer(m_dir / "copia.vcf"), flujo.str());
    std::ostringstream nada;
    QVERIFY_THROWS_EXCEPTION(ErrorAlmacen, ExportarFlujo(m_dir / "mal.dat", nada, "flujo"));
    QCOMPARE(nada.str(), std::string());
    QCOMPARE(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 4);

    // More cards than an export keeps back while it checks the lines: every card as TarjetaVcard
    // writes it, equal records with their own UIDs, from the first one to the last.
    std::vector<Persona> muchos;
    for (int i = 0; i < 8000; ++i) {
        const std::string numero = std::to_string(i);
        muchos.push_back(
            Registro(i % 3 == 0 ? std::u32string(U"Igual")
                                : U"Persona " + std::u32string(numero.begin(), numero.end())));
    }
    Guardar(m_dir / "muchos.dat", Lineas(muchos));
    std::ostringstream grande;
    QCOMPARE(ExportarFlujo(m_dir / "muchos.dat", grande, "flujo"), 8000u);
    QVERIFY(grande.str().size() > (std::size_t{1} << 20));
    std::string esperado;
    std::map<std::string, std::size_t> vistas;
    for (const Persona& p : muchos) {
        esperado += TarjetaVcard(p, UidRegistro(p, vistas[CodificarLinea(p)]++), {});
    }
    QVERIFY(grande.str() == esperado);
    QCOMPARE(ExportarArchivo(m_dir / "muchos.dat", m_dir / "muchos.vcf"), 8000u);
    QVERIFY(Leer(m_dir / "muchos.vcf") == grande.str());
}

void PruebaVcardArchivos::ocultosAbandonados_data() {
    QTest::addColumn<QString>("destino");  // "vdir", or the file exported to
    QTest::addColumn<QString>("oculto");   // %1: the card's UID in a vdir
    QTest::addColumn<QString>("clase");    // "archivo", "enlace", "directorio", "ajeno"
    QTest::addColumn<double>("horas");     // how long ago it was last changed
    QTest::addColumn<bool>("borrado");

    const QString copia = QStringLiteral("copia.vcf");
    // The pattern the rows vary: a dot, the target's name, another dot and six letters or digits.
    // The rows after it break one condition at a time and expect the file to stay.
    QTest::newRow("el de la copia, viejo") << copia << ".copia.vcf.Ab3xY9"
                                           << "archivo" << 2.0 << true;
    // Half an hour old is too young, as another export could still be writing it; two hours is old
    // enough. The age limit lies between the two.
    QTest::newRow("reciente") << copia << ".copia.vcf.Ab3xY9"
                              << "archivo" << 0.5 << false;
    QTest::newRow("sufijo corto") << copia << ".copia.vcf.Ab3xY"
                                  << "archivo" << 2.0 << false;
    QTest::newRow("sufijo largo") << copia << ".copia.vcf.Ab3xY9z"
                                  << "archivo" << 2.0 << false;
    QTest::newRow("sufijo con guion") << copia << ".copia.vcf.Ab-xY9"
                                      << "archivo" << 2.0 << false;
    QTest::newRow("de otro destino") << copia << ".otra.vcf.Ab3xY9"
                                     << "archivo" << 2.0 << false;
    QTest::newRow("sin el punto") << copia << "copia.vcf.Ab3xY9"
                                  << "archivo" << 2.0 << false;
    QTest::newRow("un enlace") << copia << ".copia.vcf.Ab3xY9"
                               << "enlace" << 2.0 << false;
    QTest::newRow("un directorio") << copia << ".copia.vcf.Ab3xY9"
                                   << "directorio" << 2.0 << false;
    QTest::newRow("de otro usuario") << copia << ".copia.vcf.Ab3xY9"
                                     << "ajeno" << 2.0 << false;
    // The hidden name of the longest name carries only as much of it as fits.
    const QString largo = QString(251, u'n') + QStringLiteral(".vcf");
    // The target's name is 251 + 4 = 255 bytes long. The hidden one spends 1 on the dot in front
    // and 7 on the dot and suffix, which leaves 247 for the name: 1 + 247 + 7 = 255 again. The
    // .vcf ending is cut off with the rest.
    QTest::newRow("de un nombre de 255 bytes") << largo << "." + largo.left(247) + ".Ab3xY9"
                                               << "archivo" << 2.0 << true;
    QTest::newRow("de una tarjeta del vdir") << "vdir"
                                             << ".%1.vcf.Ab3xY9"
                                             << "archivo" << 2.0 << true;
    QTest::newRow("de una tarjeta, reciente") << "vdir"
                                              << ".%1.vcf.Ab3xY9"
                                              << "archivo" << 0.5 << false;
    // In a vdir the part before .vcf must be a card's UID; a name such as notas might belong to
    // some other program.
    QTest::newRow("de otro archivo del vdir") << "vdir"
                                              << ".notas.vcf.Ab3xY9"
                                              << "archivo" << 2.0 << false;
    // %2 stands for the same UID in capitals, which is not how the export writes it, so the file
    // is not taken for one of its own.
    QTest::newRow("de un UID en mayúsculas") << "vdir"
                                             << ".%2.vcf.Ab3xY9"
                                             << "archivo" << 2.0 << false;
}

void PruebaVcardArchivos::ocultosAbandonados() {
    QFETCH(QString, destino);
    QFETCH(QString, oculto);
    QFETCH(QString, clase);
    QFETCH(double, horas);
    QFETCH(bool, borrado);
    if (clase == QStringLiteral("ajeno") && ::geteuid() != 0) {
        QSKIP("only root can make a file that belongs to another user");
    }

    const Persona ana = Registro(U"Uno", U"Ana");
    const fs::path datos = m_dir / "personas.dat";
    Guardar(datos, Lineas({ana}));
    const bool esVdir = destino == QStringLiteral("vdir");
    const fs::path directorio = esVdir ? m_dir / "vdir" : m_dir;
    fs::create_directory(directorio);
    const std::string uid = UidRegistro(ana, 0);
    const fs::path ruta =
        directorio / oculto.replace(QStringLiteral("%1"), QString::fromStdString(uid))
                         .replace(QStringLiteral("%2"), QString::fromStdString(uid).toUpper())
                         .toStdString();
    if (clase == QStringLiteral("enlace")) {
        fs::create_symlink("personas.dat", ruta);
    } else if (clase == QStringLiteral("directorio")) {
        fs::create_directory(ruta);
    } else {
        Guardar(ruta, "a medias");
        if (clase == QStringLiteral("ajeno")) {
            QCOMPARE(::chown(ruta.c_str(), 65534, 65534), 0);
        }
    }
    Atrasar(ruta, horas);

    try {
        if (esVdir) {
            QCOMPARE(ExportarVdir(datos, directorio).escritos, 1u);
        } else {
            QCOMPARE(ExportarArchivo(datos, m_dir / destino.toStdString()), 1u);
        }
    } catch (const ErrorAlmacen& error) {
        QFAIL(error.what());
    }
    QCOMPARE(fs::exists(fs::symlink_status(ruta)), !borrado);
    // Nothing else was removed, and no hidden file of this export is left: the vdir holds the
    // card and the state, the other directory personas.dat and the export.
    QCOMPARE(Leer(datos), Lineas({ana}));
    QCOMPARE(std::distance(fs::directory_iterator(directorio), fs::directory_iterator()),
             2 + (borrado ? 0 : 1));
}

void PruebaVcardArchivos::archivosVdir() {
    const fs::path vdir = m_dir / "vdir";
    fs::create_directories(vdir / "sub.vcf");
    for (const char* nombre : {"b.vcf", "a.vcf", "C.vcf", ".oculto.vcf", "nota.txt", "x.vcf.tmp"}) {
        Guardar(vdir / nombre, "");
    }
    fs::create_symlink("a.vcf", vdir / "enlace.vcf");
    fs::create_symlink("falta", vdir / "roto.vcf");
    ::mkfifo((vdir / "tuberia.vcf").c_str(), 0600);
    std::vector<std::string> nombres;
    for (const fs::path& archivo : ArchivosVdir(vdir)) {
        QCOMPARE(archivo.parent_path(), vdir);
        nombres.push_back(archivo.filename().string());
    }
    QCOMPARE(nombres, (std::vector<std::string>{"C.vcf", "a.vcf", "b.vcf", "enlace.vcf"}));
    QVERIFY_THROWS_EXCEPTION(ErrorAlmacen, ArchivosVdir(m_dir / "falta"));
    QVERIFY_THROWS_EXCEPTION(ErrorAlmacen, ArchivosVdir(vdir / "a.vcf"));

    // A card that cannot be told from anything else is no card that is not there: the import
    // would otherwise say there was none to import.
    fs::create_symlink("bucle.vcf", vdir / "bucle.vcf");
    try {
        ArchivosVdir(vdir);
        QFAIL("a card whose kind could not be told was passed over");
    } catch (const ErrorAlmacen& error) {
        QCOMPARE(error.Tipo(), TipoError::EntradaSalida);
        QCOMPARE(error.Archivo(), (vdir / "bucle.vcf").string());
        QCOMPARE(error.Causa().value(), ELOOP);
    }
    fs::remove(vdir / "bucle.vcf");
    if (::geteuid() != 0) {
        // Listed but not searched: every name is there, none can be told.
        fs::permissions(vdir, fs::perms(0600));
        const auto causa = [&]() -> int {
            try {
                ArchivosVdir(vdir);
            } catch (const ErrorAlmacen& error) {
                return error.Causa().value();
            }
            return 0;
        }();
        fs::permissions(vdir, fs::perms(0700));
        QCOMPARE(causa, EACCES);
    }
}

void PruebaVcardArchivos::importarReplanea_data() {
    QTest::addColumn<QString>("cambio");
    QTest::addColumn<int>("entran");
    QTest::addColumn<ResultadoImportacion>("resultado");
    // What another program does to the file between the reading and the writing. Every card
    // ends up in the file, imported now, already there or a repeat, so the import is complete.
    QTest::newRow("nada") << "" << 2 << ResultadoImportacion::Completa;
    // With Bea already added by someone else, only Carla is left to import.
    QTest::newRow("añade una de las tarjetas") << "Bea" << 1 << ResultadoImportacion::Completa;
    // Without Ana in the file her card is no longer a duplicate, so the three distinct cards
    // enter.
    QTest::newRow("quita la que ya estaba") << "sin Ana" << 3 << ResultadoImportacion::Completa;
    QTest::newRow("lo llena") << "lleno" << 0 << ResultadoImportacion::Ninguna;
}

void PruebaVcardArchivos::importarReplanea() {
    QFETCH(QString, cambio);
    QFETCH(int, entran);
    QFETCH(ResultadoImportacion, resultado);

    const Persona ana = Registro(U"Uno", U"Ana");
    const Persona bea = Registro(U"Dos", U"Bea");
    const Persona carla = Registro(U"Tres", U"Carla");
    const fs::path datos = m_dir / "personas.dat";
    Guardar(datos, Lineas({ana}));

    Importacion importacion(datos);
    std::istringstream tarjetas(Tarjeta("Uno", "Ana") + Tarjeta("Dos", "Bea") +
                                Tarjeta("Dos", "Bea") + Tarjeta("Tres", "Carla"));
    importacion.LeerFlujo(tarjetas, "tarjetas.vcf");
    // The first plan: of four cards, Ana is already in the file and the second Bea repeats the
    // first. That leaves two to enter and two messages.
    QCOMPARE(importacion.Tarjetas(), 4u);
    QCOMPARE(importacion.Entran(), 2u);
    QCOMPARE(TextosProblemas(importacion).size(), 2u);

    std::vector<Persona> otro = {ana};
    if (cambio == QStringLiteral("Bea")) {
        otro.push_back(bea);
    } else if (cambio == QStringLiteral("sin Ana")) {
        otro.clear();
    } else if (cambio == QStringLiteral("lleno")) {
        for (int i = 0; i < 100; ++i) {
            // The two letters give each i below 100 a name of its own: 0 is "Zeta AA", 27 is "Zeta
            // BB". With Ana the file holds 101 records, none of them equal to Bea or Carla.
            otro.push_back(Registro(U"Zeta " + std::u32string(1, char32_t(U'A' + i % 26)) +
                                    std::u32string(1, char32_t(U'A' + i / 26))));
        }
    }
    // The change falls between reading the cards and writing them, so the plan made by LeerFlujo
    // is out of date when Escribir starts.
    Guardar(datos, Lineas(otro));

    QCOMPARE(importacion.Escribir(), std::size_t(entran));
    QCOMPARE(importacion.Resultado(), resultado);
    // After writing, the counter must show the new plan, not the 2 checked above.
    QCOMPARE(importacion.Entran(), std::size_t(entran));
    QCOMPARE(importacion.Tarjetas(), 4u);
    if (resultado == ResultadoImportacion::Ninguna) {
        // The records of `otro` are not in surname order, so even a rewrite that only sorted them
        // would show up here.
        QCOMPARE(Leer(datos), Lineas(otro));
        QVERIFY(TextoResumen(importacion, Momento::Despues).starts_with("No se importó nada"));
        return;
    }
    // Every way, the three once each, sorted by surname.
    QCOMPARE(Leer(datos), Lineas({bea, carla, ana}));
}

void PruebaVcardArchivos::problemasAcotados() {
    std::string muchas;
    for (int i = 0; i < 1500; ++i) {
        // The fourth line has no colon, so it is no valid vCard line and the card is refused, yet
        // still counted.
        muchas += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Rota\r\nsin dos puntos\r\nEND:VCARD\r\n";
    }
    // personas.dat does not exist; an import may start without it.
    Importacion importacion(m_dir / "personas.dat");
    std::istringstream entrada(muchas);
    importacion.LeerFlujo(entrada, "muchas.vcf");
    QCOMPARE(importacion.Tarjetas(), 1500u);
    const std::vector<std::string> problemas = TextosProblemas(importacion);
    // Messages up to the limit are kept one by one and a last line sums up the rest: 1500 refused
    // cards less 1000 shown leaves 500.
    QCOMPARE(problemas.size(), kMaximoProblemas + 1);
    QVERIFY(problemas[kMaximoProblemas - 1].starts_with("Tarjeta 1000 de"));
    QCOMPARE(problemas.back(), std::string("Y 500 avisos más, que no se muestran."));
    QCOMPARE(importacion.Escribir(), 0u);
    // Every card refused: nothing was written.
    QCOMPARE(importacion.Resultado(), ResultadoImportacion::Ninguna);
    QVERIFY(!fs::exists(m_dir / "personas.dat"));
}

void PruebaVcardArchivos::mismoArchivoDosVeces() {
    Importacion importacion(m_dir / "personas.dat");
    // Six equal cards in three readings. Only the first can enter, so five messages are expected.
    // Card numbers start again with each source, and a source is known by the name given to
    // LeerFlujo, which is how the second a.vcf is recognised as a repeated reading.
    for (const char* nombre : {"a.vcf", "a.vcf", "b.vcf"}) {
        std::istringstream entrada(Tarjeta("Cano", "Eva") + Tarjeta("Cano", "Eva"));
        importacion.LeerFlujo(entrada, nombre);
    }
    const std::string otraLectura =
        " (Eva Cano): se omite: es igual que la tarjeta 1 de «a.vcf», "
        "que se lee más de una vez.";
    // The messages point to the first card of the set, not to the nearest repeat: card 2 of b.vcf
    // refers to card 1 of a.vcf. The file's name is left out only when both cards come from the
    // same reading.
    QCOMPARE(TextosProblemas(importacion),
             (std::vector<std::string>{
                 "Tarjeta 2 de «a.vcf» (Eva Cano): se omite: es igual que la tarjeta 1.",
                 "Tarjeta 1 de «a.vcf»" + otraLectura, "Tarjeta 2 de «a.vcf»" + otraLectura,
                 "Tarjeta 1 de «b.vcf» (Eva Cano): se omite: es igual que la tarjeta 1 de «a.vcf».",
                 "Tarjeta 2 de «b.vcf» (Eva Cano): se omite: es igual que la tarjeta 1 de "
                 "«a.vcf»."}));
}

void PruebaVcardArchivos::sinTarjetas_data() {
    QTest::addColumn<QStringList>("fuentes");
    QTest::addColumn<QByteArrayList>("contenidos");
    QTest::addColumn<QString>("resumen");
    const QByteArray tarjeta = QByteArray::fromStdString(Tarjeta("Uno", "Ana"));
    QByteArray utf16;
    // A zero byte after each character turns ASCII text into little-endian UTF-16, so this works
    // only while the card holds nothing but ASCII.
    for (const char c : tarjeta) {
        utf16.append(c).append('\0');
    }
    const QByteArray calendario = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
    const QString ninguna = QStringLiteral("No se encontró ninguna tarjeta vCard");

    QTest::newRow("UTF-16 with a BOM is read")
        << QStringList{"a.vcf"} << QByteArrayList{"\xFF\xFE" + utf16}
        << QStringLiteral("Se importó 1 contacto.");
    QTest::newRow("empty") << QStringList{"a.vcf"} << QByteArrayList{""}
                           << ninguna + ": «a.vcf» está vacío.";
    // The mark by itself counts as no content. The adjective is feminine here, to agree with
    // "entrada".
    QTest::newRow("a BOM alone, standard input")
        << QStringList{"entrada estándar"} << QByteArrayList{"\xFE\xFF"}
        << ninguna + ": «entrada estándar» está vacía.";
    QTest::newRow("NUL bytes: UTF-16 without a BOM")
        << QStringList{"a.vcf"} << QByteArrayList{utf16}
        << ninguna + ": «a.vcf» no es texto (tiene bytes nulos).";
    QTest::newRow("text without BEGIN:VCARD")
        << QStringList{"a.vcf"} << QByteArrayList{calendario}
        << ninguna + ": «a.vcf» no tiene ninguna línea BEGIN:VCARD.";
    QTest::newRow("three sources, each named")
        << QStringList{"a.vcf", "b.vcf", "c.vcf"} << QByteArrayList{"", utf16, calendario}
        << ninguna +
               ": «a.vcf» está vacío, «b.vcf» no es texto (tiene bytes nulos) y «c.vcf» no "
               "tiene "
               "ninguna línea BEGIN:VCARD.";
    // Each source is counted under one reason. The fourth has both null bytes and no BEGIN:VCARD
    // line in plain text, and counts as not text; the first, third and fifth make up the 3.
    QTest::newRow("more sources, counted by reason")
        << QStringList{"a.vcf", "b.vcf", "c.vcf", "d.vcf", "e.vcf"}
        << QByteArrayList{calendario, "", calendario, utf16 + calendario, "hola"}
        << ninguna +
               " en los 5 archivos: 1 está vacío, 1 no es texto (tiene bytes nulos) y 3 no "
               "tienen "
               "ninguna línea BEGIN:VCARD.";
    QTest::newRow("no source at all, as an empty vdir")
        << QStringList{} << QByteArrayList{} << ninguna + ".";
    // Once a card is found, the empty source beside it is not mentioned in the summary.
    QTest::newRow("a source without cards beside one with them")
        << QStringList{"a.vcf", "b.vcf"} << QByteArrayList{"", tarjeta}
        << QStringLiteral("Se importó 1 contacto.");
}

// An import that finds no card says why, source by source.
void PruebaVcardArchivos::sinTarjetas() {
    QFETCH(QStringList, fuentes);
    QFETCH(QByteArrayList, contenidos);
    QFETCH(QString, resumen);
    Importacion importacion(m_dir / "personas.dat");
    // The two lists run in parallel, so a row must give them the same length. toStdString keeps
    // the null bytes that some rows depend on.
    for (qsizetype i = 0; i < fuentes.size(); ++i) {
        std::istringstream entrada(contenidos[i].toStdString());
        importacion.LeerFlujo(entrada, fuentes[i].toStdString());
    }
    // Called also when no card was read, because the summary below is the one for after the
    // writing. The data file is absent at the start of every row, so Ana's card is always new.
    importacion.Escribir();
    QCOMPARE(QString::fromStdString(TextoResumen(importacion, Momento::Despues)), resumen);
}

// Supplies main with a QCoreApplication, so no display is needed. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(PruebaVcardArchivos)

#include "test_vcard_archivos.moc"
