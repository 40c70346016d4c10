// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <streambuf>
#include <thread>

#include "store/agregar.h"
#include "store/archivo_entrada.h"
#include "store/archivos.h"
#include "store/bloqueo.h"
#include "store/borrar.h"
#include "store/composicion.h"
#include "store/cp1252.h"
#include "store/error_almacen.h"
#include "store/formato_linea.h"
#include "store/ordenar.h"
#include "store/persona.h"
#include "store/plegado.h"
#include "tests/comun/falla_tras.h"
#include "tests/comun/registros.h"

namespace fs = std::filesystem;
using namespace tulmira;

// Test tables carry their cells in QVariant, so a column type that Qt does not know has to be
// declared before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::u32string)
Q_DECLARE_METATYPE(tulmira::TipoError)
Q_DECLARE_METATYPE(tulmira::DefectoLinea)
Q_DECLARE_METATYPE(std::vector<tulmira::Persona>)

namespace QTest {
// Lets a failed QCOMPARE of file contents print the bytes, with the unprintable ones escaped.
// QtTest frees the returned buffer, which toPrettyCString allocates.
template <>
char* toString(const std::string& bytes) {
    return toPrettyCString(bytes.data(), qsizetype(bytes.size()));
}
}  // namespace QTest

namespace {

// A file that cannot be opened reads as an empty string, so tests that care whether a file exists
// ask fs::exists as well.
std::string LeerBytes(const fs::path& archivo) {
    std::ifstream entrada(archivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), {}};
}

// Truncates and rewrites an existing file in place, so its mode and owner stay as the test set
// them. The stream closes on return, before the store reads the file.
void EscribirBytes(const fs::path& archivo, const std::string& bytes) {
    std::ofstream salida(archivo, std::ios::binary | std::ios::trunc);
    salida << bytes;
}

// Throws when the file is absent, because LeerBytes would give an empty string and the test would
// then run on the wrong contents.
std::string Fixture(const char* nombre) {
    const fs::path archivo = fs::path(TULMIRA_TEST_DATA) / nombre;
    if (!fs::is_regular_file(archivo)) {
        throw std::runtime_error("missing fixture " + archivo.string());
    }
    return LeerBytes(archivo);
}

// Fills the three fields the tests vary; address and telephone stay blank.
Persona Contacto(std::u32string_view apellido, std::u32string_view nombre = U"",
                 std::u32string_view email = U"") {
    return Registro(apellido, nombre, U"", U"", email);
}

// n records whose surnames sort in the reverse of file order.
std::vector<Persona> Numerados(int n) {
    std::vector<Persona> personas;
    // Counts down, so three records come out as P1002, P1001, P1000.
    for (int i = n - 1; i >= 0; --i) {
        std::u32string apellido = U"P";
        // Adding 1000 keeps the numbers at four digits for the sizes used here, so the ordinal
        // order of the surnames is also their numeric order.
        for (const char c : std::to_string(1000 + i)) {
            apellido += static_cast<char32_t>(c);
        }
        personas.push_back(Contacto(apellido));
    }
    return personas;
}

// Exit status of a child whose operation threw an ErrorAlmacen of a kind other than EntradaSalida.
int CodigoDe(TipoError tipo) {
    // The offset keeps these codes above Linux's errno values and, for the kinds the tests expect,
    // below 250, where EnProcesoHijo keeps statuses for its own failures.
    return 150 + static_cast<int>(tipo);
}

// The conditions a child process runs under. The defaults give no size limit, the parent's user
// and an ignored SIGXFSZ.
struct Hijo {
    rlim_t limite = RLIM_INFINITY;
    bool sinPrivilegios = false;  // as nobody when we are root, so that permissions hold
    bool ignorarXfsz = true;      // else a write past the limit kills the child
    std::vector<gid_t> grupos;    // supplementary groups of the unprivileged child
};

// Runs `operacion` in a child process with a file-size limit and, when asked and we are root, as
// an unprivileged user. A child that hangs is killed after 5 s. Returns the errno of an
// EntradaSalida it threw, CodigoDe() of another ErrorAlmacen, 0 if it returned, -1 otherwise.
int EnProcesoHijo(const std::function<void()>& operacion, const Hijo& hijo) {
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(5);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG, which the store can
        // report; at its default the signal ends the process in mid-write.
        std::signal(SIGXFSZ, hijo.ignorarXfsz ? SIG_IGN : SIG_DFL);
        const rlimit tope{hijo.limite, hijo.limite};
        ::setrlimit(RLIMIT_FSIZE, &tope);
        // The groups go before the user: once setuid has given up root, the child may no longer
        // change them. A failure exits with 254, which the parent reads as -1, so a test cannot
        // pass by accident with root's rights.
        if (hijo.sinPrivilegios && ::geteuid() == 0 &&
            (::setgroups(hijo.grupos.size(), hijo.grupos.data()) != 0 || ::setgid(65534) != 0 ||
             ::setuid(65534) != 0)) {
            ::_exit(254);
        }
        // Stays at 255 for an exception that is not an ErrorAlmacen, which the parent also turns
        // into -1. The child leaves through _exit, so it does not run the test program's exit
        // handlers or flush its buffers.
        int codigo = 255;
        try {
            operacion();
            codigo = 0;
        } catch (const ErrorAlmacen& error) {
            // The errno goes through as it is only for EntradaSalida. Other kinds may carry a
            // cause too, such as EISDIR with NoEsArchivoRegular, but the tests want to tell them
            // by kind.
            codigo = error.Tipo() == TipoError::EntradaSalida ? error.Causa().value()
                                                              : CodigoDe(error.Tipo());
        } catch (...) {
        }
        ::_exit(codigo);
    }
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    // A child ended by a signal, be it the alarm or SIGXFSZ, did not exit normally and gives -1,
    // as do the statuses from 250 up.
    return WIFEXITED(estado) && WEXITSTATUS(estado) < 250 ? WEXITSTATUS(estado) : -1;
}

// Shorthand for the common cases: SIGXFSZ ignored and no supplementary groups.
int EnProcesoHijo(const std::function<void()>& operacion, rlim_t limite = RLIM_INFINITY,
                  bool sinPrivilegios = false) {
    return EnProcesoHijo(operacion, Hijo{limite, sinPrivilegios, true, {}});
}

// As root, gives the file to the user the unprivileged child runs as: only its owner (or root)
// may replace a file and keep its owner.
void DarANadie(const fs::path& archivo) {
    // Without root nothing needs changing: the child then runs as the same user who made the file.
    if (::geteuid() == 0) {
        QVERIFY(::chown(archivo.c_str(), 65534, 65534) == 0);
    }
}

// Files other than the ones named: a failed replacement must leave no stray new file behind.
QStringList Sobrantes(const QStringList& esperados) {
    QStringList sobrantes;
    // The iterator lists hidden files too, which matters because the store's new files have names
    // that begin with a dot.
    for (const auto& entrada : fs::directory_iterator(".")) {
        const QString nombre = QString::fromStdString(entrada.path().filename().string());
        if (!esperados.contains(nombre)) {
            sobrantes << nombre;
        }
    }
    return sobrantes;
}

// Runs the operation and returns a copy of the ErrorAlmacen it throws, for the test to look into.
// If nothing is thrown, the logic_error fails the test; exceptions of other types pass through.
template <typename F>
ErrorAlmacen Captura(F&& operacion) {
    try {
        operacion();
    } catch (const ErrorAlmacen& error) {
        return error;
    }
    throw std::logic_error("no ErrorAlmacen was thrown");
}

}  // namespace

class TestStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void relleno_data();
    void relleno();
    void recorte_data();
    void recorte();
    void lineaExacta();
    void idaYVuelta_data();
    void idaYVuelta();
    void paginaDeCodigosCompleta();
    void codigosAltos_data();
    void codigosAltos();
    void composicionComoQt();
    void plegado_data();
    void plegado();
    void plegadoComoQt();
    void caracteresRechazados_data();
    void caracteresRechazados();
    void finDeArchivo();
    void lineasDeOtraHerramienta();
    void valorMuyLargo();
    void lecturaPorBloques_data();
    void lecturaPorBloques();
    void malFormadas_data();
    void malFormadas();
    void flujoQueFalla();

    void agregar();
    void agregarFallido_data();
    void agregarFallido();

    void ordenar_data();
    void ordenar();
    void ordenarCapacidad();
    void ordenarSinArchivo();
    void ordenarFalloDeEscritura_data();
    void ordenarFalloDeEscritura();
    void ordenarConservaEnlaceYModo();
    void ordenarArchivoDeSoloLectura();
    void capacidadDisponible();

    void borrar_data();
    void borrar();
    void borrarSobrescribeTemporal();
    void borrarConTemporalEnlazado();
    void borrarDesbordamiento_data();
    void borrarDesbordamiento();
    void borrarSinArchivo();
    void borrarFallos();
    void borrarSi();

    void deshacerAgregado();
    void noSonArchivos_data();
    void noSonArchivos();
    void bloqueo();
    void propietarioYGrupo();
    void sinCambiosNoSeReescribe();
    void directorioNoEscribible();
    void ocultosAbandonados_data();
    void ocultosAbandonados();
    void umaskIntacta();
    void agregarYOrdenar();

private:
    // Owns the row's directory; resetting it deletes the directory with its contents.
    std::unique_ptr<QTemporaryDir> m_directorio;
    // The working directory to go back to, saved by init() before it moves.
    QString m_anterior;
};

// The working directory has to change because BorrarRegistro takes no path: it works on
// personas.dat and its scratch file wherever the process is.
void TestStore::init() {
    m_anterior = QDir::currentPath();
    m_directorio = std::make_unique<QTemporaryDir>();
    QVERIFY(m_directorio->isValid());
    QVERIFY(QDir::setCurrent(m_directorio->path()));
}

// Leaves the directory before deleting it; otherwise the next init() would save a working
// directory that no longer exists.
void TestStore::cleanup() {
    QDir::setCurrent(m_anterior);
    m_directorio.reset();
}

// Each row names a field by its index, the value assigned and the exact text stored. Fields 0 to 4
// are 25, 20, 20, 15 and 25 characters wide.
void TestStore::relleno_data() {
    QTest::addColumn<int>("campo");
    QTest::addColumn<std::u32string>("valor");
    QTest::addColumn<std::u32string>("guardado");

    // Five letters and 20 spaces make the 25 characters of field 0.
    QTest::newRow("short value padded")
        << 0 << std::u32string(U"Gomez") << (U"Gomez" + std::u32string(20, U' '));
    QTest::newRow("empty value") << 0 << std::u32string() << std::u32string(25, U' ');
    QTest::newRow("30 characters cut to 25")
        << 0 << std::u32string(U"abcdefghijklmnopqrstuvwxyz1234")
        << std::u32string(U"abcdefghijklmnopqrstuvwxy");
    QTest::newRow("leading spaces stay")
        << 1 << std::u32string(U"  Ana") << (U"  Ana" + std::u32string(15, U' '));
    QTest::newRow("no case folding or trimming")
        << 2 << std::u32string(U"dIR \t ") << (U"dIR \t " + std::u32string(14, U' '));
    // Tries the boundary of each field: a value exactly as wide as the field is kept whole, and
    // one character more is cut off.
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
        const std::size_t ancho = kAnchos[i];
        QTest::addRow("field %zu exactly full", i)
            << int(i) << std::u32string(ancho, U'x') << std::u32string(ancho, U'x');
        QTest::addRow("field %zu one over", i)
            << int(i) << (std::u32string(ancho, U'x') + U"y") << std::u32string(ancho, U'x');
    }
}

void TestStore::relleno() {
    QFETCH(int, campo);
    QFETCH(std::u32string, valor);
    QFETCH(std::u32string, guardado);
    Persona p;
    AsignarCampo(p, std::size_t(campo), valor);
    QVERIFY(TextoCampo(p, std::size_t(campo)) == guardado);
    // The fields that were not assigned must have their full width too, since a record's line has
    // a fixed length.
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
        QCOMPARE(TextoCampo(p, i).size(), kAnchos[i]);
    }
}

// Only the space counts as padding. In the last row the spaces at both ends go, but the tab and
// the no-break space next to them stop the trimming and stay.
void TestStore::recorte_data() {
    QTest::addColumn<std::u32string>("texto");
    QTest::addColumn<std::u32string>("recortado");
    QTest::newRow("padding") << std::u32string(U"Gomez    ") << std::u32string(U"Gomez");
    QTest::newRow("leading and trailing")
        << std::u32string(U"  de la Cruz ") << std::u32string(U"de la Cruz");
    QTest::newRow("blank") << std::u32string(25, U' ') << std::u32string();
    QTest::newRow("tabs and no-break spaces stay")
        << std::u32string(U" \tA\u00A0 ") << std::u32string(U"\tA\u00A0");
}

void TestStore::recorte() {
    QFETCH(std::u32string, texto);
    QFETCH(std::u32string, recortado);
    QVERIFY(Recortar(texto) == recortado);
}

// Pins down the line byte by byte: 105 characters of fields, 10 quotes, 4 commas and CR LF make
// 121. Other tests cut lines at fixed offsets and depend on this.
void TestStore::lineaExacta() {
    const std::string vacia = CodificarLinea(Persona{});
    QCOMPARE(vacia.size(), kLongitudLinea);
    std::string esperada;
    for (const std::size_t ancho : kAnchos) {
        // The first value has no comma before it; an empty string so far tells that it is the
        // first.
        esperada.append(esperada.empty() ? "\"" : ",\"").append(ancho, ' ').append("\"");
    }
    QCOMPARE(vacia, esperada.append("\r\n"));
    QCOMPARE(std::count(vacia.begin(), vacia.end(), '"'), 10);
    QCOMPARE(std::count(vacia.begin(), vacia.end(), ','), 4);
    QCOMPARE(std::count(vacia.begin(), vacia.end(), ' '), 105);

    Persona llena;
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
        // Forty characters overfill even the widest field, and the digit is the field's index, so
        // a value in the wrong place would show.
        AsignarCampo(llena, i, std::u32string(40, U'0' + char32_t(i)));
    }
    const std::string linea = CodificarLinea(llena);
    QCOMPARE(linea.size(), kLongitudLinea);
    // One quote, 25 characters and the three characters between two values make 29.
    QCOMPARE(linea.substr(0, 29), std::string("\"").append(25, '0').append("\",\""));
    // The last value starts at 93, after its opening quote; 25 characters, a quote and CR LF reach
    // the end at 121.
    QCOMPARE(linea.substr(93, 28), std::string(25, '4') + "\"\r\n");
}

// The second column holds the bytes expected in the file, where an accented letter or the euro
// sign takes one byte and not its UTF-8 sequence.
void TestStore::idaYVuelta_data() {
    QTest::addColumn<std::u32string>("direccion");
    QTest::addColumn<std::string>("bytes");
    QTest::newRow("comma") << std::u32string(U"Mayor, 3") << std::string("Mayor, 3");
    QTest::newRow("leading spaces") << std::u32string(U"   Sol") << std::string("   Sol");
    QTest::newRow("accent as one byte")
        << std::u32string(U"Dirección") << std::string("Direcci\xF3n");
    QTest::newRow("euro and quotes from 0x80-0x9F")
        << std::u32string(U"5 \u20AC \u201Cya\u201D") << std::string("5 \x80 \x93ya\x94");
}

void TestStore::idaYVuelta() {
    QFETCH(std::u32string, direccion);
    QFETCH(std::string, bytes);
    Persona p = Contacto(U"Gomez");
    p.Direccion.Asignar(direccion);
    AgregarRegistro(kArchivoDatos, p);

    const std::string archivo = LeerBytes(kArchivoDatos);
    QCOMPARE(archivo.size(), kLongitudLinea);
    // The address starts at byte 52: a quote and 25 characters, three separators, 20 characters
    // and three separators again.
    QCOMPARE(archivo.substr(52, bytes.size()), bytes);

    ArchivoEntrada entrada(kArchivoDatos);
    QVERIFY(!entrada.Fin());
    const Persona leido = entrada.Leer();
    QVERIFY(entrada.Fin());
    QVERIFY(leido == p);
    // What is read carries its padding, so both sides are trimmed before they are compared.
    QVERIFY(Recortar(leido.Direccion.Texto()) == Recortar(direccion));
}

void TestStore::paginaDeCodigosCompleta() {
    // Every byte a field can hold, undefined ones included, spread over enough lines.
    std::string valores;
    for (int b = 0; b < 256; ++b) {
        // These three have a meaning in the line format, as the end of a value or of a line, so a
        // field cannot hold them. That leaves 253 bytes, which fill two lines of 105 and part of a
        // third.
        if (b != '"' && b != '\r' && b != '\n') {
            valores += char(b);
        }
    }
    std::string archivo;
    std::size_t usado = 0;
    while (usado < valores.size()) {
        std::string linea;
        for (std::size_t i = 0; i < kNumeroCampos; ++i) {
            // Once the bytes run out, usado equals the length and substr gives an empty string;
            // the resize below then makes the field all spaces.
            std::string valor = valores.substr(usado, kAnchos[i]);
            usado += valor.size();
            valor.resize(kAnchos[i], ' ');
            linea += (i ? ",\"" : "\"") + valor + "\"";
        }
        archivo += linea + "\r\n";
    }
    EscribirBytes(kArchivoDatos, archivo);

    OrdenarArchivo(kArchivoDatos);  // reads, decodes, encodes and writes every line
    std::string ordenado = LeerBytes(kArchivoDatos);
    QCOMPARE(ordenado.size(), archivo.size());
    // The sort may move lines, so both files are compared as sorted bytes: equal results mean that
    // no byte was lost, added or turned into another.
    std::sort(ordenado.begin(), ordenado.end());
    std::sort(archivo.begin(), archivo.end());
    QCOMPARE(ordenado, archivo);

    // Decoding and encoding again must give the same byte for all 256, including the ones fields
    // cannot hold.
    for (int b = 0; b < 256; ++b) {
        const auto codificado = CodificarCp1252(DecodificarCp1252(static_cast<unsigned char>(b)));
        QVERIFY(codificado.has_value());
        QCOMPARE(int(*codificado), b);
    }
}

void TestStore::codigosAltos_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<char32_t>("caracter");
    // The position in this string is the byte minus 0x80. The five bytes that Windows-1252 leaves
    // undefined, 0x81, 0x8D, 0x8F, 0x90 and 0x9D, stand for the control of the same number.
    const std::u32string altos = U"€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ";
    for (std::size_t i = 0; i < 32; ++i) {
        QTest::addRow("0x%zX", 0x80 + i) << int(0x80 + i) << altos[i];
    }
    QTest::newRow("0xA0 no-break space") << 0xA0 << char32_t(U'\u00A0');
    QTest::newRow("0xF3") << 0xF3 << char32_t(U'ó');
    QTest::newRow("0xFF") << 0xFF << char32_t(U'ÿ');
}

// Checks a pair both ways, so a decoding and an encoding table that disagree cannot pass.
void TestStore::codigosAltos() {
    QFETCH(int, byte);
    QFETCH(char32_t, caracter);
    QCOMPARE(DecodificarCp1252(static_cast<unsigned char>(byte)), caracter);
    QCOMPARE(CodificarCp1252(caracter), std::optional<unsigned char>(byte));
}

// Qt's NFC is the reference for the composition's tables: every character whose decomposition
// starts with a Windows-1252 one, alone and before each combining character; and each combining
// character before and after every mark that composes, on a letter it composes with.
void TestStore::composicionComoQt() {
    const auto normalizado = [](const std::u32string& texto, QString::NormalizationForm forma) {
        return QString::fromStdU32String(texto).normalized(forma).toStdU32String();
    };
    const auto texto = [](const std::u32string& grupo) {
        QStringList cifras;
        for (const char32_t c : grupo) {
            cifras << QString::number(c, 16);
        }
        return cifras.join(u' ');
    };
    std::vector<char32_t> bases;
    std::vector<char32_t> combinantes;
    for (char32_t c = 0; c < 0x110000; ++c) {
        // Surrogates are halves of a UTF-16 pair and not characters, so they have no normal form
        // to compare.
        if (c >= 0xD800 && c < 0xE000) {
            continue;
        }
        // The first character of the full canonical decomposition, or the character itself if it
        // has none. For ṓ this is o, so ṓ counts as a base although Windows-1252 lacks it.
        const char32_t inicio = QChar::decompositionTag(c) == QChar::Canonical
                                    ? normalizado({c}, QString::NormalizationForm_D)[0]
                                    : c;
        const bool combinante = QChar::combiningClass(inicio) != 0;
        // Combinante must agree with Qt on every code point, because it decides where one group
        // ends and the next begins.
        if (Combinante(c) != combinante) {
            QFAIL(qPrintable(texto({c})));
        }
        if (combinante) {
            combinantes.push_back(c);
        } else if (CodificarCp1252(inicio)) {
            bases.push_back(c);
        }
    }
    const auto comprobar = [&](const std::u32string& grupo) {
        // The composition is expected only if it changes the first character into one that
        // Windows-1252 has. So e with U+0301 becomes é, while a with a caron stays as two
        // characters, since ǎ is not in the code page.
        std::u32string esperado = normalizado(grupo, QString::NormalizationForm_C);
        if (!CodificarCp1252(esperado[0]) || esperado[0] == grupo[0]) {
            esperado = grupo;
        }
        return ComponerGrupo(grupo) == esperado;
    };
    // Each mark that composes, with the first letter found that it composes with.
    std::vector<std::pair<char32_t, char32_t>> composiciones;
    for (const char32_t base : bases) {
        if (!comprobar({base})) {
            QFAIL(qPrintable(texto({base})));
        }
        for (const char32_t c : combinantes) {
            if (!comprobar({base, c})) {
                QFAIL(qPrintable(texto({base, c})));
            }
            // A result of one character means that the mark composes with this base. One letter
            // for each mark is enough, and it keeps the three-character pass below small.
            if (normalizado({base, c}, QString::NormalizationForm_C).size() == 1 &&
                std::none_of(composiciones.begin(), composiciones.end(),
                             [&](const auto& k) { return k.second == c; })) {
                composiciones.emplace_back(base, c);
            }
        }
    }
    for (const auto& [base, marca] : composiciones) {
        for (const char32_t c : combinantes) {
            // Another mark on either side of the composing one covers the cases where
            // normalization reorders marks or where one blocks the other.
            for (const std::u32string& grupo :
                 {std::u32string{base, c, marca}, std::u32string{base, marca, c}}) {
                if (!comprobar(grupo)) {
                    QFAIL(qPrintable(texto(grupo)));
                }
            }
        }
    }
}

void TestStore::plegado_data() {
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("Romanian, comma below")
        << QStringLiteral("Ștefănescu Țurcan") << QStringLiteral("Stefanescu Turcan");
    QTest::newRow("Azerbaijani schwa, as its romanisation writes it")
        << QStringLiteral("Məmmədov Əli") << QStringLiteral("Mammadov Ali");
    QTest::newRow("Akan and Ewe open o and gamma")
        << QStringLiteral("Kɔfi Ɔkyeame Ɣeta") << QStringLiteral("Kofi Okyeame Geta");
    QTest::newRow("Romanian, cedilla")
        << QStringLiteral("Ţuţea Şerban") << QStringLiteral("Tutea Serban");
    QTest::newRow("Czech") << QStringLiteral("Dvořák Šťastný Kůň")
                           << QStringLiteral("Dvorák Štastný Kun");
    QTest::newRow("Czech, caron on a") << QStringLiteral("ǎ Ǎ") << QStringLiteral("a A");
    QTest::newRow("Polish") << QStringLiteral("Wiśniewski Łukasz Łódź Gęś")
                            << QStringLiteral("Wisniewski Lukasz Lódz Ges");
    QTest::newRow("Turkish") << QStringLiteral("Yılmaz Şule İsmail Ağaoğlu Öztürk")
                             << QStringLiteral("Yilmaz Sule Ismail Agaoglu Öztürk");
    // The one mark Windows-1252 composes stays: ễ is ê with a tilde.
    QTest::newRow("Vietnamese") << QStringLiteral("Nguyễn Trần Đặng Lê Thị Hồng Dương Phạm")
                                << QStringLiteral("Nguyên Trân Dang Lê Thi Hông Duong Pham");
    QTest::newRow("Croatian") << QStringLiteral("Đorđević Čačić Žužul")
                              << QStringLiteral("Dordevic Cacic Žužul");
    // The double acute is read as the diaeresis.
    QTest::newRow("Hungarian") << QStringLiteral("Szőke Győző Fűzfa ŐRY ŰR")
                               << QStringLiteral("Szöke Gyözö Füzfa ÖRY ÜR");
    QTest::newRow("letters with no decomposition")
        << QStringLiteral("ħĦŋŊĸſŧŦƚɨđĐ") << QStringLiteral("hHnNkstTlidD");
    QTest::newRow("Windows-1252 unchanged") << QStringLiteral("Ibáñez Œuvre Ÿves Øystein ß €\"")
                                            << QStringLiteral("Ibáñez Œuvre Ÿves Øystein ß €\"");
    QTest::newRow("two marks: the first that composes")
        << QStringLiteral("ṓ ḉ ǘ") << QStringLiteral("ó ç ü");
    QTest::newRow("cedilla typed after the acute")
        << QStringLiteral("c\u0301\u0327") << QStringLiteral("ç");
    QTest::newRow("a second accent dropped")
        << QStringLiteral("Jose\u0301\u0301") << QStringLiteral("José");
    QTest::newRow("a mark that stands for two: diaeresis and acute")
        << QStringLiteral("a\u0344 O\u031B\u0344") << QStringLiteral("ä Ö");
    QTest::newRow("a mark that composes nowhere")
        << QStringLiteral("S\u0326\u0335") << QStringLiteral("S");
    // Other scripts and symbols are the caller's to refuse.
    QTest::newRow("other scripts left")
        << QStringLiteral("Жуков Ά 中 😀 Łamač") << QStringLiteral("Жуков Ά 中 😀 Lamac");
    QTest::newRow("a mark on a digit left")
        << QStringLiteral("1\u0301") << QStringLiteral("1\u0301");
}

// Each name as typed precomposed and as pasted decomposed (NFD) gives one result.
void TestStore::plegado() {
    QFETCH(QString, entrada);
    QFETCH(QString, esperado);
    QCOMPARE(QString::fromStdU32String(PlegarCp1252(entrada.toStdU32String())), esperado);
    const QString descompuesto = entrada.normalized(QString::NormalizationForm_D);
    const std::u32string salida = PlegarCp1252(descompuesto.toStdU32String());
    // Groups that cannot be folded are returned as they came in, which here is decomposed. A text
    // that keeps such characters must therefore match the expected value in its decomposed form.
    const bool enCp1252 = std::all_of(esperado.begin(), esperado.end(), [](QChar c) {
        return CodificarCp1252(c.unicode()).has_value();
    });
    QCOMPARE(QString::fromStdU32String(salida),
             enCp1252 ? esperado : esperado.normalized(QString::NormalizationForm_D));
}

// Qt's decompositions check the generated table: every Latin letter of the Latin blocks whose
// decomposition starts with a Windows-1252 letter folds to one Windows-1252 letter with that base
// and at most one of its marks; every Windows-1252 character stays as it is.
void TestStore::plegadoComoQt() {
    for (int b = 0; b < 256; ++b) {
        const char32_t c = DecodificarCp1252(static_cast<unsigned char>(b));
        QCOMPARE(PlegarGrupo({&c, 1}), std::u32string(1, c));
    }
    const auto descomponer = [](char32_t c) {
        return QString::fromStdU32String({c}).normalized(QString::NormalizationForm_D);
    };
    // The ranges are half open: Latin Extended-A and B, Latin Extended Additional, Latin
    // Extended-C and Latin Extended-D.
    const std::pair<char32_t, char32_t> bloques[] = {
        {0x100, 0x250}, {0x1E00, 0x1F00}, {0x2C60, 0x2C80}, {0xA720, 0xA800}};
    int plegadas = 0;
    for (const auto& [primero, fin] : bloques) {
        for (char32_t c = primero; c < fin; ++c) {
            // Leaves out what the rule does not cover: other scripts, symbols, letters
            // Windows-1252 already has, and letters without a canonical decomposition, which Qt
            // cannot check.
            if (QChar::script(c) != QChar::Script_Latin || !QChar::isLetter(c) ||
                CodificarCp1252(c) || QChar::decompositionTag(c) != QChar::Canonical) {
                continue;
            }
            // The double acute is folded as a diaeresis, so it is replaced here first; otherwise ö
            // would seem to have a mark that ő lacks.
            QString origen = descomponer(c).replace(QChar(0x30B), QChar(0x308));
            // The long s is folded to s, so ẛ, which is a long s with a dot, is expected to have s
            // as its base.
            if (origen[0] == QChar(0x17F)) {
                origen[0] = u's';
            }
            // Letters built on a base outside Windows-1252 are skipped, such as ǯ, whose base is
            // ʒ.
            if (!origen[0].isLetter() || !CodificarCp1252(origen[0].unicode())) {
                continue;
            }
            const std::u32string plegado = PlegarGrupo({&c, 1});
            const QString detalle = QString::number(c, 16);
            QVERIFY2(plegado.size() == 1 && CodificarCp1252(plegado[0]), qPrintable(detalle));
            const QString letra = descomponer(plegado[0]);
            QVERIFY2(letra[0] == origen[0], qPrintable(detalle));
            // One character means that the marks were dropped; two mean that one was kept, and it
            // has to be one the original had.
            QVERIFY2(letra.size() == 1 || (letra.size() == 2 && origen.contains(letra[1])),
                     qPrintable(detalle));
            ++plegadas;
        }
    }
    // Guards the test itself: if the conditions above skipped nearly everything, the loop would
    // pass without checking anything.
    QVERIFY(plegadas > 400);
}

// The quote and the line ends would break the line format. U+0080 is refused because the byte 0x80
// already means the euro sign, and the others have no byte in the code page.
void TestStore::caracteresRechazados_data() {
    QTest::addColumn<char32_t>("caracter");
    QTest::newRow("double quote") << char32_t(U'"');
    QTest::newRow("CR") << char32_t(U'\r');
    QTest::newRow("LF") << char32_t(U'\n');
    QTest::newRow("U+0080, not the euro sign") << char32_t(0x80);
    QTest::newRow("U+0141 L with stroke") << char32_t(0x141);
    QTest::newRow("CJK") << char32_t(0x4E2D);
    QTest::newRow("outside the BMP") << char32_t(0x1F600);
}

void TestStore::caracteresRechazados() {
    QFETCH(char32_t, caracter);
    QVERIFY(!CaracterAdmitido(caracter));
    Persona p = Contacto(U"Gomez");
    // The character stands between two letters, so neither padding nor the cut at the field's
    // width can remove it before the check.
    p.Email.Asignar(std::u32string(U"a") + caracter + U"b");

    // Refused before anything is opened: no file is created and an existing one is kept.
    auto error = Captura([&] { AgregarRegistro(kArchivoDatos, p); });
    QCOMPARE(error.Tipo(), TipoError::CaracterNoValido);
    QCOMPARE(error.CaracterRechazado(), caracter);
    QCOMPARE(error.Archivo(), std::string(kArchivoDatos));
    QVERIFY(!fs::exists(kArchivoDatos));

    const std::string previo = CodificarLinea(Contacto(U"Abad"));
    EscribirBytes(kArchivoDatos, previo);
    QCOMPARE(Captura([&] { AgregarRegistro(kArchivoDatos, p); }).Tipo(),
             TipoError::CaracterNoValido);
    QCOMPARE(LeerBytes(kArchivoDatos), previo);
}

void TestStore::finDeArchivo() {
    // Opening a file that does not exist is an error and must not create it.
    auto falta = Captura([] { ArchivoEntrada entrada(kArchivoDatos); });
    QCOMPARE(falta.Tipo(), TipoError::ArchivoNoEncontrado);
    QCOMPARE(falta.Archivo(), std::string(kArchivoDatos));
    QVERIFY(!fs::exists(kArchivoDatos));

    EscribirBytes(kArchivoDatos, "");
    {
        // An empty file is at its end from the start, so reading from it fails as reading past the
        // last record does.
        ArchivoEntrada vacio(kArchivoDatos);
        QVERIFY(vacio.Fin());
        auto error = Captura([&] { vacio.Leer(); });
        QCOMPARE(error.Tipo(), TipoError::EntradaMasAllaDelFin);
        QCOMPARE(error.Archivo(), std::string(kArchivoDatos));
    }

    AgregarRegistro(kArchivoDatos, Contacto(U"Gomez"));
    AgregarRegistro(kArchivoDatos, Contacto(U"Abad"));
    QCOMPARE(LeerBytes(kArchivoDatos), Lineas({Contacto(U"Gomez"), Contacto(U"Abad")}));
    ArchivoEntrada entrada(kArchivoDatos);
    QVERIFY(!entrada.Fin());
    QVERIFY(entrada.Leer() == Contacto(U"Gomez"));
    QVERIFY(!entrada.Fin());
    QVERIFY(entrada.Leer() == Contacto(U"Abad"));
    QVERIFY(entrada.Fin());
    QCOMPARE(Captura([&] { entrada.Leer(); }).Tipo(), TipoError::EntradaMasAllaDelFin);

    // The error may come from the constructor or from Fin(); the test accepts either.
    auto directorio = Captura([] {
        fs::create_directory("carpeta");
        ArchivoEntrada entrada("carpeta");
        entrada.Fin();
    });
    QCOMPARE(directorio.Tipo(), TipoError::NoEsArchivoRegular);
    QCOMPARE(directorio.Causa().value(), EISDIR);
    QCOMPARE(directorio.Archivo(), std::string("carpeta"));
}

// The fixture holds lines another program wrote; sorting must read them and leave the file in the
// store's own written form.
void TestStore::lineasDeOtraHerramienta() {
    EscribirBytes(kArchivoDatos, Fixture("otra-herramienta.dat"));
    OrdenarArchivo(kArchivoDatos);
    QCOMPARE(LeerBytes(kArchivoDatos), Fixture("otra-herramienta-ordenado.dat"));
}

void TestStore::valorMuyLargo() {
    // Just under the line's cap: the values are cut to their fields.
    const std::string largo(30000, 'x');
    // Two values of 30000 characters make a line of a little over 60000, which is still accepted.
    // Both are cut to 25, and the short value between them shows that the reader kept its place.
    std::istringstream flujo("\"" + largo + "\",\"Ana\",\"\",\"\",\"" + largo + "\"\r\n");
    LectorRegistros lector(flujo, "x");
    const Persona p = lector.Leer();
    QVERIFY(p.Apellido.Texto() == std::u32string(25, U'x'));
    QVERIFY(Recortar(p.Nombre.Texto()) == U"Ana");
    QVERIFY(p.Email.Texto() == std::u32string(25, U'x'));
    QVERIFY(lector.Fin());

    // Past it, the line is malformed as soon as the cap is passed: a 2 GiB file of one value is
    // not read to its end.
    std::istringstream justo("\"" + std::string(kLongitudMaximaLinea, 'x') + "\"\r\n");
    LectorRegistros otro(justo, "x");
    auto error = Captura([&] { otro.Leer(); });
    QCOMPARE(error.Defecto(), DefectoLinea::LineaDemasiadoLarga);
    QCOMPARE(error.Linea(), 1L);

    EscribirBytes(kArchivoDatos, CodificarLinea(Contacto(U"Abad")) + "\"");
    fs::resize_file(kArchivoDatos, std::uintmax_t(2) << 30);
    error = Captura([] { OrdenarArchivo(kArchivoDatos); });
    QCOMPARE(error.Tipo(), TipoError::LineaMalFormada);
    QCOMPARE(error.Defecto(), DefectoLinea::LineaDemasiadoLarga);
    QCOMPARE(error.Linea(), 2L);
    // The size is as before, so the refused file was not rewritten; comparing its contents would
    // mean reading 2 GiB.
    QCOMPARE(fs::file_size(kArchivoDatos), std::uintmax_t(2) << 30);
}

void TestStore::lecturaPorBloques_data() {
    QTest::addColumn<int>("forma");  // 0 written, 1 LF only, 2 short values, 3 long values, 4 mixed
    QTest::addColumn<bool>("escrita");
    QTest::newRow("written form") << 0 << true;
    QTest::newRow("LF only") << 1 << false;
    QTest::newRow("short values") << 2 << false;
    QTest::newRow("values past the width") << 3 << false;
    QTest::newRow("mixed") << 4 << false;
}

// Enough lines of every byte a value can hold that lines and values straddle the reader's blocks
// at many offsets; each line reads as the record it writes, and a defect after them is still
// found on its line.
void TestStore::lecturaPorBloques() {
    QFETCH(int, forma);
    QFETCH(bool, escrita);
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        if (b != '"' && b != '\r' && b != '\n') {
            bytes += char(b);
        }
    }
    constexpr std::size_t kLineas = 400;
    std::string archivo;
    std::vector<Persona> esperadas;
    for (std::size_t i = 0; i < kLineas; ++i) {
        const int estaForma = forma == 4 ? int(i % 4) : forma;
        Persona p;
        std::string linea;
        for (std::size_t campo = 0; campo < kNumeroCampos; ++campo) {
            const std::size_t ancho = kAnchos[campo];
            const std::size_t largo = estaForma == 2   ? (i + campo) % ancho
                                      : estaForma == 3 ? ancho + 1 + (i * 7 + campo) % 200
                                                       : ancho;
            std::string valor;
            std::u32string texto;
            for (std::size_t j = 0; j < largo; ++j) {
                valor += bytes[(i * 31 + campo * 17 + j) % bytes.size()];
                texto += DecodificarCp1252(static_cast<unsigned char>(valor.back()));
            }
            AsignarCampo(p, campo, texto);
            linea += (campo ? ",\"" : "\"") + valor + "\"";
        }
        archivo += linea + (estaForma == 1 ? "\n" : "\r\n");
        esperadas.push_back(p);
    }

    std::istringstream flujo(archivo + "\"a\",\"b\"\r\n");
    LectorRegistros lector(flujo, "x");
    for (std::size_t i = 0; i < kLineas; ++i) {
        QVERIFY(!lector.Fin());
        if (i % 2 == 0) {
            QVERIFY2(lector.Leer() == esperadas[i], qPrintable(QString::number(i)));
        } else {
            QCOMPARE(std::string(lector.LeerLinea()), CodificarLinea(esperadas[i]));
        }
    }
    QCOMPARE(lector.FormaEscrita(), escrita);
    const auto error = Captura([&] { lector.Leer(); });
    QCOMPARE(error.Defecto(), DefectoLinea::FaltanValores);
    QCOMPARE(error.Linea(), long(kLineas + 1));
}

// Each row gives the contents, the number of the line at fault, counted from 1, and the defect.
// Many rows put a good record first, so that the number has to be counted and not assumed.
void TestStore::malFormadas_data() {
    QTest::addColumn<std::string>("contenido");
    QTest::addColumn<long>("linea");
    QTest::addColumn<DefectoLinea>("defecto");

    const std::string buena = CodificarLinea(Contacto(U"Gomez"));
    QTest::newRow("unquoted value") << buena + "Gomez,\"\",\"\",\"\",\"\"\r\n"
                                    << 2L << DefectoLinea::ValorSinComillas;
    QTest::newRow("unquoted later value")
        << std::string("\"a\",b,\"\",\"\",\"\"\r\n") << 1L << DefectoLinea::ValorSinComillas;
    QTest::newRow("value open at end of file")
        << buena + "\"Gomez" << 2L << DefectoLinea::ValorSinCerrar;
    QTest::newRow("value open at end of line")
        << std::string("\"a\",\"b\r\n\",\"\",\"\",\"\"\r\n") << 1L << DefectoLinea::ValorSinCerrar;
    QTest::newRow("four values") << buena + "\"a\",\"b\",\"c\",\"d\"\r\n"
                                 << 2L << DefectoLinea::FaltanValores;
    QTest::newRow("comma then line end")
        << std::string("\"a\",\"b\",\"c\",\"d\",\r\n") << 1L << DefectoLinea::FaltanValores;
    // The first 119 bytes are the line without its CR LF, so a sixth value can follow the fifth.
    QTest::newRow("six values") << buena + buena.substr(0, 119) + ",\"f\"\r\n"
                                << 2L << DefectoLinea::SobranValores;
    QTest::newRow("text after fifth") << buena.substr(0, 119) + " \r\n"
                                      << 1L << DefectoLinea::TextoTrasValor;
    // With 120 bytes the CR stays but the LF is lost. The next record's quote then follows the CR,
    // which therefore counts as text after the fifth value.
    QTest::newRow("CR not followed by LF")
        << buena.substr(0, 120) + buena << 1L << DefectoLinea::TextoTrasValor;
    QTest::newRow("text between values")
        << std::string("\"a\" ,\"b\",\"c\",\"d\",\"e\"\r\n") << 1L << DefectoLinea::TextoTrasValor;
    QTest::newRow("blank line inside")
        << buena + "\r\n" + buena << 2L << DefectoLinea::LineaEnBlanco;
    QTest::newRow("blank line at end") << buena + buena + "\n" << 3L << DefectoLinea::LineaEnBlanco;
}

void TestStore::malFormadas() {
    QFETCH(std::string, contenido);
    QFETCH(long, linea);
    QFETCH(DefectoLinea, defecto);
    EscribirBytes(kArchivoDatos, contenido);

    // Rejected while reading, before the rewrite: the file stays exactly as it was.
    auto error = Captura([] { OrdenarArchivo(kArchivoDatos); });
    QCOMPARE(error.Tipo(), TipoError::LineaMalFormada);
    QCOMPARE(error.Linea(), linea);
    QCOMPARE(error.Defecto(), defecto);
    QCOMPARE(error.Archivo(), std::string(kArchivoDatos));
    QCOMPARE(LeerBytes(kArchivoDatos), contenido);

    // Deleting reads by the same rules and must report the same defect, with the data file
    // untouched and no scratch file made.
    QCOMPARE(Captura([] { BorrarRegistro(0); }).Defecto(), defecto);
    QCOMPARE(LeerBytes(kArchivoDatos), contenido);
    QVERIFY(!fs::exists(kArchivoTemporal));
}

void TestStore::flujoQueFalla() {
    // The first record takes 121 of the 200 bytes; the second finds 79 left and cannot be written
    // whole.
    FallaTras buffer(200);
    std::ostream salida(&buffer);
    EscribirRegistro(salida, Contacto(U"Abad"), "x.dat");
    auto error = Captura([&] { EscribirRegistro(salida, Contacto(U"Ruiz"), "x.dat"); });
    QCOMPARE(error.Tipo(), TipoError::EntradaSalida);
    QCOMPARE(error.Archivo(), std::string("x.dat"));
}

void TestStore::agregar() {
    AgregarRegistro(kArchivoDatos, Contacto(U"Gomez"));
    QCOMPARE(LeerBytes(kArchivoDatos), CodificarLinea(Contacto(U"Gomez")));

    // An existing file of no bytes has no last line to end, so the record must be the whole
    // contents.
    EscribirBytes(kArchivoDatos, "");
    AgregarRegistro(kArchivoDatos, Contacto(U"Ruiz"));
    QCOMPARE(LeerBytes(kArchivoDatos), CodificarLinea(Contacto(U"Ruiz")));

    // A last line left without its line end (or half of it) is ended first, not joined.
    const std::string abad = CodificarLinea(Contacto(U"Abad"));
    // At 119 bytes the record lacks its CR LF and at 120 only the LF. Both must come out as a
    // complete line followed by the new one.
    for (const std::size_t corte : {kLongitudLinea - 2, kLongitudLinea - 1}) {
        EscribirBytes(kArchivoDatos, abad.substr(0, corte));
        AgregarRegistro(kArchivoDatos, Contacto(U"Ruiz"));
        QCOMPARE(LeerBytes(kArchivoDatos), abad + CodificarLinea(Contacto(U"Ruiz")));
    }
}

// The limit is the largest file size the child may write. One record takes 121 bytes, so 200 falls
// inside the second, 300 inside the third, and 121 leaves no room for another byte. An empty first
// column means that there is no file at all.
void TestStore::agregarFallido_data() {
    QTest::addColumn<std::string>("previo");
    QTest::addColumn<int>("limite");
    QTest::addColumn<bool>("matado");
    const std::string abad = CodificarLinea(Contacto(U"Abad"));
    QTest::newRow("limit inside the new line") << abad << 200 << false;
    QTest::newRow("limit at the current end") << abad << 121 << false;
    QTest::newRow("new file") << std::string() << 60 << false;
    // SIGXFSZ at its default kills the process in the middle of the write.
    QTest::newRow("killed inside the new line") << abad + abad << 300 << true;
    QTest::newRow("killed, new file") << std::string() << 60 << true;
}

void TestStore::agregarFallido() {
    QFETCH(std::string, previo);
    QFETCH(int, limite);
    QFETCH(bool, matado);
    if (!previo.empty()) {
        EscribirBytes(kArchivoDatos, previo);
    }
    // SIGXFSZ is ignored for the rows that expect an error and left at its default for those that
    // expect a kill.
    const int error = EnProcesoHijo([] { AgregarRegistro(kArchivoDatos, Contacto(U"Ruiz")); },
                                    Hijo{rlim_t(limite), false, !matado, {}});
    QCOMPARE(error, matado ? -1 : EFBIG);
    // A file that did not exist must not appear half written either.
    if (previo.empty()) {
        QVERIFY(!fs::exists(kArchivoDatos));
    } else {
        QCOMPARE(LeerBytes(kArchivoDatos), previo);
    }
    if (matado) {
        // What a kill leaves is a hidden new file, never a changed contact file.
        for (const QString& sobrante : Sobrantes({kArchivoDatos})) {
            QVERIFY2(sobrante.startsWith(".personas.dat."), qPrintable(sobrante));
            fs::remove(sobrante.toStdString());
        }
    }

    // Through a link to a missing file: the link stays and no file is left behind.
    fs::remove(kArchivoDatos);
    // The link's target does not exist yet, so the append would have to create it; 60 bytes do not
    // hold one record.
    fs::create_symlink("real/contactos.dat", kArchivoDatos);
    fs::create_directory("real");
    QCOMPARE(EnProcesoHijo([] { AgregarRegistro(kArchivoDatos, Contacto(U"Ruiz")); }, 60), EFBIG);
    QVERIFY(fs::is_symlink(kArchivoDatos));
    QVERIFY(!fs::exists("real/contactos.dat"));

    fs::remove(kArchivoDatos);
    fs::create_directory(kArchivoDatos);
    auto directorio = Captura([] { AgregarRegistro(kArchivoDatos, Contacto(U"Ruiz")); });
    QCOMPARE(directorio.Tipo(), TipoError::NoEsArchivoRegular);
    QCOMPARE(directorio.Causa().value(), EISDIR);
    QCOMPARE(directorio.Archivo(), std::string(kArchivoDatos));
}

// Each row gives the records before and after sorting. The order comes from comparing the padded
// surnames character by character, with no regard for the language.
void TestStore::ordenar_data() {
    QTest::addColumn<std::vector<Persona>>("antes");
    QTest::addColumn<std::vector<Persona>>("despues");

    QTest::newRow("empty file") << std::vector<Persona>{} << std::vector<Persona>{};
    QTest::newRow("one record") << std::vector{Contacto(U"Gomez", U"Ana")}
                                << std::vector{Contacto(U"Gomez", U"Ana")};
    // The two records with the same surname come out the other way round, Luis before Ana. The
    // expected order is fixed, so a stable sort would fail here.
    QTest::newRow("ties are not stable")
        << std::vector{Contacto(U"Ruiz", U"Ana"), Contacto(U"Ruiz", U"Luis"), Contacto(U"Abad")}
        << std::vector{Contacto(U"Abad"), Contacto(U"Ruiz", U"Luis"), Contacto(U"Ruiz", U"Ana")};
    // Z is 0x5A, p is 0x70 and Á is 0xC1.
    QTest::newRow("ordinal: upper before lower before accented")
        << std::vector{Contacto(U"perez"), Contacto(U"Ávila"), Contacto(U"Zapata")}
        << std::vector{Contacto(U"Zapata"), Contacto(U"perez"), Contacto(U"Ávila")};
    // Li is followed by a space, which is lower than the m of Lim; a leading space puts Zoe before
    // both.
    QTest::newRow("padding takes part")
        << std::vector{Contacto(U"Lim"), Contacto(U"Li"), Contacto(U" Zoe")}
        << std::vector{Contacto(U" Zoe"), Contacto(U"Li"), Contacto(U"Lim")};
    // A blank surname is all spaces, 0x20, just below the exclamation mark, 0x21, and the zero,
    // 0x30.
    QTest::newRow("blank surname first")
        << std::vector{Contacto(U"0"), Contacto(U"", U"Nadie"), Contacto(U"!")}
        << std::vector{Contacto(U"", U"Nadie"), Contacto(U"!"), Contacto(U"0")};
    // The euro sign is byte 0x80 in the file but U+20AC once read. Sorting by bytes would put it
    // first, sorting by characters puts it last.
    QTest::newRow("euro sign orders by its code value, after ÿ")
        << std::vector{Contacto(U"\u20AC"), Contacto(U"ÿ"), Contacto(U"\u0081")}
        << std::vector{Contacto(U"\u0081"), Contacto(U"ÿ"), Contacto(U"\u20AC")};
    QTest::newRow("identical records")
        << std::vector{Contacto(U"B", U"x"), Contacto(U"A"), Contacto(U"B", U"x")}
        << std::vector{Contacto(U"A"), Contacto(U"B", U"x"), Contacto(U"B", U"x")};
}

void TestStore::ordenar() {
    QFETCH(std::vector<Persona>, antes);
    QFETCH(std::vector<Persona>, despues);
    EscribirBytes(kArchivoDatos, Lineas(antes));
    OrdenarArchivo(kArchivoDatos);
    QCOMPARE(LeerBytes(kArchivoDatos), Lineas(despues));
    // Sorting a sorted file must change nothing, tied records included; otherwise they would
    // change places at each sort.
    OrdenarArchivo(kArchivoDatos);
    QCOMPARE(LeerBytes(kArchivoDatos), Lineas(despues));
    QCOMPARE(Sobrantes({kArchivoDatos}), QStringList());
}

void TestStore::ordenarCapacidad() {
    std::vector<Persona> personas = Numerados(kCapacidad);
    EscribirBytes(kArchivoDatos, Lineas(personas));
    OrdenarArchivo(kArchivoDatos);
    // Numerados gives descending surnames, so the sorted file is the exact reverse.
    std::reverse(personas.begin(), personas.end());
    QCOMPARE(LeerBytes(kArchivoDatos), Lineas(personas));

    // One record too many must be an error that leaves the file whole, not a sort of those that
    // fit.
    const std::string demasiados = Lineas(Numerados(kCapacidad + 1));
    EscribirBytes(kArchivoDatos, demasiados);
    auto error = Captura([] { OrdenarArchivo(kArchivoDatos); });
    QCOMPARE(error.Tipo(), TipoError::SubindiceFueraDeIntervalo);
    QCOMPARE(error.Archivo(), std::string(kArchivoDatos));
    QCOMPARE(LeerBytes(kArchivoDatos), demasiados);

    // The 102nd record is where reading stops: a bad line after it is never reached.
    EscribirBytes(kArchivoDatos, demasiados + "garbage\r\n");
    QCOMPARE(Captura([] { OrdenarArchivo(kArchivoDatos); }).Tipo(),
             TipoError::SubindiceFueraDeIntervalo);
}

void TestStore::ordenarSinArchivo() {
    auto error = Captura([] { OrdenarArchivo(kArchivoDatos); });
    QCOMPARE(error.Tipo(), TipoError::ArchivoNoEncontrado);
    QCOMPARE(error.Archivo(), std::string(kArchivoDatos));
    QCOMPARE(Sobrantes({}), QStringList());
}

// Twenty records take 2420 bytes, well over the limit of 1000, and a file at full capacity is well
// over 5000, so neither rewrite can be completed.
void TestStore::ordenarFalloDeEscritura_data() {
    QTest::addColumn<int>("registros");
    QTest::addColumn<int>("limite");
    QTest::newRow("fails on the final flush") << 20 << 1000;
    QTest::newRow("fails while writing") << kCapacidad << 5000;
}

void TestStore::ordenarFalloDeEscritura() {
    QFETCH(int, registros);
    QFETCH(int, limite);
    const std::string previo = Lineas(Numerados(registros));
    EscribirBytes(kArchivoDatos, previo);
    const int error = EnProcesoHijo([] { OrdenarArchivo(kArchivoDatos); }, rlim_t(limite));
    QCOMPARE(error, EFBIG);
    // A rewrite that fails half way must leave the old contents complete and no partial file
    // beside them.
    QCOMPARE(LeerBytes(kArchivoDatos), previo);
    QCOMPARE(Sobrantes({kArchivoDatos}), QStringList());
}

// The rewrite must go to the file the link points to: replacing the link by a plain file would
// part the two names, and a new file must not lose the 0640 mode.
void TestStore::ordenarConservaEnlaceYModo() {
    fs::create_directory("real");
    EscribirBytes("real/contactos.dat", Lineas({Contacto(U"Ruiz"), Contacto(U"Abad")}));
    fs::permissions("real/contactos.dat", fs::perms(0640));
    fs::create_symlink("real/contactos.dat", kArchivoDatos);

    OrdenarArchivo(kArchivoDatos);
    QVERIFY(fs::is_symlink(kArchivoDatos));
    QCOMPARE(fs::read_symlink(kArchivoDatos), fs::path("real/contactos.dat"));
    QCOMPARE(LeerBytes("real/contactos.dat"), Lineas({Contacto(U"Abad"), Contacto(U"Ruiz")}));
    QCOMPARE(fs::status("real/contactos.dat").permissions(), fs::perms(0640));
    // One entry in the target's directory means that no new file was left there; Sobrantes looks
    // only in the working directory.
    QCOMPARE(std::distance(fs::directory_iterator("real"), fs::directory_iterator()), 1);
}

void TestStore::ordenarArchivoDeSoloLectura() {
    // A file that cannot be opened for writing is not replaced behind its back by a rename.
    fs::permissions(".", fs::perms::all);
    const std::string previo = Lineas({Contacto(U"Ruiz"), Contacto(U"Abad")});
    EscribirBytes(kArchivoDatos, previo);
    fs::permissions(kArchivoDatos, fs::perms(0666));
    DarANadie(kArchivoDatos);
    // A first run with a writable file shows that the child can sort it; the EACCES below is then
    // due to the 0444 alone.
    QCOMPARE(EnProcesoHijo([] { OrdenarArchivo(kArchivoDatos); }, RLIM_INFINITY, true), 0);
    // The run above sorted the file. It has to be out of order again, since a file already in
    // order is not rewritten and would give no error.
    EscribirBytes(kArchivoDatos, previo);
    fs::permissions(kArchivoDatos, fs::perms(0444));
    QCOMPARE(EnProcesoHijo([] { OrdenarArchivo(kArchivoDatos); }, RLIM_INFINITY, true), EACCES);
    QCOMPARE(LeerBytes(kArchivoDatos), previo);
    QCOMPARE(Sobrantes({kArchivoDatos}), QStringList());
}

void TestStore::capacidadDisponible() {
    // A file that does not exist yet has room.
    QVERIFY(CabeOtroRegistro(kArchivoDatos));
    EscribirBytes(kArchivoDatos, Lineas(Numerados(kCapacidad - 1)));
    QVERIFY(CabeOtroRegistro(kArchivoDatos));
    EscribirBytes(kArchivoDatos, Lineas(Numerados(kCapacidad)));
    QVERIFY(!CabeOtroRegistro(kArchivoDatos));
    EscribirBytes(kArchivoDatos, Lineas(Numerados(kCapacidad + 5)));
    QVERIFY(!CabeOtroRegistro(kArchivoDatos));

    // The append counts again under its lock: a file already full is refused, unchanged.
    for (const bool sinFinal : {false, true}) {
        std::string lleno = Lineas(Numerados(kCapacidad));
        // Without its final CR LF the last record still counts, so the file is full in this form
        // as well.
        if (sinFinal) {
            lleno.resize(lleno.size() - 2);
        }
        EscribirBytes(kArchivoDatos, lleno);
        auto error = Captura([] {
            AgregarRegistro(kArchivoDatos, Contacto(U"Zurita"), LimiteRegistros::Capacidad);
        });
        QCOMPARE(error.Tipo(), TipoError::SinCapacidad);
        QCOMPARE(LeerBytes(kArchivoDatos), lleno);
    }
    // With one place free the record goes in at the end; appending does not sort.
    EscribirBytes(kArchivoDatos, Lineas(Numerados(kCapacidad - 1)));
    AgregarRegistro(kArchivoDatos, Contacto(U"Zurita"), LimiteRegistros::Capacidad);
    QCOMPARE(LeerBytes(kArchivoDatos),
             Lineas(Numerados(kCapacidad - 1)) + CodificarLinea(Contacto(U"Zurita")));
    QCOMPARE(Sobrantes({kArchivoDatos}), QStringList());
}

// k counts from 0, and the last column lists the records that remain, by their place in the
// original. A k at or past the end deletes nothing and is not an error.
void TestStore::borrar_data() {
    QTest::addColumn<int>("registros");
    QTest::addColumn<int>("k");
    QTest::addColumn<QList<int>>("quedan");
    QTest::newRow("first") << 3 << 0 << QList<int>{1, 2};
    QTest::newRow("middle") << 3 << 1 << QList<int>{0, 2};
    QTest::newRow("last") << 3 << 2 << QList<int>{0, 1};
    QTest::newRow("only") << 1 << 0 << QList<int>{};
    QTest::newRow("at the end") << 3 << 3 << QList<int>{0, 1, 2};
    QTest::newRow("far beyond") << 3 << 300 << QList<int>{0, 1, 2};
    QTest::newRow("empty file") << 0 << 0 << QList<int>{};
    // With 255 records, deleting the one at 254 leaves 0 to 253. One record more is where the
    // overflow tests begin.
    QTest::newRow("255 records, the last") << 255 << 254 << [] {
        QList<int> l;
        for (int i = 0; i < 254; ++i)
            l << i;
        return l;
    }();
}

void TestStore::borrar() {
    QFETCH(int, registros);
    QFETCH(int, k);
    QFETCH(QList<int>, quedan);
    const std::vector<Persona> personas = Numerados(registros);
    EscribirBytes(kArchivoDatos, Lineas(personas));
    fs::permissions(kArchivoDatos, fs::perms(0600));

    BorrarRegistro(std::int16_t(k));
    std::vector<Persona> esperadas;
    for (const int i : quedan) {
        esperadas.push_back(personas[std::size_t(i)]);
    }
    QCOMPARE(LeerBytes(kArchivoDatos), Lineas(esperadas));
    // The survivors are written to the scratch file and copied back, so after a deletion both
    // files hold the same bytes.
    QCOMPARE(LeerBytes(kArchivoTemporal), Lineas(esperadas));
    QCOMPARE(fs::status(kArchivoDatos).permissions(), fs::perms(0600));
    // The scratch copy of the contacts is as private as the contacts.
    QCOMPARE(fs::status(kArchivoTemporal).permissions(), fs::perms(0600));
    QCOMPARE(Sobrantes({kArchivoDatos, kArchivoTemporal}), QStringList());
}

void TestStore::borrarSobrescribeTemporal() {
    // Longer than what will be written, so an old tail left in the scratch file would show.
    EscribirBytes(kArchivoTemporal, std::string(5000, 'z'));
    EscribirBytes(kArchivoDatos, Fixture("otra-herramienta.dat"));
    BorrarRegistro(1);  // "  Abad", the second line
    // Survivors keep their order and come back at full width, with CR LF after each.
    const std::string ordenado = Fixture("otra-herramienta-ordenado.dat");
    // The deleted record sorts first, because of its leading spaces, and takes bytes 0 to 120 of
    // the sorted fixture. The two survivors stand in the original order, which is the third sorted
    // line and then the second.
    const std::string esperado = ordenado.substr(242, 121) + ordenado.substr(121, 121);
    QCOMPARE(LeerBytes(kArchivoDatos), esperado);
    QCOMPARE(LeerBytes(kArchivoTemporal), esperado);
}

void TestStore::borrarConTemporalEnlazado() {
    // The scratch name is a link to another file. The deletion must put a file of its own in the
    // link's place and not write through it.
    EscribirBytes("victima", "no tocar");
    fs::create_symlink("victima", kArchivoTemporal);
    EscribirBytes(kArchivoDatos, Lineas({Contacto(U"Abad"), Contacto(U"Ruiz")}));

    BorrarRegistro(0);
    QCOMPARE(LeerBytes("victima"), std::string("no tocar"));
    QVERIFY(!fs::is_symlink(kArchivoTemporal));
    QCOMPARE(LeerBytes(kArchivoTemporal), Lineas({Contacto(U"Ruiz")}));
    QCOMPARE(LeerBytes(kArchivoDatos), Lineas({Contacto(U"Ruiz")}));
}

// Reading the 256th record is what overflows, whichever record is deleted. The last column is how
// many records had been copied by then: 256, less one if the deleted record was among them.
void TestStore::borrarDesbordamiento_data() {
    QTest::addColumn<int>("registros");
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("copiados");
    QTest::newRow("256 records, first deleted") << 256 << 0 << 255;
    QTest::newRow("256 records, 256th deleted") << 256 << 255 << 255;
    QTest::newRow("256 records, none deleted") << 256 << 256 << 256;
    QTest::newRow("300 records") << 300 << 10 << 255;
}

void TestStore::borrarDesbordamiento() {
    QFETCH(int, registros);
    QFETCH(int, k);
    QFETCH(int, copiados);
    const std::string previo = Lineas(Numerados(registros));
    EscribirBytes(kArchivoDatos, previo);

    auto error = Captura([&] { BorrarRegistro(std::int16_t(k)); });
    QCOMPARE(error.Tipo(), TipoError::Desbordamiento);
    QCOMPARE(error.Archivo(), std::string(kArchivoDatos));
    // The error comes before the copy back, so the contacts are intact.
    QCOMPARE(LeerBytes(kArchivoDatos), previo);
    // The copy made up to the 256th record stays in the scratch file.
    const std::string temporal = LeerBytes(kArchivoTemporal);
    QCOMPARE(temporal.size(), std::size_t(copiados) * kLongitudLinea);
    // Only the records before the deleted one stand at the same offset in both files. For k = 10
    // that is 1210 bytes; for k = 256 it is the whole scratch file.
    const std::size_t corte = std::size_t(std::min(k, 256)) * kLongitudLinea;
    QCOMPARE(temporal.substr(0, corte), previo.substr(0, corte));
}

void TestStore::borrarSinArchivo() {
    auto error = Captura([] { BorrarRegistro(0); });
    QCOMPARE(error.Tipo(), TipoError::ArchivoNoEncontrado);
    QCOMPARE(Sobrantes({}), QStringList());
}

void TestStore::borrarFallos() {
    const std::string previo = Lineas({Contacto(U"Abad"), Contacto(U"Ruiz")});
    EscribirBytes(kArchivoDatos, previo);

    // A directory in the scratch file's place stops the deletion before the data file is touched,
    // and the error names the scratch file, not the data file.
    fs::create_directory(kArchivoTemporal);
    auto error = Captura([] { BorrarRegistro(0); });
    QCOMPARE(error.Tipo(), TipoError::NoEsArchivoRegular);
    QCOMPARE(error.Causa().value(), EISDIR);
    QCOMPARE(error.Archivo(), std::string(kArchivoTemporal));
    QCOMPARE(LeerBytes(kArchivoDatos), previo);
    fs::remove(kArchivoTemporal);

    // The copy back cannot replace a read-only data file: the scratch file holds the survivors.
    fs::permissions(".", fs::perms::all);
    fs::permissions(kArchivoDatos, fs::perms(0666));
    DarANadie(kArchivoDatos);
    // Record 5 does not exist, so this run deletes nothing; it shows that the child may write both
    // files before the mode is taken away.
    QCOMPARE(EnProcesoHijo([] { BorrarRegistro(5); }, RLIM_INFINITY, true), 0);
    // Removed so that the scratch file checked below can come only from the run that fails.
    fs::remove(kArchivoTemporal);
    fs::permissions(kArchivoDatos, fs::perms(0444));
    QCOMPARE(EnProcesoHijo([] { BorrarRegistro(0); }, RLIM_INFINITY, true), EACCES);
    QCOMPARE(LeerBytes(kArchivoDatos), previo);
    QCOMPARE(LeerBytes(kArchivoTemporal), Lineas({Contacto(U"Ruiz")}));
    QCOMPARE(Sobrantes({kArchivoDatos, kArchivoTemporal}), QStringList());
}

// Deletes by position, but only if the record there is the expected one. This covers a file that
// has changed since its list was read.
void TestStore::borrarSi() {
    const std::vector<Persona> personas = {Contacto(U"Ruiz", U"Ana"), Contacto(U"Ruiz", U"Luis")};
    const std::string previo = Lineas(personas);
    EscribirBytes(kArchivoDatos, previo);

    // Equal surnames are not enough: the whole record must match, and nothing is written.
    QVERIFY(!BorrarRegistroSi(0, personas[1]));
    // Position 2 is past the end: the answer is false too, with no exception.
    QVERIFY(!BorrarRegistroSi(2, personas[1]));
    QCOMPARE(LeerBytes(kArchivoDatos), previo);
    QCOMPARE(Sobrantes({kArchivoDatos}), QStringList());

    QVERIFY(BorrarRegistroSi(1, personas[1]));
    QCOMPARE(LeerBytes(kArchivoDatos), Lineas({personas[0]}));
    QCOMPARE(LeerBytes(kArchivoTemporal), Lineas({personas[0]}));
}

void TestStore::deshacerAgregado() {
    // A last line without its line end: the append ends it, the undo gives the very bytes back.
    const std::string previo = Lineas({Contacto(U"Abad")}).substr(0, kLongitudLinea - 2);
    EscribirBytes(kArchivoDatos, previo);
    fs::permissions(kArchivoDatos, fs::perms(0640));
    Agregado agregado = AgregarRegistro(kArchivoDatos, Contacto(U"Ruiz"));
    // The undo must take back the line end that the append added as well as the record, and the
    // file must keep its 0640 mode.
    QVERIFY(DeshacerAgregado(kArchivoDatos, agregado));
    QCOMPARE(LeerBytes(kArchivoDatos), previo);
    QCOMPARE(fs::status(kArchivoDatos).permissions(), fs::perms(0640));

    // Once someone else has changed the file, the undo changes nothing.
    agregado = AgregarRegistro(kArchivoDatos, Contacto(U"Ruiz"));
    // A second append stands for another program. Undoing the first one now would lose that
    // record, so the undo returns false.
    AgregarRegistro(kArchivoDatos, Contacto(U"Zurita"));
    const std::string despues = LeerBytes(kArchivoDatos);
    QVERIFY(!DeshacerAgregado(kArchivoDatos, agregado));
    QCOMPARE(LeerBytes(kArchivoDatos), despues);
    QCOMPARE(Sobrantes({kArchivoDatos}), QStringList());
}

// Tries the special files directly under the data file's name and through a symbolic link to them.
void TestStore::noSonArchivos_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("enlazado");
    for (const char* tipo : {"fifo", "socket", "device"}) {
        QTest::addRow("%s", tipo) << QString::fromLatin1(tipo) << false;
        QTest::addRow("link to a %s", tipo) << QString::fromLatin1(tipo) << true;
    }
}

void TestStore::noSonArchivos() {
    QFETCH(QString, tipo);
    QFETCH(bool, enlazado);
    // In the linked rows the special file is called objeto, and personas.dat is the link made
    // further down.
    const fs::path objeto = enlazado ? fs::path("objeto") : fs::path(kArchivoDatos);
    if (tipo == "fifo") {
        QCOMPARE(::mkfifo(objeto.c_str(), 0666), 0);
    } else if (tipo == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un direccion{};
        direccion.sun_family = AF_UNIX;
        std::snprintf(direccion.sun_path, sizeof direccion.sun_path, "%s", objeto.c_str());
        // Binding creates the socket's node in the directory, and closing the descriptor leaves it
        // there. The relative name is short enough for the fixed size of sun_path.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&direccion), sizeof direccion), 0);
        ::close(fd);
    } else if (::geteuid() != 0 || ::mknod(objeto.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        // A copy of /dev/null's device, so that a fault could only ever replace this node.
        QSKIP("making a device node needs root");
    }
    if (enlazado) {
        fs::create_symlink(objeto, kArchivoDatos);
    }
    // Looks at the object without following links, to prove that no operation has put a regular
    // file in its place.
    const auto tipoDe = [&] { return fs::symlink_status(objeto).type(); };
    const fs::file_type antes = tipoDe();

    // Each in a child: a FIFO opened the usual way would block it until someone wrote.
    const std::vector<std::function<void()>> operaciones = {
        [] { ArchivoEntrada entrada(kArchivoDatos); },
        [] { OrdenarArchivo(kArchivoDatos); },
        [] { AgregarRegistro(kArchivoDatos, Contacto(U"Ruiz")); },
        [] { BorrarRegistro(0); },
        [] { (void)CabeOtroRegistro(kArchivoDatos); },
    };
    for (std::size_t i = 0; i < operaciones.size(); ++i) {
        // An operation that blocked would be killed by the child's alarm and give -1, so the
        // expected code also proves that it came back by itself.
        QCOMPARE(EnProcesoHijo(operaciones[i]), CodigoDe(TipoError::NoEsArchivoRegular));
        QCOMPARE(tipoDe(), antes);
        QCOMPARE(fs::is_symlink(kArchivoDatos), enlazado);
    }
    QCOMPARE(Sobrantes({kArchivoDatos, QString::fromStdString(objeto.string())}), QStringList());
}

void TestStore::bloqueo() {
    const std::string previo = Lineas({Contacto(U"Ruiz"), Contacto(U"Abad")});
    EscribirBytes(kArchivoDatos, previo);
    const int directorio = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(directorio >= 0);
    QCOMPARE(::flock(directorio, LOCK_EX), 0);

    // Held by another program for longer than the wait: the change fails and changes nothing.
    QCOMPARE(EnProcesoHijo([] { OrdenarArchivo(kArchivoDatos); }),
             CodigoDe(TipoError::ArchivoEnUso));
    QCOMPARE(EnProcesoHijo([] { AgregarRegistro(kArchivoDatos, Contacto(U"Zurita")); }),
             CodigoDe(TipoError::ArchivoEnUso));
    QCOMPARE(LeerBytes(kArchivoDatos), previo);

    // Let go within the wait: the change goes ahead.
    std::thread soltar([directorio] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::flock(directorio, LOCK_UN);
    });
    const int resultado = EnProcesoHijo([] { OrdenarArchivo(kArchivoDatos); });
    soltar.join();
    ::close(directorio);
    QCOMPARE(resultado, 0);
    QCOMPARE(LeerBytes(kArchivoDatos), Lineas({Contacto(U"Abad"), Contacto(U"Ruiz")}));

    // Held by this thread: its own change goes ahead, another thread's still waits and gives up.
    EscribirBytes(kArchivoDatos, previo);
    {
        const Bloqueo propio(kArchivoDatos, kArchivoDatos);
        TipoError otroHilo = TipoError::EntradaSalida;
        std::thread([&otroHilo] {
            otroHilo = Captura([] { OrdenarArchivo(kArchivoDatos); }).Tipo();
        }).join();
        QCOMPARE(otroHilo, TipoError::ArchivoEnUso);
        QCOMPARE(LeerBytes(kArchivoDatos), previo);
        OrdenarArchivo(kArchivoDatos);
        QCOMPARE(LeerBytes(kArchivoDatos), Lineas({Contacto(U"Abad"), Contacto(U"Ruiz")}));
    }
    // Let go with its last holder.
    QCOMPARE(EnProcesoHijo([] { AgregarRegistro(kArchivoDatos, Contacto(U"Zurita")); }), 0);
}

void TestStore::propietarioYGrupo() {
    if (::geteuid() != 0) {
        QSKIP("files of other users need root to make");
    }
    // A 0660 daemon:users file in a shared directory.
    constexpr uid_t kDaemon = 1;
    constexpr gid_t kUsers = 100;
    fs::permissions(".", fs::perms::all);
    const std::string previo = Lineas({Contacto(U"Ruiz"), Contacto(U"Abad")});
    // Writes the file out of order, so that the sort has something to rewrite; an unchanged file
    // would not test the owner at all.
    const auto preparar = [&] {
        EscribirBytes(kArchivoDatos, previo);
        QCOMPARE(::chown(kArchivoDatos, kDaemon, kUsers), 0);
        fs::permissions(kArchivoDatos, fs::perms(0660));
    };
    // Owner, group and mode are read with stat, because a replaced file takes those of whoever
    // created it unless the store sets them.
    const auto comprobar = [&](mode_t modo) {
        struct stat estado {};
        QCOMPARE(::stat(kArchivoDatos, &estado), 0);
        QCOMPARE(estado.st_uid, kDaemon);
        QCOMPARE(estado.st_gid, kUsers);
        QCOMPARE(estado.st_mode & 07777, modo);
    };

    // A member of the group may keep the group, but not give the file back to its owner: no
    // change rather than a file its owner can no longer read.
    preparar();
    // Runs as user 65534 with the file's group as a supplementary one, so the 0660 mode lets it
    // read and write but it is not the owner.
    const Hijo miembro{RLIM_INFINITY, true, true, {kUsers}};
    QCOMPARE(EnProcesoHijo([] { OrdenarArchivo(kArchivoDatos); }, miembro),
             CodigoDe(TipoError::PropietarioNoConservado));
    QCOMPARE(LeerBytes(kArchivoDatos), previo);
    comprobar(0660);
    QCOMPARE(Sobrantes({kArchivoDatos}), QStringList());

    // Root keeps both, and the scratch file gets the data file's mode, owner and group, not those
    // of a scratch file another user planted.
    EscribirBytes(kArchivoTemporal, "planted");
    QCOMPARE(::chown(kArchivoTemporal, 65534, 65534), 0);
    fs::permissions(kArchivoTemporal, fs::perms(0666));
    // Run in this process, as root, which may give files to other users.
    BorrarRegistro(0);
    comprobar(0660);
    struct stat temporal {};
    QCOMPARE(::stat(kArchivoTemporal, &temporal), 0);
    QCOMPARE(temporal.st_uid, kDaemon);
    QCOMPARE(temporal.st_gid, kUsers);
    QCOMPARE(temporal.st_mode & 07777, mode_t(0660));
}

void TestStore::sinCambiosNoSeReescribe() {
    const std::string ordenado = Lineas({Contacto(U"Abad"), Contacto(U"Ruiz")});
    EscribirBytes(kArchivoDatos, ordenado);
    // A second name for the same file: a replacement by rename would give personas.dat a new inode
    // and bring its link count down to 1.
    fs::create_hard_link(kArchivoDatos, "enlace-duro");
    struct stat antes {};
    QCOMPARE(::stat(kArchivoDatos, &antes), 0);

    OrdenarArchivo(kArchivoDatos);
    struct stat despues {};
    QCOMPARE(::stat(kArchivoDatos, &despues), 0);
    // The same inode, both names and an unchanged time show that the file was neither replaced nor
    // written in place.
    QCOMPARE(despues.st_ino, antes.st_ino);
    QCOMPARE(despues.st_nlink, nlink_t(2));
    QCOMPARE(despues.st_mtim.tv_nsec, antes.st_mtim.tv_nsec);

    // So a list load works in a directory that cannot be written.
    fs::permissions(".", fs::perms(0555));
    const int resultado = EnProcesoHijo([] { OrdenarArchivo(kArchivoDatos); }, RLIM_INFINITY, true);
    // Restored before the comparison, so that a failure does not leave a directory that later
    // steps and cleanup() cannot write to.
    fs::permissions(".", fs::perms(0755));
    QCOMPARE(resultado, 0);

    // A file in order but not in the written form is rewritten in it.
    std::string soloLf = ordenado;
    soloLf.erase(std::remove(soloLf.begin(), soloLf.end(), '\r'), soloLf.end());
    std::string corto = ordenado;
    // Byte 0 is the quote and bytes 1 to 4 are the name, so byte 5 is the first space of the
    // padding.
    corto.erase(5, 1);  // "Abad" one space short
    std::string largo = ordenado;
    // The value becomes AAbad with 21 spaces, 26 characters in all. Reading cuts the last space,
    // which is why this variant alone ends with another surname.
    largo.insert(1, "A");  // one character more than the field, cut when read
    // The last variant is the two lines, 242 bytes, without the final CR LF.
    for (const std::string& variante : {soloLf, corto, largo, ordenado.substr(0, 240)}) {
        EscribirBytes(kArchivoDatos, variante);
        OrdenarArchivo(kArchivoDatos);
        QCOMPARE(LeerBytes(kArchivoDatos),
                 variante == largo ? Lineas({Contacto(U"AAbad"), Contacto(U"Ruiz")}) : ordenado);
    }
}

void TestStore::directorioNoEscribible() {
    // A process that is root only by its effective user cannot set up this case reliably, so it is
    // skipped.
    if (::geteuid() == 0 && ::getuid() != 0) {
        QSKIP("needs a real or no root");
    }
    fs::create_directory("solo-lectura");
    const std::string previo = Lineas({Contacto(U"Ruiz"), Contacto(U"Abad")});
    EscribirBytes("solo-lectura/personas.dat", previo);
    fs::permissions("solo-lectura/personas.dat", fs::perms(0666));
    fs::permissions("solo-lectura", fs::perms(0555));
    // A QTemporaryDir is private to its owner. The unprivileged child needs to pass through it to
    // reach the directory under test.
    fs::permissions(".", fs::perms(0755));
    // The culprit is the directory, not the file, which may be written.
    const std::string archivo = "solo-lectura/personas.dat";
    const int codigo = EnProcesoHijo(
        [&] {
            try {
                AgregarRegistro(archivo, Contacto(U"Zurita"));
            } catch (const ErrorAlmacen& error) {
                // The check is made inside the child, since only an exit status reaches the
                // parent. 99 is not the expected code, so a wrong path or cause fails the
                // comparison below.
                if (error.Archivo() != fs::absolute("solo-lectura").string() ||
                    error.Causa().value() != EACCES) {
                    ::_exit(99);
                }
                throw;
            }
        },
        RLIM_INFINITY, true);
    // Made writable again before the checks, so that cleanup() can remove it even when one of them
    // fails.
    fs::permissions("solo-lectura", fs::perms(0755));
    QCOMPARE(codigo, CodigoDe(TipoError::DirectorioNoEscribible));
    QCOMPARE(LeerBytes(archivo), previo);
}

void TestStore::ocultosAbandonados_data() {
    QTest::addColumn<QString>("operacion");
    QTest::addColumn<QString>("oculto");
    QTest::addColumn<int>("horas");  // how long ago it was last changed
    QTest::addColumn<bool>("borrado");
    // What a SIGKILL left while the file, or a deletion's scratch file, was being written.
    QTest::newRow("agregar, viejo") << "agregar"
                                    << ".personas.dat.Ab3xY9" << 2 << true;
    QTest::newRow("agregar, reciente") << "agregar"
                                       << ".personas.dat.Ab3xY9" << 0 << false;
    QTest::newRow("ordenar, viejo") << "ordenar"
                                    << ".personas.dat.Ab3xY9" << 2 << true;
    QTest::newRow("borrar, viejo") << "borrar"
                                   << ".personas.dat.Ab3xY9" << 2 << true;
    QTest::newRow("borrar, el de temp.tmp") << "borrar"
                                            << ".temp.tmp.Ab3xY9" << 2 << true;
    QTest::newRow("otro nombre") << "agregar"
                                 << ".personas.datos.Ab3xY9" << 2 << false;
}

// The next change of the file tidies what a kill left beside it, whether or not a sync ever runs.
void TestStore::ocultosAbandonados() {
    QFETCH(QString, operacion);
    QFETCH(QString, oculto);
    QFETCH(int, horas);
    QFETCH(bool, borrado);
    EscribirBytes(kArchivoDatos, Lineas({Contacto(U"Ruiz"), Contacto(U"Abad")}));
    const fs::path ruta = oculto.toStdString();
    EscribirBytes(ruta, Lineas({Contacto(U"Gil")}));
    fs::last_write_time(ruta, fs::file_time_type::clock::now() - std::chrono::hours(horas) -
                                  std::chrono::minutes(1));
    if (operacion == "agregar") {
        AgregarRegistro(kArchivoDatos, Contacto(U"Zurita"));
    } else if (operacion == "ordenar") {
        OrdenarArchivo(kArchivoDatos);
    } else {
        BorrarRegistro(0);
    }
    QCOMPARE(fs::exists(ruta), !borrado);
}

void TestStore::umaskIntacta() {
    // The umask is the process's, shared by its threads: the store never changes it, not even
    // for a moment, and new files get the kernel's 0666 & ~umask.
    const mode_t anterior = ::umask(027);
    std::atomic<bool> fin = false;
    std::atomic<int> cambios = 0;
    // Reads the mask from /proc while the main thread works, because umask() can only tell the
    // value by setting another. A change that lasts a moment can slip between two readings, hence
    // the many rounds.
    std::thread vigia([&] {
        while (!fin) {
            std::ifstream estado("/proc/self/status");
            std::string linea;
            while (std::getline(estado, linea)) {
                if (linea.rfind("Umask:", 0) == 0 && linea.find("0027") == std::string::npos) {
                    ++cambios;
                }
            }
        }
    });
    for (int i = 0; i < 100; ++i) {
        // Both files are removed each time, so that the store has to create them again; that is
        // when it could be tempted to touch the mask.
        fs::remove(kArchivoDatos);
        fs::remove(kArchivoTemporal);
        AgregarRegistro(kArchivoDatos, Contacto(U"Ruiz"));
        // Record 5 does not exist, so the contact stays and the scratch file is still written.
        BorrarRegistro(5);
    }
    // Ends the watcher's loop; join would otherwise wait for ever.
    fin = true;
    vigia.join();
    ::umask(anterior);
    QCOMPARE(cambios.load(), 0);
    // 0666 without the bits of 027 is 0640.
    QCOMPARE(fs::status(kArchivoDatos).permissions(), fs::perms(0640));
}

void TestStore::agregarYOrdenar() {
    // Makes a callback that ignores the existing records and returns a fixed list of new ones.
    const auto agregar = [](std::vector<Persona> nuevos) {
        return [nuevos](const std::vector<Persona>&) { return nuevos; };
    };
    // A missing file is created, in the order the sort gives.
    QCOMPARE(AgregarYOrdenar(kArchivoDatos, agregar({Contacto(U"Ruiz"), Contacto(U"Abad")})),
             std::size_t(2));
    QCOMPARE(LeerBytes(kArchivoDatos), Lineas({Contacto(U"Abad"), Contacto(U"Ruiz")}));

    // The result is what appending and then sorting gives, ties included.
    const std::vector<Persona> antes = {Contacto(U"Ruiz", U"Ana"), Contacto(U"Abad")};
    EscribirBytes(kArchivoDatos, Lineas(antes));
    std::vector<Persona> vistos;
    // The callback is given the records already in the file, in file order, and returns what to
    // add; an import can use this to leave out the ones already there.
    AgregarYOrdenar(kArchivoDatos, [&](const std::vector<Persona>& existentes) {
        vistos = existentes;
        return std::vector{Contacto(U"Ruiz", U"Luis")};
    });
    QVERIFY(vistos == antes);
    const std::string resultado = LeerBytes(kArchivoDatos);
    // Builds the expected file with the plain operations: the old records, the new one at the end,
    // then a sort. The tie between the two Ruiz records makes the order of appending matter.
    EscribirBytes(kArchivoDatos, Lineas(antes) + CodificarLinea(Contacto(U"Ruiz", U"Luis")));
    OrdenarArchivo(kArchivoDatos);
    QCOMPARE(resultado, LeerBytes(kArchivoDatos));

    // Nothing to add, or too many: nothing changes.
    const std::string previo = Lineas(Numerados(kCapacidad - 1));
    EscribirBytes(kArchivoDatos, previo);
    // An empty list returns 0. The file is in descending order and must stay so: with nothing to
    // add it is not even sorted.
    QCOMPARE(AgregarYOrdenar(kArchivoDatos, agregar({})), std::size_t(0));
    auto error = Captura([&] {
        // One place is free and two records are offered; neither goes in.
        AgregarYOrdenar(kArchivoDatos, agregar({Contacto(U"A"), Contacto(U"B")}));
    });
    QCOMPARE(error.Tipo(), TipoError::SinCapacidad);
    QCOMPARE(LeerBytes(kArchivoDatos), previo);
    QCOMPARE(Sobrantes({kArchivoDatos}), QStringList());
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
