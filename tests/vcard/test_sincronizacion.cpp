// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "store/archivo_entrada.h"
#include "store/error_almacen.h"
#include "tests/comun/archivos_prueba.h"
#include "tests/comun/registros.h"
#include "vcard/edicion_tarjeta.h"
#include "vcard/lector.h"
#include "vcard/plan_pendiente.h"
#include "vcard/sincronizacion.h"
#include "vcard/vdir.h"

Q_DECLARE_METATYPE(tulmira::Persona)

namespace fs = std::filesystem;
using namespace tulmira;

namespace {

void Reemplazar(std::string& texto, std::string_view antes, std::string_view despues) {
    const std::size_t donde = texto.find(antes);
    QVERIFY2(donde != std::string::npos, std::string(antes).c_str());
    texto.replace(donde, antes.size(), despues);
}

// Every name of the directory with its bytes, inode and time: what any write would change.
struct Huella {
    std::string bytes;
    ino_t nodo = 0;
    std::int64_t nanosegundos = 0;
    friend bool operator==(const Huella&, const Huella&) = default;
};

std::map<std::string, Huella> Huellas(const fs::path& directorio) {
    std::map<std::string, Huella> huellas;
    for (const auto& entrada : fs::directory_iterator(directorio)) {
        struct stat estado {};
        ::lstat(entrada.path().c_str(), &estado);
        huellas[entrada.path().filename().string()] = {
            Leer(entrada.path()), estado.st_ino,
            estado.st_mtim.tv_sec * 1000000000LL + estado.st_mtim.tv_nsec};
    }
    return huellas;
}

const Persona kAna = Registro(U"Ruiz", U"Ana", U"C/ Luna 2", U"600111222", U"ana@example.es");
const Persona kLuis = Registro(U"Gil", U"Luis", U"", U"611000000", U"");

// What a phone adds to a card it keeps: lines Tulmira does not map, in its own order.
constexpr std::string_view kDelTelefono =
    "BDAY:1990-05-01\r\nitem1.TEL;TYPE=WORK:+34 910000000\r\nNOTE:Reunión martes\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ\r\n";

// ASCII text as UTF-16LE with its BOM.
std::string Utf16(const std::string& ascii) {
    std::string texto = "\xFF\xFE";
    for (const char c : ascii) {
        texto += c;
        texto += '\0';
    }
    return texto;
}

// What is done to a state file that a sync wrote.
enum class Dano {
    DosEspacios,       // two spaces between two words of a line
    EspacioAlFinal,    // a space after the last word
    CifraMayuscula,    // an upper-case hex digit
    CifrasImpares,     // a hex word one digit short
    FinEquivocado,     // the count at the end not the entries'
    PalabraDeMas,      // a word after an entry's last
    HuellaNoNumerica,  // a letter after an entry's last number
    OtraCabecera,      // another version's first line
};

TarjetaLeida Leida(const std::string& texto) {
    std::istringstream flujo(texto);
    LectorVcard lector(flujo, "prueba");
    std::optional<TarjetaLeida> leida = lector.Siguiente();
    if (!leida) {
        qFatal("no card");
    }
    return *leida;
}

}  // namespace

class PruebaSincronizacion : public QObject {
    Q_OBJECT

private slots:
    void init();
    void editarTarjeta_data();
    void editarTarjeta();
    void exportarRespetaAjenas_data();
    void exportarRespetaAjenas();
    void exportarSoloBorraLoSuyo();
    void exportarUsaElEstado();
    void cambiosDeCadaLado_data();
    void cambiosDeCadaLado();
    void conflictos_data();
    void conflictos();
    void exportarSoloLoQueCambio();
    void sinPersonasDat();
    void estadoConEntradaRepetida();
    void estadoDanado_data();
    void estadoDanado();
    void homonimos();
    void tarjetaQueNoSeLee_data();
    void tarjetaQueNoSeLee();
    void modificarEnLaVentana();
    void recortadoNoVuelve();
    void primeraVez();
    void vdirDePersonasDat();
    void sinCapacidad();
    void estadoDeOtroArchivo();
    void tarjetaQueNoCabeAMitad();

private:
    ResultadoSincronizacion Sincronizar();
    std::vector<Persona> Registros() const;
    // The one card file of the directory that holds `texto`.
    fs::path Archivo(std::string_view texto) const;
    std::size_t Tarjetas() const;
    // Both sides holding Ana and Luis, agreed on by a first sync; Ana's card with a phone's lines.
    void Empezar();

    std::optional<QTemporaryDir> m_temporal;
    fs::path m_datos;
    fs::path m_vdir;
};

void PruebaSincronizacion::init() {
    m_temporal.emplace();
    QVERIFY(m_temporal->isValid());
    const fs::path dir = m_temporal->path().toStdString();
    m_datos = dir / "personas.dat";
    m_vdir = dir / "vdir";
}

ResultadoSincronizacion PruebaSincronizacion::Sincronizar() {
    return SincronizarVdir(m_datos, m_vdir);
}

std::vector<Persona> PruebaSincronizacion::Registros() const {
    ArchivoEntrada entrada(m_datos);
    std::vector<Persona> registros;
    while (!entrada.Fin()) {
        registros.push_back(entrada.Leer());
    }
    return registros;
}

fs::path PruebaSincronizacion::Archivo(std::string_view texto) const {
    fs::path encontrado;
    for (const auto& entrada : fs::directory_iterator(m_vdir)) {
        if (entrada.path().extension() == ".vcf" &&
            Leer(entrada.path()).find(texto) != std::string::npos) {
            if (!encontrado.empty()) {
                qWarning("two cards hold %s", std::string(texto).c_str());
                return {};
            }
            encontrado = entrada.path();
        }
    }
    return encontrado;
}

std::size_t PruebaSincronizacion::Tarjetas() const {
    return static_cast<std::size_t>(
        std::count_if(fs::directory_iterator(m_vdir), fs::directory_iterator(),
                      [](const auto& e) { return e.path().extension() == ".vcf"; }));
}

void PruebaSincronizacion::Empezar() {
    Guardar(m_datos, Lineas({kAna, kLuis}));
    QCOMPARE(Sincronizar().tarjetasAgregadas, 2u);
    const fs::path ana = Archivo("N:Ruiz;Ana");
    std::string texto = Leer(ana);
    Reemplazar(texto, "END:VCARD", std::string(kDelTelefono) + "END:VCARD");
    Guardar(ana, texto);
    QVERIFY(!Sincronizar().Cambios());
}

void PruebaSincronizacion::editarTarjeta_data() {
    QTest::addColumn<QByteArray>("antes");
    QTest::addColumn<int>("campos");  // bits, 1 the surname ... 16 the e-mail
    QTest::addColumn<Persona>("registro");
    QTest::addColumn<QByteArray>("despues");
    const Persona nueva =
        Registro(U"Ruiz Gil", U"Ana María", U"C/ Sol, 3", U"+34 600 222", U"ana@nuevo.es");

    QTest::newRow("teléfono: grupo y parámetros quedan")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ruiz;Ana;;;\r\n"
               "item2.TEL;TYPE=CELL,pref:600111222\r\nTEL;TYPE=WORK:910\r\nEND:VCARD\r\n")
        << 8 << nueva
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ruiz;Ana;;;\r\n"
               "item2.TEL;TYPE=CELL,pref:+34 600 222\r\nTEL;TYPE=WORK:910\r\nEND:VCARD\r\n");
    QTest::newRow("tel: y mailto: quedan")
        << QByteArray(
               "BEGIN:VCARD\nVERSION:4.0\nTEL;VALUE=uri:tel:+34-600\nEMAIL:mailto:a@b.es\n"
               "END:VCARD\n")
        << 24 << Registro(U"", U"", U"", U"+34-600-222", U"ana@nuevo.es")
        << QByteArray(
               "BEGIN:VCARD\nVERSION:4.0\nTEL;VALUE=uri:tel:+34-600-222\n"
               "EMAIL:mailto:ana@nuevo.es\nEND:VCARD\n");
    // As khard writes a 4.0 phone; hyphens for the spaces would read back as another number.
    QTest::newRow("tel: el número guarda sus espacios")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:4.0\r\nTEL;TYPE=cell;VALUE=uri:tel:+34 600 123 456\r\n"
               "END:VCARD\r\n")
        << 8 << nueva
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:4.0\r\nTEL;TYPE=cell;VALUE=uri:tel:+34 600 222\r\n"
               "END:VCARD\r\n");
    QTest::newRow("N: tratamiento y sufijo quedan; FN sigue a N")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dra. Ana Ruiz\r\nN:Ruiz;Ana;Paz;Dra.;PhD\r\n"
               "END:VCARD\r\n")
        << 3 << nueva
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana María Ruiz Gil\r\n"
               "N:Ruiz Gil;Ana María;;Dra.;PhD\r\nEND:VCARD\r\n");
    QTest::newRow("solo el nombre: los apellidos quedan como estaban")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ruiz,Gómez;Ana;;;\r\nFN:Ana Ruiz Gómez\r\n"
               "END:VCARD\r\n")
        << 2 << nueva
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ruiz,Gómez;Ana María;;;\r\n"
               "FN:Ana María Ruiz Gómez\r\nEND:VCARD\r\n");
    QTest::newRow("calle: el resto de ADR queda")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nADR;TYPE=HOME:;;C/ Luna 2;Madrid;;28001;ES\r\n"
               "END:VCARD\r\n")
        << 4 << nueva
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\n"
               "ADR;TYPE=HOME:;;C/ Sol\\, 3;Madrid;;28001;ES\r\nEND:VCARD\r\n");
    QTest::newRow("lo que falta se añade antes de END")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:x\r\nEND:VCARD\r\n") << 28 << nueva
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:x\r\nADR:;;C/ Sol\\, 3;;;;\r\n"
               "TEL:+34 600 222\r\nEMAIL:ana@nuevo.es\r\nEND:VCARD\r\n");
    QTest::newRow("2.1 en quoted-printable: UTF-8 declarado, sin doblar")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:"
               "Ru=EDz;A=\r\nna;;;\r\nEND:VCARD\r\n")
        << 2 << nueva
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8:Ruíz;Ana María;;;\r\n"
               "FN;CHARSET=UTF-8:Ana María Ruíz\r\nEND:VCARD\r\n");
    QTest::newRow("una línea doblada se reemplaza entera")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL;TYPE=INTERNET:ana@exa\r\n mple.es\r\n"
               "X-A:1\r\nEND:VCARD\r\n")
        << 16 << nueva
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL;TYPE=INTERNET:ana@nuevo.es\r\nX-A:1\r\n"
               "END:VCARD\r\n");
    QTest::newRow("CHARSET entre comillas: el resto de ADR queda")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nADR;TYPE=HOME;CHARSET=\"UTF-8\":;;Luna 2;Málaga;;"
               "29001;España\r\nEND:VCARD\r\n")
        << 4 << nueva
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nADR;TYPE=HOME:;;C/ Sol\\, 3;Málaga;;29001;"
               "España\r\nEND:VCARD\r\n");
    QTest::newRow("ENCODING entre comillas y espacio ante CHARSET: el valor, decodificado")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=\"QUOTED-PRINTABLE\"; CHARSET=UTF-8:"
               "Ru=C3=ADz;Ana;Mar=C3=ADa;Dra.;\r\nEND:VCARD\r\n")
        << 1 << nueva
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8:Ruiz Gil;Ana;María;Dra.;\r\n"
               "FN;CHARSET=UTF-8:Ana María Ruiz Gil\r\nEND:VCARD\r\n");
    // The surname came from FN, cut in its field: N takes the card's own, whole.
    QTest::newRow("sin N: el apellido sale entero de FN")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Organización Internacional del Trabajo\r\n"
               "END:VCARD\r\n")
        << 2 << Registro(U"Organización Internaciona", U"Pepe")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Pepe Organización Internacional del "
               "Trabajo\r\nN:Organización Internacional del Trabajo;Pepe;;;\r\nEND:VCARD\r\n");

    // Emptied in Tulmira: a TEL goes, an ADR keeps what else it says.
    QTest::newRow("vaciados")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:600\r\nADR:;;Luna;Madrid;;;\r\n"
               "ADR;TYPE=WORK:;;Sol;;;;\r\nEMAIL:a@b\r\nADR;TYPE=HOME:;;Mar;;;;\r\n"
               "END:VCARD\r\n")
        << 12 << Registro(U"Ruiz", U"Ana")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nADR:;;;Madrid;;;\r\nADR;TYPE=WORK:;;Sol;;;;"
               "\r\nEMAIL:a@b\r\nADR;TYPE=HOME:;;Mar;;;;\r\nEND:VCARD\r\n");
}

void PruebaSincronizacion::editarTarjeta() {
    QFETCH(QByteArray, antes);
    QFETCH(int, campos);
    QFETCH(Persona, registro);
    QFETCH(QByteArray, despues);
    const std::string texto = antes.toStdString();
    const Persona& nueva = registro;
    const std::string editada =
        EditarTarjeta(texto, Leida(texto), nueva, CamposCambiados(static_cast<unsigned>(campos)));
    QCOMPARE(editada, despues.toStdString());
    // Read back, the card gives the new values in the fields changed.
    const TarjetaImportada importada = Mapear(Leida(editada));
    QVERIFY(importada.persona);
    for (std::size_t c = 0; c < kNumeroCampos; ++c) {
        if ((campos >> c) & 1) {
            QCOMPARE(TextoCampo(*importada.persona, c), TextoCampo(nueva, c));
        }
    }
}

void PruebaSincronizacion::exportarRespetaAjenas_data() {
    QTest::addColumn<int>("modo");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0444") << 0444;
    QTest::newRow("0640") << 0640;
}

void PruebaSincronizacion::exportarRespetaAjenas() {
    QFETCH(int, modo);
    Guardar(m_datos, Lineas({kAna}));
    QCOMPARE(ExportarVdir(m_datos, m_vdir).escritos, 1u);
    const fs::path ana = Archivo("N:Ruiz;Ana");
    // A phone keeps the UID and adds its own lines and PRODID.
    std::string texto = Leer(ana);
    const std::size_t prodid = texto.find("PRODID:");
    texto.replace(prodid, texto.find("\r\n", prodid) - prodid, "PRODID:-//Telefono//ES");
    Reemplazar(texto, "END:VCARD", std::string(kDelTelefono) + "END:VCARD");
    Guardar(ana, texto);
    ::chmod(ana.c_str(), static_cast<mode_t>(modo));
    const auto antes = Huellas(m_vdir);

    // Nothing of Tulmira's changed: the card is not touched.
    QCOMPARE(ExportarVdir(m_datos, m_vdir).escritos, 0u);
    QVERIFY(Huellas(m_vdir).at(ana.filename().string()) == antes.at(ana.filename().string()));

    // A new phone number: that line alone changes, in the same file.
    Guardar(m_datos,
            Lineas({Registro(U"Ruiz", U"Ana", U"C/ Luna 2", U"600999999", U"ana@example.es")}));
    const ResultadoVdir resultado = ExportarVdir(m_datos, m_vdir);
    QCOMPARE(resultado.escritos, 1u);
    QCOMPARE(resultado.borrados, 0u);
    QCOMPARE(Tarjetas(), 1u);
    Reemplazar(texto, "TEL:600111222", "TEL:600999999");
    QCOMPARE(Leer(ana), texto);
    struct stat estado {};
    QCOMPARE(::stat(ana.c_str(), &estado), 0);
    QCOMPARE(static_cast<int>(estado.st_mode & 07777), modo);
}

void PruebaSincronizacion::exportarSoloBorraLoSuyo() {
    const Persona bea = Registro(U"Sanz", U"Bea");
    const Persona carla = Registro(U"Vega", U"Carla");
    Guardar(m_datos, Lineas({kAna, bea, carla}));
    ExportarVdir(m_datos, m_vdir);
    const fs::path ana = Archivo("N:Ruiz;Ana");
    const fs::path copia = m_vdir / "copia de Ana.vcf";
    fs::copy_file(ana, copia);
    // Another client keeps Tulmira's PRODID and adds a note.
    const fs::path beaArchivo = Archivo("N:Sanz;Bea");
    std::string nota = Leer(beaArchivo);
    Reemplazar(nota, "END:VCARD", "NOTE:alergia a la penicilina\r\nEND:VCARD");
    Guardar(beaArchivo, nota);
    const fs::path carlaArchivo = Archivo("N:Vega;Carla");

    // A second personas.dat exports to the same directory: it deletes nothing of the first's.
    const fs::path otros = m_datos.parent_path() / "otros.dat";
    Guardar(otros, Lineas({kLuis}));
    QCOMPARE(ExportarVdir(otros, m_vdir).borrados, 0u);

    // Back in the first, Bea and Carla are gone: only Carla's card is Tulmira's alone.
    Guardar(m_datos, Lineas({kAna}));
    QCOMPARE(ExportarVdir(m_datos, m_vdir).borrados, 1u);
    QVERIFY(fs::exists(ana));
    QVERIFY(fs::exists(copia));
    QCOMPARE(Leer(beaArchivo), nota);
    QVERIFY(!fs::exists(carlaArchivo));
    QVERIFY(fs::exists(Archivo("N:Gil;Luis")));
}

void PruebaSincronizacion::exportarUsaElEstado() {
    Empezar();
    // Synced, Ana's card is the phone's file name now; a changed phone number updates it.
    const fs::path ana = Archivo("N:Ruiz;Ana");
    const fs::path renombrada = m_vdir / "telefono-1234.vcf";
    fs::rename(ana, renombrada);
    QVERIFY(!Sincronizar().Cambios());
    Guardar(m_datos,
            Lineas({Registro(U"Ruiz", U"Ana", U"C/ Luna 2", U"699", U"ana@example.es"), kLuis}));
    QCOMPARE(ExportarVdir(m_datos, m_vdir).escritos, 1u);
    QCOMPARE(Tarjetas(), 2u);
    QVERIFY(Leer(renombrada).find("TEL:699\r\n") != std::string::npos);
    QVERIFY(Leer(renombrada).find(kDelTelefono) != std::string::npos);
}

void PruebaSincronizacion::cambiosDeCadaLado_data() {
    QTest::addColumn<QString>("cambio");
    QTest::newRow("fuera, teléfono") << "tarjeta-tel";
    QTest::newRow("fuera, solo otras propiedades") << "tarjeta-nota";
    QTest::newRow("fuera, borrada") << "tarjeta-borrada";
    QTest::newRow("fuera, nueva") << "tarjeta-nueva";
    QTest::newRow("Tulmira, teléfono") << "registro-tel";
    QTest::newRow("Tulmira, borrado") << "registro-borrado";
    QTest::newRow("Tulmira, nuevo") << "registro-nuevo";
}

void PruebaSincronizacion::cambiosDeCadaLado() {
    QFETCH(QString, cambio);
    Empezar();
    const fs::path ana = Archivo("N:Ruiz;Ana");
    const std::string tarjetaAna = Leer(ana);
    const Persona anaNueva =
        Registro(U"Ruiz", U"Ana", U"C/ Luna 2", U"600222333", U"ana@example.es");
    const Persona eva = Registro(U"Mora", U"Eva");
    std::vector<Persona> esperados = {kAna, kLuis};
    std::string tarjetaEsperada = tarjetaAna;
    std::size_t tarjetas = 2;

    if (cambio == "tarjeta-tel" || cambio == "registro-tel") {
        if (cambio == "tarjeta-tel") {
            std::string texto = tarjetaAna;
            Reemplazar(texto, "TEL:600111222", "TEL:600222333");
            Guardar(ana, texto);
        } else {
            Guardar(m_datos, Lineas({anaNueva, kLuis}));
        }
        Reemplazar(tarjetaEsperada, "TEL:600111222", "TEL:600222333");
        esperados = {anaNueva, kLuis};
    } else if (cambio == "tarjeta-nota") {
        Reemplazar(tarjetaEsperada, "NOTE:", "NOTE:Cumple: ");
        Guardar(ana, tarjetaEsperada);
    } else if (cambio == "tarjeta-borrada" || cambio == "registro-borrado") {
        cambio == "tarjeta-borrada" ? (void)fs::remove(ana) : Guardar(m_datos, Lineas({kLuis}));
        esperados = {kLuis};
        tarjetas = 1;
    } else if (cambio == "tarjeta-nueva") {
        Guardar(m_vdir / "de otro programa.vcf",
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Eva Mora\r\nN:Mora;Eva;;;\r\nEND:VCARD\r\n");
        esperados = {kLuis, eva, kAna};
        tarjetas = 3;
    } else {
        Guardar(m_datos, Lineas({kAna, kLuis, eva}));
        esperados = {kLuis, eva, kAna};
        tarjetas = 3;
    }
    const std::string datosAntes = Leer(m_datos);
    const ResultadoSincronizacion resultado = Sincronizar();
    QVERIFY(resultado.conflictos.empty());
    std::vector<Persona> registros = Registros();
    const auto porClave = [](const Persona& a, const Persona& b) {
        return ClaveRegistro(a) < ClaveRegistro(b);
    };
    std::sort(registros.begin(), registros.end(), porClave);
    std::sort(esperados.begin(), esperados.end(), porClave);
    QVERIFY(registros == esperados);
    QCOMPARE(Tarjetas(), tarjetas);
    if (tarjetas >= 2 && cambio != "tarjeta-borrada") {
        QCOMPARE(Leer(ana), tarjetaEsperada);  // same file, every other line as it was
    }
    if (cambio == "tarjeta-nota" || cambio.startsWith("registro")) {
        QCOMPARE(Leer(m_datos), datosAntes);  // nothing came in, so nothing was written
    }
    if (cambio == "registro-nuevo") {
        QVERIFY(fs::exists(Archivo("N:Mora;Eva;;;")));
    }

    // Agreed: a second run writes nothing at all.
    const auto huellas = Huellas(m_vdir);
    const std::string datos = Leer(m_datos);
    QVERIFY(!Sincronizar().Cambios());
    QVERIFY(Huellas(m_vdir) == huellas);
    QCOMPARE(Leer(m_datos), datos);
}

void PruebaSincronizacion::conflictos_data() {
    QTest::addColumn<QString>("tulmira");  // what Tulmira does to Ana: a field, or "borrar"
    QTest::addColumn<QString>("fuera");    // what the phone does to Ana's card
    QTest::addColumn<int>("conflictos");
    QTest::addColumn<QStringList>("quedan");  // Ana's phones and e-mails in personas.dat
    QTest::newRow("campos distintos") << "tel"
                                      << "email" << 0 << QStringList{"600222333 ana@telefono.es"};
    QTest::newRow("el mismo campo, a lo mismo")
        << "tel"
        << "tel-igual" << 0 << QStringList{"600222333 ana@example.es"};
    QTest::newRow("el mismo campo, distinto")
        << "tel"
        << "tel" << 1 << QStringList{"600222333 ana@example.es", "600444555 ana@example.es"};
    QTest::newRow("borrado en Tulmira, cambiado fuera")
        << "borrar"
        << "tel" << 0 << QStringList{"600444555 ana@example.es"};
    QTest::newRow("cambiado en Tulmira, borrado fuera")
        << "tel"
        << "borrar" << 0 << QStringList{"600222333 ana@example.es"};
    QTest::newRow("borrado en los dos") << "borrar"
                                        << "borrar" << 0 << QStringList{};
}

void PruebaSincronizacion::conflictos() {
    QFETCH(QString, tulmira);
    QFETCH(QString, fuera);
    QFETCH(int, conflictos);
    QFETCH(QStringList, quedan);
    Empezar();
    const fs::path ana = Archivo("N:Ruiz;Ana");
    std::string texto = Leer(ana);
    if (fuera == "borrar") {
        fs::remove(ana);
    } else {
        Reemplazar(texto, fuera == "email" ? "EMAIL:ana@example.es" : "TEL:600111222",
                   fuera == "email"       ? "EMAIL:ana@telefono.es"
                   : fuera == "tel-igual" ? "TEL:600222333"
                                          : "TEL:600444555");
        Guardar(ana, texto);
    }
    Guardar(m_datos,
            tulmira == "borrar"
                ? Lineas({kLuis})
                : Lineas({Registro(U"Ruiz", U"Ana", U"C/ Luna 2", U"600222333", U"ana@example.es"),
                          kLuis}));

    const ResultadoSincronizacion resultado = Sincronizar();
    QCOMPARE(static_cast<int>(resultado.conflictos.size()), conflictos);
    QStringList enDatos;
    for (const Persona& p : Registros()) {
        if (Recortar(p.Nombre.Texto()) == U"Ana") {
            enDatos << QString::fromStdU32String(std::u32string(Recortar(p.Telefono.Texto())) +
                                                 U" " + std::u32string(Recortar(p.Email.Texto())));
        }
    }
    enDatos.sort();
    QCOMPARE(enDatos, quedan);
    // Every version in personas.dat has its card, and the phone's lines were never lost while
    // its card stayed.
    QCOMPARE(Tarjetas(), static_cast<std::size_t>(quedan.size()) + 1);
    if (fuera != "borrar" && !quedan.isEmpty()) {
        QVERIFY(fs::exists(ana));
        QVERIFY(Leer(ana).find(kDelTelefono) != std::string::npos);
    }
    QVERIFY(!Sincronizar().Cambios());
}

void PruebaSincronizacion::exportarSoloLoQueCambio() {
    Guardar(m_datos, Lineas({kAna}));
    ExportarVdir(m_datos, m_vdir);
    const fs::path ana = Archivo("N:Ruiz;Ana");
    std::string texto = Leer(ana);
    Reemplazar(texto, "END:VCARD",
               "item1.TEL;TYPE=WORK:+34 910000000\r\nTEL;TYPE=HOME:+34 915555555\r\nEND:VCARD");
    Guardar(ana, texto);
    ExportarVdir(m_datos, m_vdir);
    // The phone emptied in Tulmira: Tulmira's TEL goes, once; the phone's own stay.
    Guardar(m_datos, Lineas({Registro(U"Ruiz", U"Ana", U"C/ Luna 2", U"", U"ana@example.es")}));
    QCOMPARE(ExportarVdir(m_datos, m_vdir).escritos, 1u);
    Reemplazar(texto, "TEL:600111222\r\n", "");
    QCOMPARE(Leer(ana), texto);
    const auto huellas = Huellas(m_vdir);
    QCOMPARE(ExportarVdir(m_datos, m_vdir).escritos, 0u);
    QVERIFY(Huellas(m_vdir) == huellas);
}

void PruebaSincronizacion::sinPersonasDat() {
    Empezar();
    fs::remove(m_datos);
    const auto huellas = Huellas(m_vdir);
    try {
        Sincronizar();
        QFAIL("a sync without its personas.dat deleted nothing, and said nothing");
    } catch (const ErrorAlmacen& error) {
        QCOMPARE(error.Tipo(), TipoError::ArchivoNoEncontrado);
    }
    QVERIFY(Huellas(m_vdir) == huellas);
    QVERIFY(!fs::exists(m_datos));
}

void PruebaSincronizacion::estadoConEntradaRepetida() {
    Empezar();
    // A state that names one card twice is no state: a first sync, which deletes nothing.
    std::string estado = Leer(m_vdir / kArchivoEstado);
    const std::size_t entrada = estado.find("entrada ");
    const std::size_t siguiente = estado.find("entrada ", entrada + 1);
    estado.insert(entrada, estado.substr(entrada, siguiente - entrada));
    Reemplazar(estado, "fin 2", "fin 3");
    Guardar(m_vdir / kArchivoEstado, estado);
    Sincronizar();
    Sincronizar();
    QCOMPARE(Registros().size(), 2u);
    QCOMPARE(Tarjetas(), 2u);
}

void PruebaSincronizacion::estadoDanado_data() {
    QTest::addColumn<int>("dano");
    QTest::addColumn<bool>("valido");
    QTest::newRow("dos espacios") << static_cast<int>(Dano::DosEspacios) << true;
    QTest::newRow("espacio al final") << static_cast<int>(Dano::EspacioAlFinal) << true;
    QTest::newRow("cifra mayúscula") << static_cast<int>(Dano::CifraMayuscula) << false;
    QTest::newRow("cifras impares") << static_cast<int>(Dano::CifrasImpares) << false;
    QTest::newRow("fin equivocado") << static_cast<int>(Dano::FinEquivocado) << false;
    QTest::newRow("palabra de más") << static_cast<int>(Dano::PalabraDeMas) << false;
    QTest::newRow("huella no numérica") << static_cast<int>(Dano::HuellaNoNumerica) << false;
    QTest::newRow("otra cabecera") << static_cast<int>(Dano::OtraCabecera) << false;
}

void PruebaSincronizacion::estadoDanado() {
    QFETCH(int, dano);
    QFETCH(bool, valido);
    Empezar();
    // Luis deleted in Tulmira: with the state his card goes too; without one (a state not as
    // this version writes it) a first sync brings him back, as it deletes nothing.
    Guardar(m_datos, Lineas({kAna}));
    std::string estado = Leer(m_vdir / kArchivoEstado);
    const std::size_t entrada = estado.find("entrada ");
    const std::size_t archivo = entrada + 8;  // the first entry's file name, in hex
    const std::size_t finLinea = estado.find('\n', entrada);
    switch (static_cast<Dano>(dano)) {
        case Dano::DosEspacios:
            estado.insert(archivo, " ");
            break;
        case Dano::EspacioAlFinal:
            estado.insert(estado.size() - 1, " ");
            break;
        case Dano::CifraMayuscula: {
            // A card's name holds a '-', whose hex is "2d".
            const std::size_t d = estado.find("2d", archivo) + 1;
            QVERIFY(d < estado.find(' ', archivo));
            estado[d] = 'D';
            break;
        }
        case Dano::CifrasImpares:
            estado.erase(archivo, 1);
            break;
        case Dano::FinEquivocado:
            Reemplazar(estado, "fin 2", "fin 1");
            break;
        case Dano::PalabraDeMas:
            estado.insert(finLinea, " 0");
            break;
        case Dano::HuellaNoNumerica:
            estado.insert(finLinea, "x");
            break;
        case Dano::OtraCabecera:
            Reemplazar(estado, "tulmira-estado 1", "tulmira-estado 2");
            break;
    }
    Guardar(m_vdir / kArchivoEstado, estado);
    Sincronizar();
    QCOMPARE(Registros().size(), valido ? 1u : 2u);
    QCOMPARE(Tarjetas(), valido ? 1u : 2u);
}

void PruebaSincronizacion::homonimos() {
    // Mother and daughter of one name; the daughter's card holds the phone's lines.
    const Persona madre = Registro(U"Sanz", U"Bea", U"", U"600", U"");
    const Persona hija = Registro(U"Sanz", U"Bea");
    Guardar(m_datos, Lineas({madre, hija}));
    Sincronizar();
    fs::path deLaHija;
    for (const auto& e : fs::directory_iterator(m_vdir)) {
        if (e.path().extension() == ".vcf" && Leer(e.path()).find("TEL:") == std::string::npos) {
            deLaHija = e.path();
        }
    }
    std::string texto = Leer(deLaHija);
    Reemplazar(texto, "END:VCARD", std::string(kDelTelefono) + "END:VCARD");
    Guardar(deLaHija, texto);
    Sincronizar();
    // Both changed in the window: the mother pairs by her phone, and then the daughter by name.
    std::vector<Persona> registros = Registros();
    QCOMPARE(registros.size(), 2u);
    for (Persona& p : registros) {
        if (Recortar(p.Telefono.Texto()) == U"600") {
            p.Direccion.Asignar(U"C/ Mar 1");
        } else {
            p.Email.Asignar(U"bea@hija.es");
        }
    }
    Guardar(m_datos, Lineas({registros[1], registros[0]}));
    const ResultadoSincronizacion resultado = Sincronizar();
    QCOMPARE(resultado.tarjetasCambiadas, 2u);
    QCOMPARE(resultado.tarjetasAgregadas + resultado.tarjetasBorradas, 0u);
    QVERIFY(Leer(deLaHija).find("EMAIL:bea@hija.es\r\n") != std::string::npos);
    QVERIFY(Leer(deLaHija).find(kDelTelefono) != std::string::npos);
}

void PruebaSincronizacion::tarjetaQueNoSeLee_data() {
    QTest::addColumn<QString>("como");
    QTest::newRow("un enlace") << "enlace";
    QTest::newRow("dos tarjetas") << "dos";
    QTest::newRow("mal formada") << "rota";
    QTest::newRow("vacía, a medio escribir") << "vacia";
    QTest::newRow("en UTF-16") << "utf16";
}

void PruebaSincronizacion::tarjetaQueNoSeLee() {
    QFETCH(QString, como);
    Empezar();
    const fs::path ana = Archivo("N:Ruiz;Ana");
    const std::string tarjeta = Leer(ana);
    const fs::path aparte = m_datos.parent_path() / "aparte.vcf";
    if (como == "enlace") {
        fs::rename(ana, aparte);
        fs::create_symlink(aparte, ana);
    } else {
        Guardar(ana, como == "dos"     ? tarjeta + tarjeta
                     : como == "rota"  ? tarjeta.substr(0, tarjeta.find("END:VCARD"))
                     : como == "utf16" ? Utf16(tarjeta)
                                       : std::string());
    }
    const std::string datos = Leer(m_datos);
    Sincronizar();
    // Ana is not taken for deleted elsewhere, nor written a second card.
    QCOMPARE(Leer(m_datos), datos);
    QCOMPARE(Tarjetas(), 2u);
    if (como == "enlace") {
        fs::remove(ana);
        fs::rename(aparte, ana);
    } else {
        Guardar(ana, tarjeta);
    }
    QVERIFY(!Sincronizar().Cambios());
    QCOMPARE(Leer(m_datos), datos);
}

void PruebaSincronizacion::modificarEnLaVentana() {
    Empezar();
    const fs::path ana = Archivo("N:Ruiz;Ana");
    // The window's modify: the old line deleted, the new one appended.
    const Persona corregida =
        Registro(U"Ruiz", U"Ana", U"C/ Luna 2", U"600111999", U"ana@example.es");
    Guardar(m_datos, Lineas({kLuis, corregida}));
    const ResultadoSincronizacion resultado = Sincronizar();
    QCOMPARE(resultado.tarjetasCambiadas, 1u);
    QCOMPARE(resultado.tarjetasAgregadas + resultado.tarjetasBorradas, 0u);
    QVERIFY(Leer(ana).find("TEL:600111999\r\n") != std::string::npos);
    QVERIFY(Leer(ana).find(kDelTelefono) != std::string::npos);
    QCOMPARE(Tarjetas(), 2u);
}

void PruebaSincronizacion::recortadoNoVuelve() {
    Guardar(m_datos, Lineas({}));
    fs::create_directory(m_vdir);
    const std::string largo = "Fernández de Córdoba y Aguilar";  // 30 characters; the field: 25
    Guardar(m_vdir / "gonzalo.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + largo +
                                        ";Gonzalo;;;\r\nFN:Gonzalo " + largo +
                                        "\r\nTEL:1\r\nEND:VCARD\r\n");
    const ResultadoSincronizacion primero = Sincronizar();
    QCOMPARE(primero.registrosAgregados, 1u);
    QCOMPARE(primero.anotadas.size(), 1u);  // the cut is reported, naming the card and its file
    QCOMPARE(primero.anotadas[0].nombre, "Gonzalo " + largo);
    QCOMPARE(primero.anotadas[0].origen, (m_vdir / "gonzalo.vcf").string());
    QCOMPARE(primero.anotadas[0].numero, 1u);
    std::vector<Persona> registros = Registros();
    registros[0].Telefono.Asignar(U"2");
    Guardar(m_datos, Lineas(registros));
    Sincronizar();
    const std::string texto = Leer(m_vdir / "gonzalo.vcf");
    QVERIFY(texto.find("N:" + largo + ";Gonzalo;;;\r\n") != std::string::npos);
    QVERIFY(texto.find("FN:Gonzalo " + largo + "\r\n") != std::string::npos);
    QVERIFY(texto.find("TEL:2\r\n") != std::string::npos);
}

void PruebaSincronizacion::primeraVez() {
    const Persona eva = Registro(U"Mora", U"Eva");
    Guardar(m_datos, Lineas({kAna, kLuis}));
    fs::create_directory(m_vdir);
    // The same Ana, from another program; and Eva, only there.
    Guardar(m_vdir / "a.vcf",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ruiz;Ana;;;\r\nFN:Ana Ruiz\r\nADR:;;C/ Luna 2;;;;\r\n"
            "TEL:600111222\r\nEMAIL:ana@example.es\r\nNOTE:x\r\nEND:VCARD\r\n");
    Guardar(m_vdir / "e.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Mora;Eva;;;\r\nEND:VCARD\r\n");
    const std::string anaAntes = Leer(m_vdir / "a.vcf");
    const ResultadoSincronizacion resultado = Sincronizar();
    QCOMPARE(resultado.registrosAgregados, 1u);
    QCOMPARE(resultado.tarjetasAgregadas, 1u);
    QCOMPARE(resultado.registrosBorrados + resultado.tarjetasBorradas, 0u);
    QCOMPARE(Registros().size(), 3u);
    QCOMPARE(Tarjetas(), 3u);
    QCOMPARE(Leer(m_vdir / "a.vcf"), anaAntes);
    QVERIFY(fs::exists(Archivo("N:Gil;Luis")));
    Q_UNUSED(eva);
}

// The vdir may be the directory that holds personas.dat: the sync, which holds that directory's
// lock, changes personas.dat under it at once instead of waiting for itself.
void PruebaSincronizacion::vdirDePersonasDat() {
    m_vdir = m_datos.parent_path();
    Guardar(m_datos, Lineas({kAna}));
    Guardar(m_vdir / "e.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Mora;Eva;;;\r\nEND:VCARD\r\n");
    const ResultadoSincronizacion resultado = Sincronizar();
    QCOMPARE(resultado.registrosAgregados, 1u);
    QCOMPARE(resultado.tarjetasAgregadas, 1u);
    QCOMPARE(Registros(), (std::vector<Persona>{Registro(U"Mora", U"Eva"), kAna}));
    QVERIFY(!fs::exists(m_vdir / kArchivoPendiente));
    QVERIFY(!Sincronizar().Cambios());
}

void PruebaSincronizacion::sinCapacidad() {
    std::vector<Persona> llenos;
    for (int i = 0; i < 101; ++i) {
        llenos.push_back(
            Registro(U"Lleno", std::u32string(1, U'A' + static_cast<char32_t>(i % 26)) +
                                   std::u32string(1, U'a' + static_cast<char32_t>(i / 26))));
    }
    Guardar(m_datos, Lineas(llenos));
    fs::create_directory(m_vdir);
    Guardar(m_vdir / "e.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Mora;Eva;;;\r\nEND:VCARD\r\n");
    const std::string datos = Leer(m_datos);
    const auto huellas = Huellas(m_vdir);
    const ResultadoSincronizacion resultado = Sincronizar();
    QVERIFY(!resultado.cabe);
    QCOMPARE(resultado.esperando, 1u);
    QCOMPARE(resultado.caben, 0u);
    QCOMPARE(Leer(m_datos), datos);
    QVERIFY(Huellas(m_vdir) == huellas);
}

void PruebaSincronizacion::estadoDeOtroArchivo() {
    Empezar();
    // Another personas.dat, with none of these contacts: a first sync, which deletes nothing.
    const fs::path otros = m_datos.parent_path() / "otros.dat";
    Guardar(otros, Lineas({}));
    const ResultadoSincronizacion resultado = SincronizarVdir(otros, m_vdir);
    QCOMPARE(resultado.tarjetasBorradas, 0u);
    QCOMPARE(resultado.registrosAgregados, 2u);
    QCOMPARE(Tarjetas(), 2u);
}

void PruebaSincronizacion::tarjetaQueNoCabeAMitad() {
    // A killed run's plan, finished by the next run in a child whose files may not pass 1000
    // bytes: the second card does not fit, the first does and must stay written.
    Guardar(m_datos, Lineas({kAna}));
    fs::create_directory(m_vdir);
    const std::string primera = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ruiz;Ana;;;\r\nEND:VCARD\r\n";
    const std::string segunda = "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:" + std::string(4000, 'x') +
                                "\r\nN:Gil;Luis;;;\r\nEND:VCARD\r\n";
    PlanPendiente plan;
    plan.datos = fs::weakly_canonical(m_datos).string();
    plan.registrosAntes = {kAna};
    plan.tarjetas = {{"a.vcf", std::nullopt, primera}, {"b.vcf", std::nullopt, segunda}};
    Guardar(m_vdir / kArchivoPendiente, TextoPlan(plan));
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(5);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit tope{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &tope);
        int codigo = 0;
        try {
            Sincronizar();
        } catch (const ErrorAlmacen& error) {
            codigo = error.Causa().value() == EFBIG ? 1 : 2;
        } catch (...) {
            codigo = 3;
        }
        ::_exit(codigo);
    }
    int estado = 0;
    QCOMPARE(::waitpid(pid, &estado, 0), pid);
    QVERIFY(WIFEXITED(estado));
    QCOMPARE(WEXITSTATUS(estado), 1);
    QCOMPARE(Leer(m_vdir / "a.vcf"), primera);
    QVERIFY(!fs::exists(m_vdir / "b.vcf"));
    // With room, the plan is finished.
    Sincronizar();
    QCOMPARE(Leer(m_vdir / "b.vcf"), segunda);
    QVERIFY(!fs::exists(m_vdir / kArchivoPendiente));
}

QTEST_GUILESS_MAIN(PruebaSincronizacion)
#include "test_sincronizacion.moc"
