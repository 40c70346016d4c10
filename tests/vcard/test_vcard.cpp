// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QStringList>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <streambuf>

#include "store/cp1252.h"
#include "store/error_almacen.h"
#include "store/formato_linea.h"
#include "tests/comun/falla_tras.h"
#include "tests/comun/nombre_defecto.h"
#include "tests/comun/registros.h"
#include "tests/fuzz/oracle.h"
#include "textos/importacion.h"
#include "vcard/escritor.h"
#include "vcard/lector.h"
#include "vcard/mapeo.h"
#include "vcard/plan_importacion.h"
#include "vcard/prodid.h"
#include "vcard/sha1.h"
#include "vcard/uid.h"
#include "vcard/utf8.h"

namespace fs = std::filesystem;
using namespace tulmira;

// addColumn and QFETCH carry values as Qt metatypes, so each type used as a column must be
// declared. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::u32string)
Q_DECLARE_METATYPE(tulmira::VersionVcard)
Q_DECLARE_METATYPE(tulmira::Momento)

namespace {

// The size is passed so that nulls inside the text survive; the round trip stores them in records.
// Comparing as QByteArray also makes a failure show the bytes instead of a decoded text.
QByteArray Bytes(const std::string& texto) {
    return {texto.data(), qsizetype(texto.size())};
}

std::string Cadena(const QByteArray& bytes) {
    return {bytes.constData(), std::size_t(bytes.size())};
}

// Reads in binary mode, since the line ends (CR LF, LF alone) and the byte order marks are part of
// what the fixtures test and must not be translated.
QByteArray Fixture(const QString& nombre) {
    const fs::path archivo = fs::path(TULMIRA_TEST_DATA) / "vcard" / nombre.toStdString();
    std::ifstream entrada(archivo, std::ios::binary);
    // Throws instead of returning nothing: an empty input yields no cards, so a missing fixture
    // would look like a reader that finds none.
    if (!entrada) {
        throw std::runtime_error("missing fixture " + archivo.string());
    }
    return Bytes({std::istreambuf_iterator<char>(entrada), {}});
}

// Runs the whole path from bytes to records: the reader hands out one card at a time until it
// returns an empty result, and each goes through Mapear. Refused cards stay in the vector with
// their reason, so its size is the number of cards found. The origin given to Mapear is separate
// from the name the reader gets.
std::vector<TarjetaImportada> Importar(const std::string& bytes, const std::string& origen = {}) {
    std::istringstream entrada(bytes);
    LectorVcard lector(entrada, "prueba.vcf");
    std::vector<TarjetaImportada> tarjetas;
    while (auto tarjeta = lector.Siguiente()) {
        tarjetas.push_back(Mapear(*tarjeta, origen));
    }
    return tarjetas;
}

// The same as the import reads them: into one card and one mapping's room, keeping only what it
// maps.
std::vector<TarjetaImportada> ImportarComoLaImportacion(const std::string& bytes) {
    std::istringstream entrada(bytes);
    LectorVcard lector(entrada, "prueba.vcf", LectorVcard::Conservar::Campos);
    TarjetaLeida leida;
    EspacioMapeo espacio;
    std::vector<TarjetaImportada> tarjetas;
    while (lector.Siguiente(leida)) {
        tarjetas.push_back(Mapear(leida, {}, espacio));
    }
    return tarjetas;
}

// Every field of a card the reader gives, in one line.
QString Volcado(const TarjetaLeida& t) {
    const auto texto = [](const std::u32string& valor) {
        return '[' + QString::fromUcs4(valor.data(), qsizetype(valor.size())) + ']';
    };
    const auto opcional = [&](const std::optional<std::u32string>& valor) {
        return valor ? texto(*valor) : QStringLiteral("-");
    };
    const auto valores = [&](const std::vector<std::u32string>& lista) {
        QString unidos = "{";
        for (const std::u32string& valor : lista) {
            unidos += texto(valor);
        }
        return unidos + '}';
    };
    const auto tramo = [](TramoLineas lineas) {
        return QStringLiteral("%1-%2").arg(lineas.inicio).arg(lineas.fin);
    };
    const LineasTarjeta& l = t.lineas;
    return QStringList{QString::number(t.numero),
                       NombreDefecto(t.defecto),
                       QString::number(t.lineaDefecto),
                       QString::fromStdString(t.juegoDeCaracteres),
                       texto(t.prodid),
                       QString::number(t.tieneN),
                       valores(t.apellidos),
                       valores(t.nombres),
                       valores(t.adicionales),
                       opcional(t.fn),
                       opcional(t.organizacion),
                       valores(t.calle),
                       opcional(t.telefono),
                       opcional(t.email),
                       opcional(t.uid),
                       texto(t.textoN),
                       texto(t.textoAdr),
                       QString::number(t.version21),
                       tramo(l.tarjeta),
                       QString::number(l.lineaEnd),
                       tramo(l.n),
                       tramo(l.fn),
                       tramo(l.adr),
                       tramo(l.tel),
                       tramo(l.email)}
        .join(' ');
}

// One card in a line: its five fields trimmed and joined by '|', then what was reported; or why
// it was refused.
QString Resumen(const TarjetaImportada& tarjeta) {
    // This has to come first: a refused card need not hold a record, and the code further down
    // dereferences persona without asking.
    if (tarjeta.rechazo) {
        const Rechazo& r = *tarjeta.rechazo;
        switch (r.motivo) {
            case MotivoRechazo::Caracter:
                // The code point is padded to four hex digits, so 0x80 shows as U+0080 and 0x1F600
                // as U+1F600. toUpper is there for the hex digits but changes the whole text, so
                // the two replacements put the words back in lower case.
                return QStringLiteral("rechazada(U+%1 en %2)")
                    .arg(uint(r.caracter), 4, 16, QChar('0'))
                    .arg(r.campo)
                    .toUpper()
                    .replace("RECHAZADA(", "rechazada(")
                    .replace(" EN ", " en ");
            case MotivoRechazo::JuegoDeCaracteres:
                return QStringLiteral("rechazada(%1@%2)")
                    .arg(QString::fromStdString(r.juegoDeCaracteres))
                    .arg(r.linea);
            // The line counts from the start of the input, not of the card. For SinFin it is the
            // line of the card's BEGIN.
            case MotivoRechazo::MalFormada:
                return QStringLiteral("rechazada(%1@%2)")
                    .arg(NombreDefecto(r.defecto))
                    .arg(r.linea);
        }
    }
    QStringList campos;
    // Goes by field index, the same number that rejections and notices carry: 0 surname, 1 first
    // name, 2 address, 3 phone, 4 e-mail. Recortar takes the padding spaces off but leaves a tab,
    // as one row of the mapping test shows.
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
        campos << QString::fromStdString(Utf8(Recortar(TextoCampo(*tarjeta.persona, i))));
    }
    QString resumen = campos.join('|');
    for (const Aviso& aviso : tarjeta.avisos) {
        // The last branch takes whatever is left. A new kind of notice would print as "sindatos"
        // until it gets its own branch here.
        const char* tipo = aviso.tipo == TipoAviso::Recortado          ? "recortado"
                           : aviso.tipo == TipoAviso::ComillasQuitadas ? "comillas"
                           : aviso.tipo == TipoAviso::SaltosDeLinea    ? "saltos"
                           : aviso.tipo == TipoAviso::Plegado          ? "plegado"
                                                                       : "sindatos";
        resumen += QStringLiteral(" +%1(%2)").arg(tipo).arg(aviso.campo);
    }
    return resumen;
}

// As a QStringList, QCOMPARE names the first position where the two lists differ, which here is
// the card.
QStringList Resumenes(const std::vector<TarjetaImportada>& tarjetas) {
    QStringList resumenes;
    for (const auto& tarjeta : tarjetas) {
        resumenes << Resumen(tarjeta);
    }
    return resumenes;
}

// A card around some lines, CR LF.
QByteArray Tarjeta(const QByteArray& version, const QByteArray& lineas) {
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + lineas + "END:VCARD\r\n";
}

// Produces `cabecera`, then `n` bytes of `relleno`, then `cola`, without ever holding the
// middle part: a stand-in for a file far larger than anything the reader may keep.
class Generador : public std::streambuf {
public:
    Generador(std::string cabecera, char relleno, std::size_t n, std::string cola)
        : m_cabecera(std::move(cabecera)), m_relleno(relleno), m_n(n), m_cola(std::move(cola)) {}

protected:
    // Called by the stream when it has used up the current piece. Phase 0 serves the header, phase
    // 1 the filler block by block and then the tail, phase 2 reports the end. Since no piece is
    // requested before the last one is consumed, one block can be reused for the whole filler.
    int_type underflow() override {
        if (m_fase == 0) {
            m_fase = 1;
            return Poner(m_cabecera.data(), m_cabecera.size());
        }
        if (m_fase == 1 && m_n > 0) {
            // The last block may be short: for 65537 filler bytes the first piece has 65536 and
            // the second has 1. For 64 MiB the block is served 1024 times.
            const std::size_t trozo = std::min(m_n, m_bloque.size());
            m_bloque.fill(m_relleno);
            m_n -= trozo;
            return Poner(m_bloque.data(), trozo);
        }
        // Reached once the filler has run out. The phase moves on before Poner is called, because
        // with an empty tail Poner comes straight back to underflow and would otherwise loop here.
        if (m_fase == 1) {
            m_fase = 2;
            return Poner(m_cola.data(), m_cola.size());
        }
        return traits_type::eof();
    }

private:
    // Makes a piece the get area and returns its first byte without consuming it, as underflow
    // must. An empty piece has no first byte, so it goes on to the next phase instead; that ends
    // because each caller has already advanced the phase or the count.
    int_type Poner(char* datos, std::size_t n) {
        if (n == 0) {
            return underflow();
        }
        setg(datos, datos, datos + n);
        // to_int_type keeps a byte of value 0xFF apart from the end-of-file mark, which a plain
        // conversion from a signed char would not.
        return traits_type::to_int_type(*datos);
    }

    // The get area points into these members, so the header, the tail and the block have to live
    // as long as the buffer and must not be modified while a piece of them is being read.
    std::string m_cabecera;
    char m_relleno;
    // Filler bytes still to be served; it reaches 0 before the tail goes out.
    std::size_t m_n;
    std::string m_cola;
    std::array<char, 65536> m_bloque{};
    int m_fase = 0;
};

// For literals known to be UTF-8. value() throws on anything else, so a wrong literal stops the
// test instead of turning into an empty text.
std::u32string Utf32(const std::string& texto) {
    return DecodificarUtf8(texto).value();
}

// Has the version digit 5 and the variant digit 8 of a real one. Being fixed, it lets the expected
// cards be written out in full without working out a hash.
const std::string kUidFijo = "00000000-0000-5000-8000-000000000000";

}  // namespace

class TestVcard : public QObject {
    Q_OBJECT

private slots:
    void sha1_data();
    void sha1();
    void uuid();
    void uidDeRegistros();

    void escritor_data();
    void escritor();
    void plegado();
    void exportarArchivo();
    void exportarFallos();
    void prodid_data();
    void prodid();
    void archivoDeTulmira_data();
    void archivoDeTulmira();

    void lectura_data();
    void lectura();
    void formas_data();
    void formas();
    void tarjetaReutilizada_data();
    void tarjetaReutilizada();
    void limites();

    void mapeo_data();
    void mapeo();
    void directa_data();
    void directa();
    void nombreVisible_data();
    void nombreVisible();

    void plan();
    void comparadoComoSeMuestra_data();
    void comparadoComoSeMuestra();
    void capacidad_data();
    void capacidad();
    void textosTarjeta_data();
    void textosTarjeta();
    void textosDeOrigen();
    void textoResumen_data();
    void textoResumen();

    void idaYVuelta_data();
    void idaYVuelta();
    void oraculo_data();
    void oraculo();
};

void TestVcard::sha1_data() {
    QTest::addColumn<QByteArray>("mensaje");
    QTest::addColumn<QByteArray>("resumen");
    // FIPS 180 examples, then lengths around the one-block and two-block padding boundaries.
    QTest::newRow("empty") << QByteArray()
                           << QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    QTest::newRow("abc") << QByteArray("abc")
                         << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d");
    QTest::newRow("448 bits") << QByteArray(
                                     "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                              << QByteArray("84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    QTest::newRow("896 bits") << QByteArray(
                                     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijkl"
                                     "mnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu")
                              << QByteArray("a49b2446a02c645bf419f995b67091253a04a259");
    // Padding adds one marker byte and an eight-byte length: 55 + 1 + 8 = 64 fills a single block
    // exactly, while 56 bytes already need a second one.
    QTest::newRow("55 bytes") << QByteArray(55, 'a')
                              << QByteArray("c1c8bbdc22796e28c0e15163d20899b65621d65a");
    QTest::newRow("56 bytes") << QByteArray(56, 'a')
                              << QByteArray("c2db330f6083854c99d4b5bfb6e8f29f201be699");
    QTest::newRow("63 bytes") << QByteArray(63, 'a')
                              << QByteArray("03f09f5b158a7a8cdad920bddc29b81c18a551f5");
    // With a full block of message, all of the padding falls in a block of its own.
    QTest::newRow("64 bytes") << QByteArray(64, 'a')
                              << QByteArray("0098ba824b5c16427bd7a1122a5a442a25ec644d");
    QTest::newRow("65 bytes") << QByteArray(65, 'a')
                              << QByteArray("11655326c708d70319be2610e8a57d9a5b959d3b");
    // The same edge one block later: 119 + 9 = 128 is exactly two blocks, and 120 bytes spill into
    // a third.
    QTest::newRow("119 bytes") << QByteArray(119, 'a')
                               << QByteArray("ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56");
    QTest::newRow("120 bytes") << QByteArray(120, 'a')
                               << QByteArray("f34c1488385346a55709ba056ddd08280dd4c6d6");
    // 1,000,000 bytes are 15,625 whole blocks and then one of padding, so an error in carrying the
    // state from block to block would show.
    QTest::newRow("a million a") << QByteArray(1000000, 'a')
                                 << QByteArray("34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

void TestVcard::sha1() {
    QFETCH(QByteArray, mensaje);
    QFETCH(QByteArray, resumen);
    const ResumenSha1 calculado = Sha1(Cadena(mensaje));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(calculado.data()), 20).toHex(), resumen);

    // Where the processor's own SHA instructions do the work, the portable code must agree.
    const std::size_t bloques = std::size_t(mensaje.size()) / 64;
    const auto* bytes = reinterpret_cast<const unsigned char*>(mensaje.constData());
    EstadoSha1 elegido = kInicioSha1;
    EstadoSha1 portable = kInicioSha1;
    BloquesSha1(elegido, bytes, bloques);
    BloquesSha1Portables(portable, bytes, bloques);
    QVERIFY(elegido == portable);
}

void TestVcard::uuid() {
    // RFC 4122's DNS namespace; Python's uuid.uuid5(NAMESPACE_DNS, "python.org") agrees.
    const Uuid dns = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                      0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
    QCOMPARE(UuidV5(dns, "python.org"), std::string("886313e1-3b8a-5372-9b90-0c9aee199e5d"));

    // Pinned (Python's uuid module agrees): a change here would give every contact a new UID
    // on its next export.
    const Persona ana = Registro(U"Ruiz", U"Ana", U"", U"612 345 678");
    // The 0 says that no equal record came before this one. The phone is part of the record, so
    // the pinned value covers more than the name.
    QCOMPARE(UidRegistro(ana, 0), std::string("d3034403-d918-54f6-83c0-702f367c2b0b"));
}

void TestVcard::uidDeRegistros() {
    const Persona ana = Registro(U"Ruiz", U"Ana");
    const Persona luis = Registro(U"Abad", U"Luis");
    GeneradorUid uids;
    const std::vector<std::string> dados = {uids.Siguiente(ana), uids.Siguiente(luis),
                                            uids.Siguiente(ana), uids.Siguiente(ana)};
    QCOMPARE(dados[0], UidRegistro(ana, 0));
    QCOMPARE(dados[1], UidRegistro(luis, 0));
    QCOMPARE(dados[2], UidRegistro(ana, 1));
    QCOMPARE(dados[3], UidRegistro(ana, 2));
    QCOMPARE(std::set<std::string>(dados.begin(), dados.end()).size(), dados.size());
    for (const std::string& uid : dados) {
        QCOMPARE(uid.size(), std::size_t(36));
        QVERIFY(uid.find_first_not_of("0123456789abcdef-") == std::string::npos);
        QCOMPARE(uid[14], '5');
        QVERIFY(std::string("89ab").find(uid[19]) != std::string::npos);
    }
    // A record the line format cannot carry has no line, so no UID.
    QVERIFY_THROWS_EXCEPTION(ErrorAlmacen, uids.Siguiente(Registro(U"Ł")));

    // Counting only the lines a first reading found more than once gives the same UIDs, for
    // repeats next to each other, far apart and never.
    std::vector<std::string> lineas;
    for (int i = 0; i < 3000; ++i) {
        const int n = i % 7 == 0 ? 1 : i % 5 == 0 ? i / 50 : i;
        const std::string numero = std::to_string(n);
        lineas.push_back(CodificarLinea(Registro(std::u32string(numero.begin(), numero.end()))));
    }
    LineasRepetidas repetidas;
    for (const std::string& linea : lineas) {
        repetidas.Anotar(linea);
    }
    GeneradorUid todas;
    GeneradorUid soloRepetidas(&repetidas);
    for (const std::string& linea : lineas) {
        const std::string uid = todas.Siguiente(DecodificarLinea(linea));
        QCOMPARE(std::string(soloRepetidas.SiguienteDeLinea(linea)), uid);
    }
    QVERIFY(repetidas.PuedeRepetirse(lineas[0]));
    QVERIFY(!repetidas.PuedeRepetirse(CodificarLinea(Registro(U"Nunca"))));
}

// The expected cards are spelled out byte by byte, so the rows fix the order of the properties,
// the CR LF ends and which properties are left out when a field is empty.
void TestVcard::escritor_data() {
    QTest::addColumn<std::u32string>("apellido");
    QTest::addColumn<std::u32string>("nombre");
    QTest::addColumn<std::u32string>("direccion");
    QTest::addColumn<std::u32string>("telefono");
    QTest::addColumn<std::u32string>("email");
    QTest::addColumn<VersionVcard>("version");
    QTest::addColumn<QByteArray>("tarjeta");

    // The column type is std::u32string and streaming does not convert a U"" literal to it, hence
    // this named empty value and the explicit constructions below.
    const std::u32string vacio;
    // N gives the surname first and FN the first name first. The address goes in the third
    // component of ADR, the street, with the other six left empty.
    QTest::newRow("3.0, every field")
        << std::u32string(U"Ruiz") << std::u32string(U"Ana") << std::u32string(U"Calle Mayor 3")
        << std::u32string(U"612 345 678") << std::u32string(U"ana@ejemplo.es") << VersionVcard::V30
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Tulmira//Tulmira 1.2.3//ES\r\n"
               "UID:00000000-0000-5000-8000-000000000000\r\nN:Ruiz;Ana;;;\r\nFN:Ana Ruiz\r\n"
               "ADR:;;Calle Mayor 3;;;;\r\nTEL:612 345 678\r\nEMAIL:ana@ejemplo.es\r\n"
               "END:VCARD\r\n");
    // Same data as the row above. Besides VERSION, only the UID changes: in 4.0 it is written as a
    // URI, with urn:uuid: before the same digits.
    QTest::newRow("4.0, every field")
        << std::u32string(U"Ruiz") << std::u32string(U"Ana") << std::u32string(U"Calle Mayor 3")
        << std::u32string(U"612 345 678") << std::u32string(U"ana@ejemplo.es") << VersionVcard::V40
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:4.0\r\nPRODID:-//Tulmira//Tulmira 1.2.3//ES\r\n"
               "UID:urn:uuid:00000000-0000-5000-8000-000000000000\r\nN:Ruiz;Ana;;;\r\n"
               "FN:Ana Ruiz\r\nADR:;;Calle Mayor 3;;;;\r\nTEL:612 345 678\r\n"
               "EMAIL:ana@ejemplo.es\r\nEND:VCARD\r\n");
    // N and FN are written even with nothing in them, while ADR, TEL and EMAIL disappear when
    // their field is empty. That is how an empty record still makes a whole card.
    QTest::newRow("3.0, empty record: N and FN still there")
        << vacio << vacio << vacio << vacio << vacio << VersionVcard::V30
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Tulmira//Tulmira 1.2.3//ES\r\n"
               "UID:00000000-0000-5000-8000-000000000000\r\nN:;;;;\r\nFN:\r\nEND:VCARD\r\n");
    QTest::newRow("4.0, empty record")
        << vacio << vacio << vacio << vacio << vacio << VersionVcard::V40
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:4.0\r\nPRODID:-//Tulmira//Tulmira 1.2.3//ES\r\n"
               "UID:urn:uuid:00000000-0000-5000-8000-000000000000\r\nN:;;;;\r\nFN:\r\n"
               "END:VCARD\r\n");
    QTest::newRow("first name only: no space in FN")
        << vacio << std::u32string(U"Ana") << vacio << vacio << vacio << VersionVcard::V30
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Tulmira//Tulmira 1.2.3//ES\r\n"
               "UID:00000000-0000-5000-8000-000000000000\r\nN:;Ana;;;\r\nFN:Ana\r\n"
               "END:VCARD\r\n");
    QTest::newRow("surname only, phone only")
        << std::u32string(U"Ruiz") << vacio << vacio << std::u32string(U"600") << vacio
        << VersionVcard::V30
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Tulmira//Tulmira 1.2.3//ES\r\n"
               "UID:00000000-0000-5000-8000-000000000000\r\nN:Ruiz;;;;\r\nFN:Ruiz\r\n"
               "TEL:600\r\nEND:VCARD\r\n");
    // Outer spaces go and then ',', ';' and '\' get a backslash, in FN, TEL and EMAIL as well as
    // in N and ADR. The expected literal is broken after \xAD because a hex escape in C++ takes
    // every hex digit that follows, and the next letter is an a.
    QTest::newRow("escapes; fields trimmed as shown")
        << std::u32string(U"  Ruiz, Gómez ") << std::u32string(U"Ana; María")
        << std::u32string(U" C/ A\\B 2º") << std::u32string(U"600,1") << std::u32string(U"a;b")
        << VersionVcard::V30
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Tulmira//Tulmira 1.2.3//ES\r\n"
               "UID:00000000-0000-5000-8000-000000000000\r\nN:Ruiz\\, G\xC3\xB3mez;"
               "Ana\\; Mar\xC3\xAD"
               "a;;;\r\nFN:Ana\\; Mar\xC3\xAD"
               "a Ruiz\\, G\xC3\xB3mez\r\n"
               "ADR:;;C/ A\\\\B 2\xC2\xBA;;;;\r\nTEL:600\\,1\r\nEMAIL:a\\;b\r\nEND:VCARD\r\n");
    // U+0081, U+008D, U+008F, U+0090 and U+009D stand for the five bytes that Windows-1252 leaves
    // undefined; each goes out as two UTF-8 octets. The tab at the start of the first name stays,
    // as trimming only takes spaces.
    QTest::newRow("controls and undefined bytes go out as their code points")
        << std::u32string(U"A\u0081\u008D\u008F\u0090\u009D") << std::u32string(U"\tB\x01")
        << std::u32string(U"\u20AC\u0178") << vacio << vacio << VersionVcard::V30
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Tulmira//Tulmira 1.2.3//ES\r\n"
               "UID:00000000-0000-5000-8000-000000000000\r\n"
               "N:A\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D;\tB\x01;;;\r\n"
               "FN:\tB\x01 A\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\r\n"
               "ADR:;;\xE2\x82\xAC\xC5\xB8;;;;\r\nEND:VCARD\r\n");
    // 2 + 24 * 3 = 74 octets, so the 25th euro sign cannot fit on the first line.
    QTest::newRow("folded at 75 octets, never inside a character")
        << std::u32string(25, U'€') << std::u32string(20, U'ñ') << vacio << vacio << vacio
        << VersionVcard::V30
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Tulmira//Tulmira 1.2.3//ES\r\n"
               "UID:00000000-0000-5000-8000-000000000000\r\nN:")
               .append(QByteArray("\xE2\x82\xAC").repeated(24))
               .append("\r\n \xE2\x82\xAC;")
               .append(QByteArray("\xC3\xB1").repeated(20))
               .append(";;;\r\nFN:")
               .append(QByteArray("\xC3\xB1").repeated(20))
               .append(" ")
               .append(QByteArray("\xE2\x82\xAC").repeated(10))
               .append("\r\n ")
               .append(QByteArray("\xE2\x82\xAC").repeated(15))
               .append("\r\nEND:VCARD\r\n");
}

// Builds one card directly with the fixed UID, without the exporter, so only the layout of the
// card is under test.
void TestVcard::escritor() {
    QFETCH(std::u32string, apellido);
    QFETCH(std::u32string, nombre);
    QFETCH(std::u32string, direccion);
    QFETCH(std::u32string, telefono);
    QFETCH(std::u32string, email);
    QFETCH(VersionVcard, version);
    QFETCH(QByteArray, tarjeta);
    OpcionesVcard opciones;
    opciones.version = version;
    // A fixed program version keeps PRODID the same in the expected cards when the real version
    // changes.
    opciones.versionPrograma = "1.2.3";
    const Persona p = Registro(apellido, nombre, direccion, telefono, email);
    // In the row about folding, FN takes 3 octets for its name, 40 for twenty ñ, 1 for the space
    // and 30 for ten euro signs: 74 in all. The next euro sign would make 77, so the fold goes
    // before it and the other fifteen start the next line.
    QCOMPARE(Bytes(TarjetaVcard(p, kUidFijo, opciones)), tarjeta);
}

// Writes cards with long values, undoes the folding by hand and looks for the original lines. It
// does not depend on the reader, so an error shared by the writer and the reader cannot hide.
void TestVcard::plegado() {
    // Every alignment of one-, two- and three-octet characters against the fold points.
    for (std::size_t desplazamiento = 0; desplazamiento < 3; ++desplazamiento) {
        // Zero, one or two leading one-octet letters shift all that follows, so a fold point that
        // falls between characters in one pass falls inside one in another.
        std::u32string apellido(desplazamiento, U'a');
        while (apellido.size() < 25) {
            // Alternates by position: ñ at even indexes and € at odd ones, two and three octets,
            // until the surname has its full 25 characters.
            apellido += apellido.size() % 2 ? U'€' : U'ñ';
        }
        OpcionesVcard opciones;
        // A hundred letters make PRODID longer than one line can be, so that line has to fold too,
        // although it is all ASCII and not a field of the record.
        opciones.versionPrograma = std::string(100, 'v');
        const Persona p = Registro(apellido, apellido.substr(0, 20), apellido.substr(5, 20));
        const std::string tarjeta = TarjetaVcard(p, kUidFijo, opciones);

        std::string desplegada;
        std::size_t inicio = 0;
        // Goes through the physical lines. `inicio` stays at the start of a line, and a card that
        // did not end in CR LF would fail at the search instead of looping.
        while (inicio < tarjeta.size()) {
            const std::size_t fin = tarjeta.find("\r\n", inicio);
            QVERIFY(fin != std::string::npos);
            const std::string_view linea(tarjeta.data() + inicio, fin - inicio);
            // The limit of 75 counts the space that opens a continuation line but not the CR LF.
            // The view passed to the message is copied first, since it has no null at its end.
            QVERIFY2(linea.size() <= 75, std::string(linea).c_str());
            QVERIFY(linea.find_first_of("\r\n") == std::string_view::npos);
            // A leading space marks a continuation. Only that one is taken off, as any further
            // space belongs to the value.
            if (!linea.empty() && linea[0] == ' ') {
                // Octets of the form 10xxxxxx continue a UTF-8 character. One right after the
                // fold's space would mean that the fold had split a character.
                QVERIFY((static_cast<unsigned char>(linea[1]) & 0xC0) != 0x80);
                desplegada.append(linea.substr(1));
            } else {
                // Logical lines are joined with a bare LF, which the searches below use to anchor
                // a property at the start of its line.
                desplegada.append(desplegada.empty() ? "" : "\n").append(linea);
            }
            inicio = fin + 2;
        }
        // Unfolding only takes out folds, so the joined text must again be valid UTF-8.
        QVERIFY(DecodificarUtf8(desplegada).has_value());
        QVERIFY(desplegada.find("\nPRODID:-//Tulmira//Tulmira " + std::string(100, 'v') +
                                "//ES\n") != std::string::npos);
        QVERIFY(desplegada.find("\nN:" + Utf8(apellido) + ";") != std::string::npos);
    }
}

// Exports a file with a repeated record and compares it with cards built one at a time, so the
// exporter must number repeats just as UidRegistro does when given the count by hand.
void TestVcard::exportarArchivo() {
    const Persona ana = Registro(U"Ruiz", U"Ana");
    const Persona luis = Registro(U"Abad", U"Luis");
    // The record for Ana comes first and last. Its second card is expected with the ordinal 1, not
    // with its position in the file.
    std::istringstream registros(CodificarLinea(ana) + CodificarLinea(luis) + CodificarLinea(ana));
    std::ostringstream salida;
    QCOMPARE(ExportarVcard(registros, "personas.dat", salida, "-"), std::size_t(3));

    OpcionesVcard opciones;
    // Built with default options, which must match what ExportarVcard uses when it is given none.
    // The PRODID check below makes sure that this default carries the program's real version.
    const std::string esperado = TarjetaVcard(ana, UidRegistro(ana, 0), opciones) +
                                 TarjetaVcard(luis, UidRegistro(luis, 0), opciones) +
                                 TarjetaVcard(ana, UidRegistro(ana, 1), opciones);
    QCOMPARE(Bytes(salida.str()), Bytes(esperado));
    QVERIFY(salida.str().find("PRODID:-//Tulmira//Tulmira " + std::string(kVersionTulmira) +
                              "//ES\r\n") != std::string::npos);

    // Used on its own, the exporter returns the UID bare even in 4.0, where the card's text has it
    // behind urn:uuid:. Whoever uses both must not expect the same spelling.
    ExportadorVcard exportador({VersionVcard::V40, "2.0"});
    const TarjetaExportada tarjeta = exportador.Exportar(ana);
    QCOMPARE(tarjeta.uid, UidRegistro(ana, 0));
    QVERIFY(tarjeta.texto.find("\r\nUID:urn:uuid:" + tarjeta.uid + "\r\n") != std::string::npos);
}

// Two failures that must be told apart: the output cannot be written, and the input has a line
// that cannot be read. Each has to arrive as an ErrorAlmacen with details that lead the user to
// the right file or line.
void TestVcard::exportarFallos() {
    const std::string lineas =
        CodificarLinea(Registro(U"Ruiz")) + CodificarLinea(Registro(U"Abad"));
    std::istringstream registros(lineas);
    FallaTras buffer(200);
    std::ostream salida(&buffer);
    try {
        ExportarVcard(registros, "personas.dat", salida, "contactos.vcf");
        // QFAIL returns from the test. Without it, an export that raised nothing would skip the
        // catch block and pass.
        QFAIL("no error");
    } catch (const ErrorAlmacen& error) {
        QCOMPARE(error.Tipo(), TipoError::EntradaSalida);
        // The name has to be that of the output, although the input's name is passed in the same
        // call.
        QCOMPARE(error.Archivo(), std::string("contactos.vcf"));
    }

    // Two good records come first, so the bad line is the third, and the reported number has to
    // count them.
    std::istringstream mala(lineas + "\"Gomez\"\r\n");
    std::ostringstream destino;
    try {
        ExportarVcard(mala, "personas.dat", destino, "-");
        QFAIL("no error");
    } catch (const ErrorAlmacen& error) {
        QCOMPARE(error.Tipo(), TipoError::LineaMalFormada);
        QCOMPARE(error.Linea(), 3L);
    }
}

// Only the start of the text decides, compared with case: whatever follows "-//Tulmira//" is free,
// so cards from other versions count. One slash less, or one character before it, is no match.
void TestVcard::prodid_data() {
    QTest::addColumn<std::u32string>("prodid");
    QTest::addColumn<bool>("propio");
    QTest::newRow("this version") << Utf32(Prodid(kVersionTulmira)) << true;
    QTest::newRow("another version") << std::u32string(U"-//Tulmira//Tulmira 9.9//ES") << true;
    QTest::newRow("the prefix alone") << std::u32string(U"-//Tulmira//") << true;
    QTest::newRow("another program")
        << std::u32string(U"-//Apple Inc.//iPhone OS 17.0//EN") << false;
    QTest::newRow("other case") << std::u32string(U"-//TULMIRA//Tulmira 0.1.0//ES") << false;
    QTest::newRow("not at the start") << std::u32string(U"x-//Tulmira//") << false;
    QTest::newRow("cut short") << std::u32string(U"-//Tulmira/") << false;
    QTest::newRow("none") << std::u32string() << false;
}

void TestVcard::prodid() {
    QFETCH(std::u32string, prodid);
    QFETCH(bool, propio);
    QCOMPARE(EsProdidDeTulmira(prodid), propio);
}

void TestVcard::archivoDeTulmira_data() {
    QTest::addColumn<QByteArray>("contenido");
    QTest::addColumn<bool>("propio");
    ExportadorVcard exportador;
    // Taken from the real exporter instead of a literal, so recognition is checked against what is
    // written now.
    const QByteArray propia = Bytes(exportador.Exportar(Registro(U"Ruiz", U"Ana")).texto);
    QTest::newRow("a card Tulmira wrote") << propia << true;
    // replace edits the array in place, so it works on a copy; `propia` is needed unchanged by the
    // rows below.
    QTest::newRow("an older version's card")
        << QByteArray(propia).replace(Bytes(std::string(kVersionTulmira)), "0.0.1") << true;
    // Each card would qualify alone. The answer is about a file that holds exactly one.
    QTest::newRow("two cards") << propia + propia << false;
    QTest::newRow("another program's card")
        << Tarjeta("3.0", "PRODID:-//Otro//ES\r\nN:Ruiz;Ana;;;\r\nFN:Ana Ruiz\r\n") << false;
    QTest::newRow("no PRODID") << Tarjeta("3.0", "N:Ruiz;Ana;;;\r\nFN:Ana Ruiz\r\n") << false;
    // "END:VCARD" and its CR LF are 11 bytes. Taking off 12 also removes the LF of the line
    // before, so the card has neither its end nor a complete last line.
    QTest::newRow("cut short") << propia.left(propia.size() - 12) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestVcard::archivoDeTulmira() {
    QFETCH(QByteArray, contenido);
    QFETCH(bool, propio);
    std::istringstream entrada(Cadena(contenido));
    QCOMPARE(EsArchivoDeTulmira(entrada, "x.vcf"), propio);
}

// Each expected text is one card: the five fields, then its notices, or the reason it was refused.
// Refused cards keep their place in the list, which shows that reading goes on after them.
void TestVcard::lectura_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("tarjetas");
    QTest::newRow("2.1: QUOTED-PRINTABLE, soft breaks, CHARSET, bare parameters")
        << "v21-quoted-printable.vcf"
        << QStringList{"Pérez|José|Alcalá 10, 1º|612 345 678|jose@ejemplo.es",
                       "Ibáñez|María||655 010 203|maria@ejemplo.es", "Muñoz|Carmen|Plaza Mayor 3||",
                       "Gómez|Luis||600 000 111|"};
    QTest::newRow("3.0: folded lines, escapes, TYPE=pref")
        << "v30-folded.vcf"
        << QStringList{"de la Cruz|Juan Carlos|Paseo, 9|600 111 222|juan@ejemplo.es",
                       "Fernández|Lucía|||lucia@ejemplo.es", "O'Neil, Jr.|Ann;Marie|Calle A\\B||"};
    QTest::newRow("4.0: PREF, no N, first name only")
        << "v40-pref.vcf"
        << QStringList{"Ruiz|Ana|Calle Luna 5|611 222 333|ana@ejemplo.es",
                       "Empresa Ejemplo S.L.|||910 000 000|", "|Pepa|||",
                       "Solo Nombre Completo||||"};
    // The second phone shows 15 characters, the width of that field; what followed was cut, hence
    // the notice on field 3. The last card keeps nothing, yet it is imported as an empty record
    // with its own notice.
    QTest::newRow("4.0: tel: and mailto: URIs, an organisation, nothing kept")
        << "v40-uri.vcf"
        << QStringList{"Gil|Marta||+34-600-123-456|marta.gil@ejemplo.es",
                       "Ferretería Ruiz, S.L.|||+34-910-000-215| +recortado(3)",
                       "|||| +sindatos(0)"};
    QTest::newRow("groups, names in any case")
        << "groups.vcf"
        << QStringList{"Sanz|Elena|Calle Sol 2|+34 622 333 444|elena@ejemplo.es",
                       "Vidal|Marc||633 444 555|"};
    QTest::newRow("UTF-8 BOM") << "bom.vcf" << QStringList{"Navarro|Irene||644 555 666|"};
    QTest::newRow("UTF-16 LE with a BOM: characters outside the BMP, a CHARSET that does not apply")
        << "utf16le-bom.vcf"
        << QStringList{"Muñoz|José||600 111 222|jose@ejemplo.es", "Ibáñez|María|Calle Mayor 3||"};
    // U+1F600 takes two UTF-16 units. It is reported as a single code point, so the pair was
    // joined before the check, and only the card that has it is refused.
    QTest::newRow("UTF-16 BE with a BOM")
        << "utf16be-bom.vcf" << QStringList{"Ruiz|Ana||611 222 333|", "rechazada(U+1F600 en 4)"};
    QTest::newRow("LF-only lines")
        << "lf-only.vcf" << QStringList{"Romero|Hugo|Calle del Carmen 12||hugo@ejemplo.es"};
    QTest::newRow("binary values skipped")
        << "photo-base64.vcf"
        << QStringList{"Molina|Sara||655 000 111|", "Ortiz|Raúl|||raul@ejemplo.es",
                       "Castro|Nuria||677 888 999|"};
    QTest::newRow("nested AGENT cards ignored")
        << "agent.vcf"
        << QStringList{"Jefe|Pedro||913 000 111|", "Director|Luis||914 000 222|",
                       "Gerente|Alba|||alba@ejemplo.es"};
    QTest::newRow("unknown charset refuses the card only where it is read")
        << "bad-charset.vcf"
        << QStringList{"rechazada(SHIFT_JIS@3)", "Lebedev|Ivan|||",
                       "Prieto|Olga|||olga@ejemplo.es"};
    // Line numbers run on through the whole input, from 2 to 40, and do not start again at each
    // card. The good card between the bad ones shows that one failure leaves no state behind for
    // the next.
    QTest::newRow("malformed cards refused, the others read")
        << "malformed.vcf"
        << QStringList{"rechazada(SinFin@2)",
                       "rechazada(LineaSinDosPuntos@10)",
                       "rechazada(ParametroNoValido@17)",
                       "rechazada(NombreNoValido@21)",
                       "Cinco|Eva|||eva@ejemplo.es",
                       "rechazada(VersionDesconocida@31)",
                       "rechazada(Utf8NoValido@36)",
                       "rechazada(SinFin@40)"};
}

void TestVcard::lectura() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, tarjetas);
    const auto leidas = Importar(Cadena(Fixture(fixture)));
    QCOMPARE(Resumenes(leidas), tarjetas);
    for (std::size_t i = 0; i < leidas.size(); ++i) {
        QCOMPARE(leidas[i].numero, i + 1);
    }
    QCOMPARE(Resumenes(ImportarComoLaImportacion(Cadena(Fixture(fixture)))), tarjetas);
}

// Small inputs written inline, for forms that depend on exact bytes. Those that test what
// surrounds a card write BEGIN and END themselves instead of using the helper.
void TestVcard::formas_data() {
    QTest::addColumn<QByteArray>("entrada");
    QTest::addColumn<QStringList>("tarjetas");
    // A name that is valid and needs no changes, for rows about something else. Without it the
    // only field left would not tell whether the rest of the card was read.
    const QByteArray n = "N:Ruiz;Ana;;;\r\n";

    // The space after a CR marks a fold here too. It goes away with the line end, so the phone
    // reads 600100.
    QTest::newRow("CR-only lines")
        << QByteArray("BEGIN:VCARD\rVERSION:3.0\rN:Ruiz;Ana;;;\rTEL:600\r 100\rEND:VCARD\r")
        << QStringList{"Ruiz|Ana||600100|"};
    QTest::newRow("last line without line end")
        << QByteArray("BEGIN:VCARD\r\nN:Ruiz;Ana;;;\r\nEND:VCARD") << QStringList{"Ruiz|Ana|||"};
    QTest::newRow("no VERSION") << QByteArray("BEGIN:VCARD\r\n" + n + "END:VCARD\r\n")
                                << QStringList{"Ruiz|Ana|||"};
    QTest::newRow("blank lines and white space around BEGIN's value")
        << QByteArray("\r\n\r\nbegin:vcard \r\n\r\n" + n + "\r\nEND: VCARD\r\n\r\n")
        << QStringList{"Ruiz|Ana|||"};
    // Outside a card nothing is an error: an END without its BEGIN, a BEGIN of another kind and a
    // line with an empty name are passed over. The same empty name inside a card refuses it, as a
    // later row shows.
    QTest::newRow("only text, no card")
        << QByteArray("Hola\r\nEND:VCARD\r\nBEGIN:VCALENDAR\r\n: \r\n") << QStringList{};
    QTest::newRow("BOM before a second card, as cat leaves it")
        << Tarjeta("3.0", n) + "\xEF\xBB\xBF" + Tarjeta("3.0", "N:Abad;Luis;;;\r\n")
        << QStringList{"Ruiz|Ana|||", "Abad|Luis|||"};
    // The fold falls between C3 and B1, the two octets of ñ. Lines must be joined as bytes first
    // and decoded afterwards, or both halves would be invalid.
    QTest::newRow("4.0 fold inside a character")
        << Tarjeta("4.0", "N:Mu\xC3\r\n \xB1oz;Ana;;;\r\n") << QStringList{"Muñoz|Ana|||"};
    // In 2.1 unfolding removes only the line end, so one space is enough to keep the words apart.
    // In 3.0 it also removes the first space, so that card has to bring two to keep one.
    QTest::newRow("2.1 fold keeps its space, 3.0 drops it")
        << Tarjeta("2.1", "N:de la\r\n Cruz;Ana\r\n") + Tarjeta("3.0", "N:de la\r\n  Cruz;Ana\r\n")
        << QStringList{"de la Cruz|Ana|||", "de la Cruz|Ana|||"};
    // The '=' at the end of the line joins it to the next one with nothing between. In the first
    // name neither =ZZ nor the lone =4 is an escape, so both remain as text.
    QTest::newRow("QUOTED-PRINTABLE: lower-case hex, soft break, invalid escape kept")
        << Tarjeta("2.1", "N;ENCODING=QUOTED-PRINTABLE;CHARSET=utf-8:P=c3=a9=\r\nrez;A=ZZ=4\r\n")
        << QStringList{"Pérez|A=ZZ=4|||"};
    // CR LF counts as one break and gives one space, while two LF give two. The result is exactly
    // 20 characters, the width of the address, so no cut is reported.
    QTest::newRow("QUOTED-PRINTABLE line breaks become spaces")
        << Tarjeta("2.1", "ADR;QUOTED-PRINTABLE:;;Mayor 3=0D=0APiso 2=0A=0Aizq.;;;;\r\n")
        << QStringList{"||Mayor 3 Piso 2  izq.|| +saltos(2)"};
    // \n and \N become line breaks and those become spaces, reported once for the field. \t and \:
    // are no vCard escapes and keep their backslash, as does the one that ends the e-mail.
    QTest::newRow("escapes: \\n, \\N, unknown ones kept")
        << Tarjeta("3.0", "N:A\\nB\\NC;D\\tE\\:;;;\r\nEMAIL:x\\\\y\\,z\\;w\\\r\n")
        << QStringList{"A B C|D\\tE\\:|||x\\y,z;w\\ +saltos(0)"};
    // The value starts at the first ':' outside quotes. Splitting at the one inside the note would
    // give c" and the rest as the phone.
    QTest::newRow("quoted parameter values hold ':' and ';'")
        << Tarjeta("4.0", "TEL;X-NOTA=\"a;b:c\";PREF=1:600\r\n" + n)
        << QStringList{"Ruiz|Ana||600|"};
    QTest::newRow("several groups; parameters in any case and spacing")
        << Tarjeta("3.0", "a.b-1.TEL; type = HOME ;Type=Pref:600\r\nTEL;TYPE=work:700\r\n" + n)
        << QStringList{"Ruiz|Ana||600|"};
    // Preference counts only among values that have text: the blank phone marked pref loses to the
    // plain 700, and the same happens with the address and the e-mail.
    QTest::newRow("empty values and ADR without text passed over")
        << Tarjeta("3.0",
                   "TEL:\r\nTEL;TYPE=pref:  \r\nTEL:700\r\nADR;TYPE=pref:;;;;;;\r\n"
                   "ADR:;;Sol 1;;;;\r\nEMAIL;PREF=1:\r\nEMAIL:e@x\r\n" +
                       n)
        << QStringList{"Ruiz|Ana|Sol 1|700|e@x"};
    // PREF goes from 1 to 100, so 0 and abc give no rank, and their phones lose although they come
    // first. TYPE=pref ties with PREF=1 and is ahead of it in the card. Between 50 and 7 the lower
    // number wins.
    QTest::newRow("PREF=1 and TYPE=pref rank alike: the first wins; bad PREF ignored")
        << Tarjeta("4.0",
                   "TEL;PREF=0:100\r\nTEL;PREF=abc:200\r\nTEL;TYPE=pref:300\r\n"
                   "TEL;PREF=1:400\r\nEMAIL;PREF=50:a@x\r\nEMAIL;PREF=7:b@x\r\n" +
                       n)
        << QStringList{"Ruiz|Ana||300|b@x"};
    // N and FN follow different rules. The empty N is the one that counts, so Abad is never used;
    // FN moves on to the one with text. With no name left in N, that FN becomes the surname.
    QTest::newRow("the first N counts; an empty FN gives way to a later one")
        << Tarjeta("3.0", "FN:\r\nN:;;;;\r\nN:Abad;Luis;;;\r\nFN:Ana Ruiz\r\n")
        << QStringList{"Ana Ruiz||||"};
    // 80 comes out as the euro sign, so the value was read as Windows-1252. The letter e is
    // written as \x65 because a plain e would be taken as one more digit of the escape before it.
    QTest::newRow("ISO-8859-1 read as Windows-1252; 2.1 without CHARSET falls back")
        << Tarjeta("3.0", "N;CHARSET=ISO-8859-1:\x80\xE1;\x9D;;;\r\n") +
               Tarjeta("2.1",
                       "N:Ib\xE1\xF1\x65z;Mar\xED"
                       "a\r\n")
        << QStringList{"€á|\u009D|||", "Ibáñez|María|||"};
    QTest::newRow("3.0 and CHARSET=UTF-8 are strict")
        << Tarjeta("3.0", "N:Ib\xE1\xF1\x65z;;;;\r\n") +
               Tarjeta("2.1", "N;CHARSET=UTF-8:Ib\xE1\xF1\x65z\r\n") +
               Tarjeta("3.0", "N:\xED\xA0\x80;;;;\r\n") + Tarjeta("3.0", "N:\xC0\xAF;;;;\r\n")
        << QStringList{"rechazada(Utf8NoValido@3)", "rechazada(Utf8NoValido@7)",
                       "rechazada(Utf8NoValido@11)", "rechazada(Utf8NoValido@15)"};
    // Some programs do not indent the continuation of a base64 value. After such a property, lines
    // that look like base64 are skipped with it, one of 100,000 characters included, until a line
    // that is a property appears.
    QTest::newRow("unindented base64 lines of any length, then a property")
        << Tarjeta("2.1", "PHOTO;ENCODING=BASE64:AAAA\r\n" + QByteArray(100000, 'Q') +
                              "\r\nQUJD==\r\n\r\n" + n)
        << QStringList{"Ruiz|Ana|||"};
    QTest::newRow("a base64-looking line that follows no base64 value is broken")
        << Tarjeta("3.0", n + "QUJD\r\n") << QStringList{"rechazada(LineaSinDosPuntos@4)"};
    QTest::newRow("BEGIN:VCARD without AGENT before it ends the card")
        << QByteArray("BEGIN:VCARD\r\n" + n + "AGENT:http://x\r\nBEGIN:VCARD\r\n" + n +
                      "END:VCARD\r\n")
        << QStringList{"rechazada(SinFin@1)", "Ruiz|Ana|||"};
    QTest::newRow("a group name with a space")
        << Tarjeta("3.0", "it em.TEL:600\r\n" + n) << QStringList{"rechazada(NombreNoValido@3)"};
    QTest::newRow("an empty name")
        << Tarjeta("3.0", ":600\r\n" + n) << QStringList{"rechazada(NombreNoValido@3)"};
    QTest::newRow("a parameter without a name")
        << Tarjeta("3.0", "TEL;=x:600\r\n" + n) << QStringList{"rechazada(ParametroNoValido@3)"};
}

void TestVcard::formas() {
    QFETCH(QByteArray, entrada);
    QFETCH(QStringList, tarjetas);
    QCOMPARE(Resumenes(Importar(Cadena(entrada))), tarjetas);
    QCOMPARE(Resumenes(ImportarComoLaImportacion(Cadena(entrada))), tarjetas);
}

void TestVcard::tarjetaReutilizada_data() {
    QTest::addColumn<QByteArray>("entrada");
    const QByteArray completa =
        "PRODID:-//x\\,y\r\nUID:u-1\r\nN:Ruiz,Gil;Ana;Sol;;\r\nFN:Ana Ruiz\r\nORG:Acme\\, "
        "S.A.;I+D\r\n"
        "ADR;PREF=1:a;b;Sol 1,2;;;;\r\nTEL:600\r\nEMAIL:a@x\r\n";
    for (const char* fixture : {"v21-quoted-printable.vcf", "v30-folded.vcf", "v40-pref.vcf",
                                "v40-uri.vcf", "agent.vcf", "malformed.vcf", "bad-charset.vcf"}) {
        QTest::newRow(fixture) << Fixture(fixture);
    }
    // What a card lacks must not be taken from the one before it, nor its line numbers.
    QTest::newRow("a full card, then cards each lacking more")
        << Tarjeta("3.0", completa) + Tarjeta("4.0", "FN:  \r\nADR:;;;;;;\r\nTEL: \r\n") +
               Tarjeta("3.0", "") + Tarjeta("2.1", completa) + Tarjeta("3.0", "N:;Luis;;;\r\n");
    QTest::newRow("a broken card between two full ones")
        << Tarjeta("3.0", completa) + "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Abad;;;;\r\nTEL:7\r\n" +
               Tarjeta("3.0", completa);
}

void TestVcard::tarjetaReutilizada() {
    QFETCH(QByteArray, entrada);
    std::istringstream nuevas(Cadena(entrada));
    LectorVcard lectorNuevas(nuevas, "prueba.vcf");
    std::istringstream reutilizada(Cadena(entrada));
    LectorVcard lectorReutilizada(reutilizada, "prueba.vcf");
    std::istringstream campos(Cadena(entrada));
    LectorVcard lectorCampos(campos, "prueba.vcf", LectorVcard::Conservar::Campos);
    TarjetaLeida una;
    TarjetaLeida otra;
    while (const auto nueva = lectorNuevas.Siguiente()) {
        QVERIFY(lectorReutilizada.Siguiente(una));
        QCOMPARE(Volcado(una), Volcado(*nueva));
        // Only the values an import does not map are left out.
        QVERIFY(lectorCampos.Siguiente(otra));
        TarjetaLeida sinEllos = *nueva;
        sinEllos.prodid.clear();
        sinEllos.uid.reset();
        sinEllos.textoN.clear();
        sinEllos.textoAdr.clear();
        QCOMPARE(Volcado(otra), Volcado(sinEllos));
    }
    QVERIFY(!lectorReutilizada.Siguiente(una));
    QVERIFY(!lectorCampos.Siguiente(otra));
}

// Feeds the reader inputs of 64 MiB that are produced as they are read, to tell what may be of any
// size from what is bounded. The phone after the long value shows whether the reader found its way
// back to the next property.
void TestVcard::limites() {
    const std::string inicio = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ruiz;Ana;;;\r\n";
    const std::string fin = "\r\nTEL:600\r\nEND:VCARD\r\n";
    // Takes the generator by rvalue reference so that each call can build one in place. The
    // temporary lives until the whole call has ended, longer than the stream and the reader that
    // use it.
    const auto leer = [](Generador&& generador) {
        std::istream entrada(&generador);
        LectorVcard lector(entrada, "grande.vcf");
        std::vector<TarjetaImportada> tarjetas;
        while (auto tarjeta = lector.Siguiente()) {
            tarjetas.push_back(Mapear(*tarjeta));
        }
        return Resumenes(tarjetas);
    };
    // 64 << 20 is 67,108,864 bytes, 1024 times the 65,536 that a value may have.
    constexpr std::size_t kGrande = std::size_t(64) << 20;
    // What is skipped has no limit, as it is never held: a photo, a note, text outside cards.
    QCOMPARE(leer(Generador(inicio + "PHOTO;ENCODING=b:", 'A', kGrande, fin)),
             QStringList{"Ruiz|Ana||600|"});
    // An ordinary text property that is not kept has no limit either, so skipping does not depend
    // on the value being binary.
    QCOMPARE(leer(Generador(inicio + "NOTE:", 'x', kGrande, fin)), QStringList{"Ruiz|Ana||600|"});
    // Here the long text comes before the first BEGIN. The line end in front of the card is
    // needed, since BEGIN is only recognised at the start of a line.
    QCOMPARE(leer(Generador("", 'x', kGrande, "\r\n" + inicio + "END:VCARD\r\n")),
             QStringList{"Ruiz|Ana|||"});
    // What is kept, and every header, is bounded.
    QCOMPARE(leer(Generador(inicio + "EMAIL:", 'x', kLimiteVcard, fin)),
             QStringList{"Ruiz|Ana||600|xxxxxxxxxxxxxxxxxxxxxxxxx +recortado(4)"});
    // One byte decides: a value of exactly the limit is read, and then cut to the field's width,
    // while one more refuses the card. The name EMAIL and its ':' are not part of the count, as
    // the row before shows.
    QCOMPARE(leer(Generador(inicio + "EMAIL:", 'x', kLimiteVcard + 1, fin)),
             QStringList{"rechazada(LineaDemasiadoLarga@4)"});
    // Until the ':' arrives the reader cannot know whether the property matters, so it has to hold
    // the header, and therefore bounds it even for names it would skip.
    QCOMPARE(leer(Generador(inicio + "X-", 'x', kGrande, ":1" + fin)),
             QStringList{"rechazada(LineaDemasiadoLarga@4)"});
    // No ':' ever comes, but the length is what gets reported: the limit is reached long before
    // the end of the line would show that it is missing.
    QCOMPARE(leer(Generador(inicio + "X-", 'x', kGrande, fin)),
             QStringList{"rechazada(LineaDemasiadoLarga@4)"});
}

// Each row gives the property lines of one 3.0 card and the one summary expected from it. Together
// they fix which property fills each field, what is changed on the way and what is reported.
void TestVcard::mapeo_data() {
    QTest::addColumn<QByteArray>("lineas");
    QTest::addColumn<QString>("tarjeta");
    // Values are joined with a space and additional names follow the given ones. "Gabriel José de
    // la Concordia" is cut after the C, its 20th character, and the notice is for field 1 only.
    QTest::newRow("several family and given names, additional names, cut to width")
        << QByteArray("N:García,Márquez;Gabriel,José;de la Concordia;;\r\n")
        << "García Márquez|Gabriel José de la C||| +recortado(1)";
    QTest::newRow("no N: FN is the surname")
        << QByteArray("FN:Talleres Pérez\r\nTEL:600\r\n") << "Talleres Pérez|||600|";
    QTest::newRow("N of blanks: FN is the surname")
        << QByteArray("N: ; ;;;\r\nFN:Ana Ruiz\r\n") << "Ana Ruiz||||";
    // The prefix is text, but no field keeps it. N is therefore judged by its kept parts, and with
    // those empty FN takes over.
    QTest::newRow("N with only a prefix, which is not kept: FN is the surname")
        << QByteArray("N:;;;Sra.;\r\nFN:Sra. Ruiz\r\n") << "Sra. Ruiz||||";
    // FN fills in only when N gives neither surname nor first name. Otherwise Ana Ruiz would end
    // up in the surname with Ana still in the first name.
    QTest::newRow("a given name and no family name: FN is not the surname")
        << QByteArray("N:;Ana;;;\r\nFN:Ana Ruiz\r\n") << "|Ana|||";
    QTest::newRow("a given name and a prefix")
        << QByteArray("N:;Ana;;Sra.;\r\nFN:Sra. Ana\r\n") << "|Ana|||";
    QTest::newRow("a given name and a longer FN")
        << QByteArray("N:;Luis;;;\r\nFN:Luis del taller\r\n") << "|Luis|||";
    QTest::newRow("an additional name alone")
        << QByteArray("N:;;José;;\r\nFN:José Ruiz\r\n") << "|José|||";
    QTest::newRow("no family name, FN only repeats the given names")
        << QByteArray("N:;Ana,María;;;\r\nFN: Ana María\r\n") << "|Ana María|||";
    // N brings e and U+0301, FN the single letter é. The record gets the composed form, and since
    // nothing is lost there is no notice.
    QTest::newRow("FN repeats the given names in another normal form")
        << QByteArray("N:;Jose\xCC\x81;;;\r\nFN:Jos\xC3\xA9\r\n") << "|José|||";
    // Only the third component, the street, is kept, its values joined with a comma and a space.
    // The post box, the portal, the city and the rest are dropped without a notice.
    QTest::newRow("street values joined with a comma; other components ignored")
        << QByteArray("ADR:Apdo. 7;Portal B;Mayor 3,2º;Madrid;;28001;España\r\n")
        << "||Mayor 3, 2º||";
    // Spaces at both ends go, but the tab before the e-mail stays: it is a character a field can
    // hold, and a record that begins with one has to come back the same from an export.
    QTest::newRow("trimmed as the export trims, padded by the rule")
        << QByteArray("N:  Ruiz ; Ana ;;;\r\nTEL:  600 100  \r\nEMAIL:\ta@x \r\n")
        << "Ruiz|Ana||600 100|\ta@x";
    // The widths are 25, 20, 20, 15 and 25 characters for surname, first name, address, phone and
    // e-mail. Filling a field completely is not a cut.
    QTest::newRow("exactly the widths: nothing to report")
        << QByteArray("N:")
               .append(QByteArray(25, 'a'))
               .append(";")
               .append(QByteArray(20, 'b'))
               .append(";;;\r\nADR:;;")
               .append(QByteArray(20, 'c'))
               .append(";;;;\r\nTEL:")
               .append(QByteArray(15, 'd'))
               .append("\r\nEMAIL:")
               .append(QByteArray(25, 'e'))
               .append("\r\n")
        << QString("%1|%2|%3|%4|%5")
               .arg(QString(25, 'a'), QString(20, 'b'), QString(20, 'c'), QString(15, 'd'),
                    QString(25, 'e'));
    // One character more in each field gives the same record as the row above and five notices, in
    // field order. A cut never refuses a card.
    QTest::newRow("one over every width: five cuts, still imported")
        << QByteArray("N:")
               .append(QByteArray(26, 'a'))
               .append(";")
               .append(QByteArray(21, 'b'))
               .append(";;;\r\nADR:;;")
               .append(QByteArray(21, 'c'))
               .append(";;;;\r\nTEL:")
               .append(QByteArray(16, 'd'))
               .append("\r\nEMAIL:")
               .append(QByteArray(26, 'e'))
               .append("\r\n")
        << QString(
               "%1|%2|%3|%4|%5 +recortado(0) +recortado(1) +recortado(2) +recortado(3) "
               "+recortado(4)")
               .arg(QString(25, 'a'), QString(20, 'b'), QString(20, 'c'), QString(15, 'd'),
                    QString(25, 'e'));
    // 25 euro signs are 75 bytes in UTF-8 and still fill the surname exactly, so the width is
    // measured after decoding.
    QTest::newRow("cut counts characters, not bytes")
        << QByteArray("N:").append(QByteArray("\xE2\x82\xAC").repeated(25)).append(";;;;\r\n")
        << QString(25, QChar(0x20AC)) + "||||";
    QTest::newRow("double quotes dropped, line breaks made spaces")
        << QByteArray("N:Ruiz;Juan \"Juancho\";;;\r\nADR:;;Mayor 3\\nPiso 2;;;;\r\n")
        << "Ruiz|Juan Juancho|Mayor 3 Piso 2|| +comillas(1) +saltos(2)";
    // The address begins with U+212B, the ångström sign, which composition turns into the plain
    // letter Å of Windows-1252. Composing is not folding, so nothing is reported.
    QTest::newRow("decomposed accents composed")
        << QByteArray(
               "N:Mun\xCC\x83oz;Jose\xCC\x81;;;\r\nADR:;;\xE2\x84\xAB"
               "ngstr\xC3\xB6m;;;;\r\n")
        << "Muñoz|José|Ångström||";
    // Ł has no accent to take off, so composing or decomposing would not help: the letter itself
    // must map to L. The notice carries field 1, where it was.
    QTest::newRow("a Latin letter Windows-1252 lacks is folded, the card goes in")
        << QByteArray("N:Nowak;\xC5\x81ukasz;;;\r\n") << "Nowak|Lukasz||| +plegado(1)";
    QTest::newRow("Romanian, precomposed")
        << QByteArray("N:\xC8\x98tef\xC4\x83nescu;Ioan;;;\r\n") << "Stefanescu|Ioan||| +plegado(0)";
    // S with U+0326 and a with U+0306 must end up as the single letters of the row above do, with
    // the same one notice, however many letters of the field were folded.
    QTest::newRow("Romanian, decomposed") << QByteArray("N:S\xCC\xA6tefa\xCC\x86nescu;Ioan;;;\r\n")
                                          << "Stefanescu|Ioan||| +plegado(0)";
    // In the same word ř loses its mark and á keeps its own, because only the first is missing
    // from Windows-1252. The first name needs no change and has no notice.
    QTest::newRow("Czech: the accent Windows-1252 has is kept")
        << QByteArray("N:Dvo\xC5\x99\xC3\xA1k;Anton\xC3\xADn;;;\r\n")
        << "Dvorák|Antonín||| +plegado(0)";
    QTest::newRow("Turkish, both names") << QByteArray("N:Y\xC4\xB1lmaz;\xC5\x9Eule;;;\r\n")
                                         << "Yilmaz|Sule||| +plegado(0) +plegado(1)";
    // Folding goes first and the cut works on its result: "Strada Stefan cel Ma" is 20 characters.
    // Both notices are for the address, in that order.
    QTest::newRow("folded in the address, then cut")
        << QByteArray(
               "N:Ruiz;;;;\r\nADR:;;Strada \xC8\x98tefan cel Mare \xC8\x99i Sf\xC3\xA2nt;;;;\r\n")
        << "Ruiz||Strada Stefan cel Ma|| +plegado(2) +recortado(2)";
    // Ж becomes Ž, a letter Windows-1252 has, so it keeps its mark. Writing in another alphabet is
    // reported with the same notice as folding.
    QTest::newRow("Cyrillic, written in Latin letters")
        << QByteArray(
               "N:\xD0\x96\xD1\x83\xD0\xBA\xD0\xBE\xD0\xB2;\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD;;;\r\n")
        << "\xC5\xBDukov|Ivan||| +plegado(0) +plegado(1)";
    QTest::newRow("Greek, written in Latin letters")
        << QByteArray(
               "N:\xCE\xA0\xCE\xB1\xCF\x80\xCE\xB1\xCE\xB4\xCF\x8C\xCF\x80\xCE\xBF\xCF\x85\xCE\xBB"
               "\xCE\xBF\xCF\x82;Ana;;;\r\n")
        << "Papad\xC3\xB3poulos|Ana||| +plegado(0)";
    // One letter becomes two here, so a field can grow when it is transliterated.
    QTest::newRow("a Latin letter with no nearest one, written as ICU spells it")
        << QByteArray("N:\xC4\xB2zerman;Ana;;;\r\n") << "IJzerman|Ana||| +plegado(0)";
    // The snowman has no Latin spelling, and leaving it out without a word would alter the name,
    // so the whole card is refused with the character and its field, although the first name is
    // good.
    QTest::newRow("a symbol no script writes still refuses the card")
        << QByteArray("N:\xE2\x98\x83;Ivan;;;\r\n") << "rechazada(U+2603 en 0)";
    QTest::newRow("outside the BMP")
        << QByteArray("N:Ruiz;;;;\r\nEMAIL:a\xF0\x9F\x98\x80@x\r\n") << "rechazada(U+1F600 en 4)";
    // U+202D and U+202C only set the direction of the text and cannot be seen. They are not
    // dropped quietly: the first one found refuses the card.
    QTest::newRow("an invisible one too")
        << QByteArray("N:Ruiz;;;;\r\nTEL:\xE2\x80\xAD+34 600\xE2\x80\xAC\r\n")
        << "rechazada(U+202D en 3)";
    // The first U+0301 joins the e as é. The second has nothing to join and Windows-1252 has no
    // place for it alone, so it is dropped; as something was lost, the notice appears.
    QTest::newRow("two marks: the one that composes is kept, the other dropped")
        << QByteArray("N:Jose\xCC\x81\xCC\x81;;;;\r\n") << "José|||| +plegado(0)";
    // Windows-1252 stores the euro sign as byte 80, but the code point U+0080 is a control.
    // Writing it as that byte would turn it into a euro sign when read back, so it is refused.
    QTest::newRow("U+0080 is not the euro sign")
        << QByteArray("N:\xC2\x80;;;;\r\n") << "rechazada(U+0080 en 0)";
    // Ł is in the note, in the phone that is not preferred and in the address that loses to
    // PREF=1. None of them reaches the record, so there is no notice of folding.
    QTest::newRow("only kept values count")
        << QByteArray(
               "N:Ruiz;;;;\r\nNOTE:\xC5\x81\r\nTEL;TYPE=pref:600\r\nTEL:\xC5\x81\r\n"
               "ADR;TYPE=work:;;\xC5\x81;;;;\r\nADR;PREF=1:;;Sol;;;;\r\n")
        << "Ruiz||Sol|600|";
    QTest::newRow("no name: ORG's first component is the surname")
        << QByteArray("ORG:Talleres P\xC3\xA9rez\\, S.L.;Ventas\r\nTEL:600\r\n")
        << "Talleres Pérez, S.L.|||600|";
    // In ORG only ';' separates. The comma is part of the name even without its backslash, unlike
    // in N, where it would split values.
    QTest::newRow("N and FN empty: ORG, an unescaped comma kept")
        << QByteArray("N:;;;;\r\nFN: \r\nORG:Hijos de P\xC3\xA9rez, Mudanzas\r\n")
        << "Hijos de Pérez, Mudanzas||||";
    QTest::newRow("a name wins over ORG, whose characters then do not count")
        << QByteArray(
               "N:;Ana;;;\r\nORG:\xC5\x81\xC3\xB3"
               "d\xC5\xBA\r\n")
        << "|Ana|||";
    QTest::newRow("FN wins over ORG")
        << QByteArray("FN:Ana Ruiz\r\nORG:Bar Pepe\r\n") << "Ana Ruiz||||";
    // The organisation's name, its first component, is empty, and the unit after it does not
    // replace it. The card is not refused: it enters as an empty record and the notice says so.
    QTest::newRow("nothing Tulmira keeps: the empty record, reported")
        << QByteArray("N:;;;;\r\nFN:\r\nORG:;Ventas\r\nNOTE:Cliente\r\nBDAY:19800101\r\n")
        << "|||| +sindatos(0)";
    QTest::newRow("an empty ORG gives way to a later one")
        << QByteArray("ORG:;Ventas\r\nORG:Bar Pepe\r\n") << "Bar Pepe||||";
    // The scheme is taken off before measuring: what remains has 15 characters, just the width of
    // the phone, so nothing is cut.
    QTest::newRow("4.0 tel URI: the scheme dropped")
        << QByteArray("TEL;VALUE=uri;TYPE=\"voice,cell\";PREF=1:tel:+34-600-123-456\r\n")
        << "|||+34-600-123-456|";
    // The scheme is recognised in any case. Of the parameters only ext is kept, written as " ext.
    // 42" because the user needs it to dial; the others go without a notice.
    QTest::newRow("tel URI: the extension kept, other parameters dropped")
        << QByteArray("TEL;VALUE=uri:TEL:5550;phone-context=+34-91;ext=42;isub=7\r\n")
        << "|||5550 ext. 42|";
    // There is no ':' after tel, so this is text and stays whole. Looking only at the first three
    // letters would damage it.
    QTest::newRow("a text phone that only starts like a scheme")
        << QByteArray("TEL:tel. 600 100\r\n") << "|||tel. 600 100|";
    // %40 is decoded to '@', and what follows '?' are headers for a message, not part of the
    // address.
    QTest::newRow("mailto URI: the scheme, escapes and headers")
        << QByteArray("EMAIL;VALUE=uri:MAILTO:Ana.Ruiz%40ejemplo.es?subject=Hola\r\n")
        << "||||Ana.Ruiz@ejemplo.es";
    // The list is cut at the first comma, and %C3%B1 is decoded as one UTF-8 character, not as
    // two.
    QTest::newRow("mailto URI: the first of several, UTF-8 escapes")
        << QByteArray("EMAIL:mailto:%C3%B1u@x.es,otro@x.es\r\n") << "||||ñu@x.es";
    // FF can never appear in UTF-8, so decoding would give a text that cannot be stored. The
    // escape stays as the card had it.
    QTest::newRow("mailto URI: an escape that is not UTF-8 stays as written")
        << QByteArray("EMAIL:mailto:a%FF@x.es\r\n") << "||||a%FF@x.es";
}

// Comparing with a list of one also checks that the lines gave exactly one card.
void TestVcard::mapeo() {
    QFETCH(QByteArray, lineas);
    QFETCH(QString, tarjeta);
    QCOMPARE(Resumenes(Importar(Cadena(Tarjeta("3.0", lineas)))), QStringList{tarjeta});
}

// A card read straight from its bytes gives the record the whole reading and Mapear give, and
// leaves the reader where the whole reading would; any other card is left to the whole reading.
void TestVcard::directa_data() {
    QTest::addColumn<QByteArray>("tarjeta");
    QTest::addColumn<bool>("directa");
    const QByteArray comun = "N:Muñoz Ibáñez;José;María;;\r\nTEL:+34 600\r\nEMAIL:a@x.es\r\n";
    QTest::newRow("plain") << Tarjeta("3.0", comun + "ADR:;;Calle Mayor\\, 1;Sevilla;;;\r\n")
                           << true;
    QTest::newRow("4.0, UID, PRODID, FN, ORG and a second N, ADR, TEL")
        << Tarjeta("4.0", "UID:x\r\nPRODID:-//y\r\nFN:Ana\r\nORG:Bar\r\n" + comun +
                              "N:Otro;;;;\r\nADR:;;  ;;\r\nADR:;;C/ Sol, 2;;\r\nADR:;;Luna;;\r\n"
                              "TEL:700\r\n")
        << true;
    QTest::newRow("spaces trimmed, empty values and blank TEL passed over")
        << Tarjeta("3.0", "N: Ruiz ,, Gil ;  ;, Ana ;;\r\nTEL:  \r\nTEL: 600 \r\n") << true;
    QTest::newRow("separators and backslash escaped")
        << Tarjeta("3.0", "N:a\\;b\\,c\\\\d;e;;;\r\nTEL:1\\,2;3,4\r\n") << true;
    QTest::newRow("LF and CR line ends")
        << QByteArray("BEGIN:VCARD\nN:Ruiz;Ana\rEND:VCARD\n") << true;
    QTest::newRow("a field at its width")
        << Tarjeta("3.0", "N:" + QByteArray(25, 'a') + ";" + QByteArray("ñ").repeated(20) + "\r\n")
        << true;
    QTest::newRow("past its width") << Tarjeta("3.0", "N:" + QByteArray(26, 'a') + "\r\n") << false;
    QTest::newRow("given and additional names joined at the width")
        << Tarjeta("3.0", "N:Ruiz;" + QByteArray(18, 'a') + ";b;;\r\n") << true;
    QTest::newRow("joined past the width")
        << Tarjeta("3.0", "N:Ruiz;" + QByteArray(19, 'a') + ";b;;\r\n") << false;
    // Trailing spaces past a field's room are not kept for trimming: the whole reading trims.
    QTest::newRow("trailing spaces past the room")
        << Tarjeta("3.0", "N:Ruiz" + QByteArray(40, ' ') + ";Ana;;;\r\nTEL:1" +
                              QByteArray(40, ' ') + "\r\n")
        << false;
    QTest::newRow("a line escape") << Tarjeta("3.0", "N:Ruiz;Ana\\nMaría;;;\r\n") << false;
    QTest::newRow("an unknown escape") << Tarjeta("3.0", "N:Ruiz;Ana\\x;;;\r\n") << false;
    QTest::newRow("a double quote") << Tarjeta("3.0", "N:Ruiz;\"Ana\";;;\r\n") << false;
    QTest::newRow("a letter Windows-1252 lacks") << Tarjeta("3.0", "N:Ruiz;Ș;;;\r\n") << false;
    QTest::newRow("the euro sign") << Tarjeta("3.0", "N:Ruiz;€;;;\r\n") << false;
    QTest::newRow("a C1 control") << Tarjeta("3.0", "N:Ruiz;\xC2\x85;;;\r\n") << false;
    QTest::newRow("a decomposed letter") << Tarjeta("3.0", "N:Ruiz;Jose\xCC\x81;;;\r\n") << false;
    QTest::newRow("folded") << Tarjeta("3.0", "N:Ruiz;A\r\n na;;;\r\n") << false;
    QTest::newRow("a preferred TEL") << Tarjeta("3.0", comun + "TEL;TYPE=pref:700\r\n") << false;
    QTest::newRow("a grouped TEL") << Tarjeta("3.0", comun + "item1.TEL:700\r\n") << false;
    QTest::newRow("a tel: URI") << Tarjeta("4.0", "N:Ruiz;;;;\r\nTEL:tel:+34\r\n") << false;
    QTest::newRow("a mailto: URI")
        << Tarjeta("3.0", "N:Ruiz;;;;\r\nEMAIL: MAILTO:a@x\r\n") << false;
    QTest::newRow("N without a name") << Tarjeta("3.0", "N:;;;;\r\nFN:Ana Ruiz\r\n") << false;
    QTest::newRow("another property") << Tarjeta("3.0", comun + "NOTE:x\r\n") << false;
    QTest::newRow("2.1") << Tarjeta("2.1", comun) << false;
    QTest::newRow("UID not UTF-8") << Tarjeta("3.0", comun + "UID:\xFF\r\n") << false;
    QTest::newRow("a second N not UTF-8") << Tarjeta("3.0", comun + "N:\xC3;;;;\r\n") << false;
    QTest::newRow("END unlike the usual")
        << QByteArray("BEGIN:VCARD\r\nN:Ruiz\r\nEND:vcard\r\n") << false;
}

void TestVcard::directa() {
    QFETCH(QByteArray, tarjeta);
    QFETCH(bool, directa);
    // Only a card with a byte after it in what was read is known to end where it seems to.
    const QByteArray otra = Tarjeta("3.0", "N:Otra;;;;\r\n") + "\r\n";
    const std::string bytes = Cadena(tarjeta + otra);
    std::istringstream entera(bytes);
    LectorVcard completa(entera, "e.vcf", LectorVcard::Conservar::Campos);
    const TarjetaImportada esperada = Mapear(*completa.Siguiente(), "e.vcf");
    const TarjetaImportada segunda = Mapear(*completa.Siguiente(), "e.vcf");

    std::istringstream entrada(bytes);
    LectorVcard lector(entrada, "e.vcf", LectorVcard::Conservar::Campos);
    Persona persona;
    std::size_t numero = 0;
    QCOMPARE(lector.Directa(persona, numero), directa);
    if (directa) {
        QVERIFY(esperada.persona && esperada.avisos.empty());
        QVERIFY(persona == *esperada.persona);
        QCOMPARE(numero, std::size_t{1});
        lector.TomarDirecta();
    } else {
        QVERIFY(lector.Siguiente());
    }
    QVERIFY(lector.Directa(persona, numero));
    QVERIFY(persona == *segunda.persona);
    QCOMPARE(numero, std::size_t{2});
}

// The name shown beside a card's number when something has to be said about it. The rows fix the
// order of preference (FN, N, ORG, e-mail, phone) and which characters may reach the screen.
void TestVcard::nombreVisible_data() {
    QTest::addColumn<QByteArray>("tarjeta");
    QTest::addColumn<QString>("nombre");
    QTest::newRow("FN") << Tarjeta("3.0", "N:Ruiz;Ana;;;\r\nFN: Ana Ruiz \r\n") << "Ana Ruiz";
    // Reads first name, additional names and surname, in the order FN would have them, not in the
    // order of N.
    QTest::newRow("N when FN is empty")
        << Tarjeta("3.0", "FN:\r\nN:Ruiz;Ana;María;;\r\n") << "Ana María Ruiz";
    // Two cards in one row; the test joins their names with '|'. The first has both and shows the
    // e-mail, the second has only the phone.
    QTest::newRow("e-mail, then phone")
        << Tarjeta("3.0", "TEL:600\r\nEMAIL:a@x\r\n") + Tarjeta("3.0", "TEL:600\r\n") << "a@x|600";
    QTest::newRow("nothing") << Tarjeta("3.0", "NOTE:x\r\n") << "";
    // The escape character, U+202E and U+009B are each replaced by U+FFFD, while the line break
    // becomes a space. The letters after the escape character stay, as they are harmless without
    // it.
    QTest::newRow("controls and bidi overrides cannot reach a terminal")
        << Tarjeta("3.0",
                   "FN:A\x1B[31mB\\nC\xE2\x80\xAE\xC2\x9B"
                   "D\r\n")
        << "A\uFFFD[31mB C\uFFFD\uFFFDD";
    // 50 letters are cut to 40 and the ellipsis comes on top, so the longest name shown has 41
    // characters.
    QTest::newRow("40 characters at most")
        << Tarjeta("3.0", "FN:" + QByteArray("\xC3\xB1").repeated(50) + "\r\n")
        << QString(40, QChar(0xF1)) + "…";
    // The bad line refuses the card, but the FN read before it is kept to tell the user which card
    // it was.
    QTest::newRow("a malformed card is still named")
        << QByteArray("BEGIN:VCARD\r\nFN:Ana Ruiz\r\nroto\r\n") << "Ana Ruiz";
    QTest::newRow("ORG before e-mail")
        << Tarjeta("3.0", "EMAIL:a@x\r\nORG:Bar Pepe;Cocina\r\n") << "Bar Pepe";
    // The bytes spell U+FFFE, U+FDD0, U+1FFFF and U+10FFFF: noncharacters from the BMP and from
    // two planes beyond it, so checking the BMP alone would not be enough.
    QTest::newRow("noncharacters cannot reach a terminal") << Tarjeta("3.0",
                                                                      "FN:A\xEF\xBF\xBE"
                                                                      "B\xEF\xB7\x90"
                                                                      "C\xF0\x9F\xBF\xBF"
                                                                      "D\xF4\x8F\xBF\xBF\r\n")
                                                           << "A\uFFFDB\uFFFDC\uFFFDD\uFFFD";
}

void TestVcard::nombreVisible() {
    QFETCH(QByteArray, tarjeta);
    QFETCH(QString, nombre);
    QStringList nombres;
    for (const auto& importada : Importar(Cadena(tarjeta))) {
        nombres << QString::fromStdString(importada.nombre);
    }
    QCOMPARE(nombres.join('|'), nombre);
}

// Follows one import from two sources through all four outcomes and checks that the counters agree
// with the decisions returned.
void TestVcard::plan() {
    const Persona ana = Registro(U"Ruiz", U"Ana");
    const Persona luis = Registro(U"Abad", U"Luis");
    const Persona eva = Registro(U"Cano", U"Eva");
    // The plan starts with the records already in the file, and new cards are compared with those
    // as well as with each other.
    PlanImportacion plan({ana, luis});

    // In order: Eva is new, Ana is in the file, the snowman refuses its card, Eva comes again with
    // spaces around the surname, and Ana comes with a phone, which makes her a different record
    // from the one in the file.
    const auto tarjetas =
        Importar(Cadena(Tarjeta("3.0", "N:Cano;Eva;;;\r\n") + Tarjeta("3.0", "N:Ruiz;Ana;;;\r\n") +
                        Tarjeta("3.0", "N:\xE2\x98\x83;Ivan;;;\r\n") +
                        Tarjeta("3.0", "N: Cano ;Eva;;;\r\n") +
                        Tarjeta("3.0", "N:Ruiz;Ana;;;\r\nTEL:600\r\n")),
                 "a.vcf");
    const auto otra = Importar(Cadena(Tarjeta("4.0", "N:Cano;Eva;;;\r\n")), "b.vcf");
    std::vector<Decision> decisiones;
    for (const auto& tarjeta : tarjetas) {
        // The order of the calls is part of the test: a card is repeated only with respect to one
        // added earlier.
        decisiones.push_back(plan.Agregar(tarjeta));
    }
    decisiones.push_back(plan.Agregar(otra[0]));

    const std::vector<Destino> destinos = {Destino::Entra,     Destino::YaEnArchivo,
                                           Destino::Rechazada, Destino::Repetida,
                                           Destino::Entra,     Destino::Repetida};
    for (std::size_t i = 0; i < destinos.size(); ++i) {
        QCOMPARE(decisiones[i].destino, destinos[i]);
    }
    // A repeated card points to the first one that entered, by source and number, so that both can
    // be named to the user. The last card comes from b.vcf and must still point to a.vcf.
    QCOMPARE(decisiones[3].origenPrevio, std::string("a.vcf"));
    QCOMPARE(decisiones[3].numeroPrevio, std::size_t(1));
    QCOMPARE(decisiones[5].origenPrevio, std::string("a.vcf"));
    QVERIFY(plan.Cabe());
    // The records to write keep the order of their cards, and the second Ana is there with her
    // phone.
    QVERIFY(plan.Nuevas() == (std::vector<Persona>{eva, Registro(U"Ruiz", U"Ana", U"", U"600")}));
    // The four outcomes add up to the cards read: 2 + 1 + 2 + 1 = 6. Refused cards count as read
    // too.
    QCOMPARE(plan.Leidas(), std::size_t(6));
    QCOMPARE(plan.Entran(), std::size_t(2));
    QCOMPARE(plan.YaEnArchivo(), std::size_t(1));
    QCOMPARE(plan.Repetidas(), std::size_t(2));
    QCOMPARE(plan.Rechazadas(), std::size_t(1));
}

void TestVcard::comparadoComoSeMuestra_data() {
    QTest::addColumn<std::u32string>("apellido");
    QTest::addColumn<std::u32string>("direccion");
    QTest::addColumn<QByteArray>("lineas");
    QTest::addColumn<bool>("yaEsta");
    // The file's record is `apellido`, "Ana", `direccion`; the card gives its own.
    QTest::newRow("leading spaces, as another program may write them")
        << std::u32string(U"  Gomez") << std::u32string(U" Sol 1")
        << QByteArray("N:Gomez;Ana;;;\r\nADR:;;Sol 1;;;;\r\n") << true;
    // One space and 24 letters fill the 25 characters of the surname. The comparison has to ignore
    // the leading space even when the field has no padding at its end.
    QTest::newRow("a full-width field after its leading spaces")
        << std::u32string(U" ") + std::u32string(24, U'a') << std::u32string()
        << QByteArray("N:").append(QByteArray(24, 'a')).append(";Ana;;;\r\n") << true;
    // Comparison ignores what trimming ignores: spaces at the ends. A tab is a character of its
    // own, so this is another person, and so is a name with two spaces inside.
    QTest::newRow("a tab is not a space") << std::u32string(U"\tGomez") << std::u32string()
                                          << QByteArray("N:Gomez;Ana;;;\r\n") << false;
    QTest::newRow("inner spaces count") << std::u32string(U"de  la Cruz") << std::u32string()
                                        << QByteArray("N:de la Cruz;Ana;;;\r\n") << false;
}

// Checks each pair twice: once with the record in the file and once with it entering as an earlier
// card, since both comparisons must follow the same rule.
void TestVcard::comparadoComoSeMuestra() {
    QFETCH(std::u32string, apellido);
    QFETCH(std::u32string, direccion);
    QFETCH(QByteArray, lineas);
    QFETCH(bool, yaEsta);
    const Persona registro = Registro(apellido, U"Ana", direccion);
    PlanImportacion plan({registro});
    const auto tarjetas = Importar(Cadena(Tarjeta("3.0", lineas)));
    QCOMPARE(plan.Agregar(tarjetas.at(0)).destino, yaEsta ? Destino::YaEnArchivo : Destino::Entra);

    // A repeat within the import compares the same way.
    PlanImportacion vacio({});
    // Built by hand and not read, because a card from the reader would already have lost its
    // leading spaces and the comparison would have nothing to ignore.
    TarjetaImportada tarjeta;
    tarjeta.persona = registro;
    QCOMPARE(vacio.Agregar(tarjeta).destino, Destino::Entra);
    QCOMPARE(vacio.Agregar(tarjetas.at(0)).destino, yaEsta ? Destino::Repetida : Destino::Entra);
}

// The file admits 101 records, so the rows sit on both sides of that number. `caben` is how many
// new ones could enter, capped here by how many there are: with 0 in the file and 101 or 102 new,
// it is 101.
void TestVcard::capacidad_data() {
    QTest::addColumn<int>("existentes");
    QTest::addColumn<int>("nuevas");
    QTest::addColumn<bool>("cabe");
    QTest::addColumn<int>("caben");
    QTest::newRow("empty file, 101 cards") << 0 << 101 << true << 101;
    QTest::newRow("empty file, 102 cards") << 0 << 102 << false << 101;
    QTest::newRow("100 and 1") << 100 << 1 << true << 1;
    QTest::newRow("100 and 2") << 100 << 2 << false << 1;
    QTest::newRow("full, nothing new") << 101 << 0 << true << 0;
    QTest::newRow("full and 1") << 101 << 1 << false << 0;
    // With 150 records the room is 0. Subtracting unsigned counts, 101 - 150, would wrap to a huge
    // number instead.
    QTest::newRow("past full, as another tool may leave it") << 150 << 1 << false << 0;
}

void TestVcard::capacidad() {
    QFETCH(int, existentes);
    QFETCH(int, nuevas);
    QFETCH(bool, cabe);
    QFETCH(int, caben);
    // Names are a prefix and a number, with E for the file and N for the new ones, so no record
    // equals another by accident and each new one counts.
    const auto registro = [](const char* prefijo, int i) {
        std::u32string apellido = Utf32(prefijo + std::to_string(i));
        return Registro(apellido);
    };
    std::vector<Persona> archivo;
    for (int i = 0; i < existentes; ++i) {
        archivo.push_back(registro("E", i));
    }
    PlanImportacion plan(archivo);
    // A card already in the file and a repeated one never count against the room left.
    TarjetaImportada tarjeta;
    // An empty file has no record to repeat, so those rows skip this step.
    if (existentes > 0) {
        tarjeta.persona = archivo[0];
        QCOMPARE(plan.Agregar(tarjeta).destino, Destino::YaEnArchivo);
    }
    for (int i = 0; i < nuevas; ++i) {
        tarjeta.persona = registro("N", i);
        plan.Agregar(tarjeta);
        // Once is enough to show that a repeat takes no room, and only while the plan still fits.
        // In the rows where the first new card is already too many, this is not checked.
        if (i == 0 && plan.Cabe()) {
            QCOMPARE(plan.Agregar(tarjeta).destino, Destino::Repetida);
        }
    }
    QCOMPARE(plan.Cabe(), cabe);
    QCOMPARE(plan.Caben(), std::size_t(caben));
    // All or nothing: when the cards do not fit, no record is offered for writing, not even the
    // ones there was room for.
    QCOMPARE(plan.Nuevas().size(), cabe ? std::size_t(nuevas) : std::size_t(0));
}

// The texts are compared whole, as the user reads them. An empty origin leaves the file name out,
// and a card without a visible name shows only its number.
void TestVcard::textosTarjeta_data() {
    QTest::addColumn<QByteArray>("tarjetas");
    QTest::addColumn<QString>("origen");
    QTest::addColumn<QStringList>("textos");
    QTest::newRow("imported unchanged: nothing to say")
        << Tarjeta("3.0", "N:Ruiz;Ana;;;\r\n") << "" << QStringList{};
    // One text for each notice, in the order they were recorded: quotes, line breaks, then the
    // cuts. The name in brackets comes from FN, which is why it has no quotes there either.
    QTest::newRow("cut, quotes, line breaks")
        << Tarjeta("3.0",
                   "FN:Ana Ruiz\r\nN:Ruiz;\"Ana\";;;\r\nADR:;;Calle Mayor 3\\nPiso 2 puerta 4 "
                   "izquierda;;;;\r\nTEL:+34 612 345 678 ext 3\r\n")
        << ""
        << QStringList{
               "Tarjeta 1 (Ana Ruiz): el nombre pierde sus comillas dobles, que el archivo no "
               "admite.",
               "Tarjeta 1 (Ana Ruiz): los saltos de línea de la dirección pasan a ser espacios.",
               "Tarjeta 1 (Ana Ruiz): la dirección queda recortada a 20 caracteres.",
               "Tarjeta 1 (Ana Ruiz): el teléfono queda recortado a 15 caracteres."};
    // The brackets show the name as the card has it, with Ł, and the quotes show what will be
    // stored, so the user sees both spellings.
    QTest::newRow("a folded letter, with the file named")
        << Tarjeta("3.0", "N:Nowak;\xC5\x81ukasz;;;\r\n") << "móvil.vcf"
        << QStringList{
               "Tarjeta 1 de «móvil.vcf» (Łukasz Nowak): el nombre se guarda como «Lukasz»."};
    // The text on folding gives the value after the cut, that is, what the file will really hold,
    // and the cut then has its own text.
    QTest::newRow("folded and cut: the value as stored")
        << Tarjeta(
               "3.0",
               "N:Ruiz;;;;\r\nADR:;;Strada \xC8\x98tefan cel Mare \xC8\x99i Sf\xC3\xA2nt;;;;\r\n")
        << ""
        << QStringList{"Tarjeta 1 (Ruiz): la dirección se guarda como «Strada Stefan cel Ma».",
                       "Tarjeta 1 (Ruiz): la dirección queda recortada a 20 caracteres."};
    // The character is shown next to its code, and the field is named in words. The name in
    // brackets keeps the character that refused the card.
    QTest::newRow("a character, with the file named")
        << Tarjeta("3.0", "N:\xE2\x98\x83;Ivan;;;\r\n") << "móvil.vcf"
        << QStringList{
               "Tarjeta 1 de «móvil.vcf» (Ivan ☃): se rechaza: el apellido tiene "
               "«☃» (U+2603), que el archivo no puede guardar."};
    // U+200E has no shape of its own; printed between quotes it would look like nothing, so only
    // the code is given.
    QTest::newRow("an invisible character")
        << Tarjeta("3.0",
                   "N:Ruiz;;;;\r\nTEL:\xE2\x80\x8E"
                   "600\r\n")
        << ""
        << QStringList{
               "Tarjeta 1 (Ruiz): se rechaza: el teléfono tiene el carácter invisible "
               "U+200E, que el archivo no puede guardar."};
    // Seven cards, the last without END. The first has 4 lines and the next five have 3 each,
    // which puts the bad lines at 3, 6, 9, 12, 15 and 18. The charset is shown in capitals,
    // however the card wrote it. Only the last card has a name to show.
    QTest::newRow("malformed, unnamed")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nroto\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nTE L:1\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nTEL;\"=1:1\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nN:\xFF\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:2.0\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nN;CHARSET=Big5:x\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nFN:Ana Ruiz\r\n")
        << ""
        << QStringList{
               "Tarjeta 1: se rechaza: está mal formada: la línea 3 no es una propiedad (le falta "
               "«:»).",
               "Tarjeta 2: se rechaza: está mal formada: la línea 6 tiene un nombre de propiedad "
               "no válido.",
               "Tarjeta 3: se rechaza: está mal formada: la línea 9 tiene un parámetro mal "
               "escrito.",
               "Tarjeta 4: se rechaza: está mal formada: la línea 12 no es UTF-8 válido.",
               "Tarjeta 5: se rechaza: la línea 15 declara una versión de vCard que Tulmira no "
               "lee.",
               "Tarjeta 6: se rechaza: usa el juego de caracteres «BIG5» (línea 18), que Tulmira "
               "no lee.",
               "Tarjeta 7 (Ana Ruiz): se rechaza: está incompleta: no termina con END:VCARD."};
    // The name alone has more than 70,000 bytes, so the header passes the limit before its ':'
    // arrives.
    QTest::newRow("too long")
        << Tarjeta("3.0", "X-" + QByteArray(70000, 'x') + ":\r\n") << ""
        << QStringList{
               "Tarjeta 1: se rechaza: está mal formada: la línea 3 pasa de 65536 "
               "bytes."};
    // Luis is in the plan that the test sets up. The third card has the same N as the second and
    // another FN; only the stored fields are compared, so it is a repeat. Both come from the same
    // source, so the text gives the number without the file name.
    QTest::newRow("already there, repeated")
        << Tarjeta("3.0", "N:Abad;Luis;;;\r\n") + Tarjeta("3.0", "N:Cano;Eva;;;\r\n") +
               Tarjeta("3.0", "FN:Eva\r\nN:Cano;Eva;;;\r\n")
        << "a.vcf"
        << QStringList{"Tarjeta 1 de «a.vcf» (Luis Abad): se omite: ya está en el archivo.",
                       "Tarjeta 3 de «a.vcf» (Eva): se omite: es igual que la tarjeta 2."};
    // Empty records compare like any other. The second card, with only a unit in its ORG, gives
    // the same empty record and is a repeat of the first.
    QTest::newRow("nothing Tulmira keeps: the empty record, said")
        << Tarjeta("3.0", "N:;;;;\r\nFN:\r\nNOTE:Cliente\r\nBDAY:19800101\r\n") +
               Tarjeta("4.0", "ORG:;Ventas\r\n")
        << ""
        << QStringList{
               "Tarjeta 1: no tiene ningún dato que Tulmira guarde; entra como un "
               "contacto vacío.",
               "Tarjeta 2: se omite: es igual que la tarjeta 1."};
    QTest::newRow("a noncharacter is named by its code")
        << Tarjeta("3.0", "N:Ruiz;;;;\r\nTEL:600\xEF\xB7\x90\r\n") << ""
        << QStringList{
               "Tarjeta 1 (Ruiz): se rechaza: el teléfono tiene el carácter invisible "
               "U+FDD0, que el archivo no puede guardar."};
}

void TestVcard::textosTarjeta() {
    QFETCH(QByteArray, tarjetas);
    QFETCH(QString, origen);
    QFETCH(QStringList, textos);
    PlanImportacion plan({Registro(U"Abad", U"Luis")});
    QStringList dichos;
    for (const auto& tarjeta : Importar(Cadena(tarjetas), origen.toStdString())) {
        // Agregar changes the plan, so it is called once for each card and its decision is passed
        // on. A second call would find the card itself and call it repeated.
        for (const std::string& texto : TextosTarjeta(tarjeta, plan.Agregar(tarjeta))) {
            dichos << QString::fromStdString(texto);
        }
    }
    QCOMPARE(dichos, textos);
}

void TestVcard::textosDeOrigen() {
    // A repeat across sources names the earlier source.
    const auto a = Importar(Cadena(Tarjeta("3.0", "N:Cano;Eva;;;\r\n")), "a.vcf");
    const auto b = Importar(Cadena(Tarjeta("3.0", "N:Cano;Eva;;;\r\n")), "b.vcf");
    // One plan for both sources: with a plan for each, the second card would not be a repeat.
    PlanImportacion dos({});
    dos.Agregar(a[0]);
    QCOMPARE(
        TextosTarjeta(b[0], dos.Agregar(b[0])),
        std::vector<std::string>{
            "Tarjeta 1 de «b.vcf» (Eva Cano): se omite: es igual que la tarjeta 1 de «a.vcf»."});

    // A file name is bytes: one from a hostile directory must not reach the terminal as it is.
    const auto c = Importar(Cadena(Tarjeta("3.0", "roto\r\n")), "a\x1B[2J\xFF\xC3.vcf");
    // The escape character, FF and a C3 with no second byte each become one U+FFFD. The '.' after
    // C3 cannot continue it and is not swallowed, so the extension stays whole.
    QCOMPARE(
        TextosTarjeta(c[0], dos.Agregar(c[0])),
        std::vector<std::string>{"Tarjeta 1 de «a\uFFFD[2J\uFFFD\uFFFD.vcf»: se rechaza: está mal "
                                 "formada: la línea 3 no es una propiedad (le falta «:»)."});
}

// One sentence for the whole import, with its singular and plural forms. Momento chooses the
// tense: what will happen or what has happened.
void TestVcard::textoResumen_data() {
    QTest::addColumn<int>("existentes");
    QTest::addColumn<QByteArray>("tarjetas");
    QTest::addColumn<Momento>("momento");
    QTest::addColumn<QString>("resumen");
    const QByteArray ana = Tarjeta("3.0", "N:Ruiz;Ana;;;\r\n");
    const QByteArray luis = Tarjeta("3.0", "N:Abad;Luis;;;\r\n");
    const QByteArray mala = Tarjeta("3.0", "roto\r\n");
    // E0 is the first record that the test puts in the file, so this card is already there only in
    // rows with at least one existing record.
    const QByteArray ya = Tarjeta("3.0", "N:E0;;;;\r\n");
    QTest::newRow("none") << 0 << QByteArray("nada") << Momento::Despues
                          << "No se encontró ninguna tarjeta vCard.";
    QTest::newRow("one, after") << 0 << ana << Momento::Despues << "Se importó 1 contacto.";
    QTest::newRow("one, before") << 0 << ana << Momento::Antes << "Se importará 1 contacto.";
    QTest::newRow("two, after") << 0 << ana + luis << Momento::Despues
                                << "Se importaron 2 contactos.";
    QTest::newRow("two, before") << 0 << ana + luis << Momento::Antes
                                 << "Se importarán 2 contactos.";
    // Five cards: Ana enters, two are malformed, the second Ana is a repeat and E0 is in the file.
    // 1 + 2 + 1 + 1 = 5, and each count has its own singular or plural.
    QTest::newRow("some refused and skipped")
        << 1 << ana + mala + ana + ya + mala << Momento::Despues
        << "Se importó 1 contacto. De 5 tarjetas: 2 rechazadas, 1 repetida y 1 que ya está en el "
           "archivo.";
    // The same card twice counts as two already in the file and none repeated: the file is looked
    // at first, and a card that does not enter cannot be repeated later.
    QTest::newRow("nothing new, before")
        << 1 << ya + ya + mala << Momento::Antes
        << "No hay ningún contacto nuevo que importar. De 3 tarjetas: 1 rechazada y 2 que ya "
           "están en el archivo.";
    QTest::newRow("nothing new, after") << 1 << ya << Momento::Despues
                                        << "No se importó ningún contacto. De 1 tarjeta: 1 que "
                                           "ya está en el archivo.";
    // Seven new cards on top of 95 records would make 102, one past the limit of 101. The text
    // gives the room left, 6, and nothing is imported.
    QTest::newRow("no room for several")
        << 95
        << Tarjeta("3.0", "N:A;;;;\r\n").repeated(1) + ana + luis + Tarjeta("3.0", "N:B;;;;\r\n") +
               Tarjeta("3.0", "N:C;;;;\r\n") + Tarjeta("3.0", "N:D;;;;\r\n") +
               Tarjeta("3.0", "N:F;;;;\r\n")
        << Momento::Despues
        << "No se importó nada: en el archivo solo caben 6 contactos más (tiene 95 y admite 101) "
           "y las tarjetas traen más contactos nuevos.";
    // The singular of the row above: 100 records leave room for one and two cards arrive.
    QTest::newRow("no room for one")
        << 100 << ana + luis << Momento::Antes
        << "No se puede importar nada: en el archivo solo cabe 1 contacto más (tiene 100 y "
           "admite 101) y las tarjetas traen más contactos nuevos.";
    QTest::newRow("no room at all") << 101 << ana << Momento::Despues
                                    << "No se importó nada: en el archivo no cabe ningún contacto "
                                       "más (tiene 101 y admite 101) y las tarjetas traen más "
                                       "contactos nuevos.";
}

void TestVcard::textoResumen() {
    QFETCH(int, existentes);
    QFETCH(QByteArray, tarjetas);
    QFETCH(Momento, momento);
    QFETCH(QString, resumen);
    std::vector<Persona> archivo;
    for (int i = 0; i < existentes; ++i) {
        // Distinct names E0, E1 and so on, to have as many records as the row asks for.
        archivo.push_back(Registro(Utf32("E" + std::to_string(i))));
    }
    PlanImportacion plan(archivo);
    for (const auto& tarjeta : Importar(Cadena(tarjetas))) {
        plan.Agregar(tarjeta);
    }
    QCOMPARE(QString::fromStdString(TextoResumen(plan, momento)), resumen);
}

void TestVcard::idaYVuelta_data() {
    QTest::addColumn<VersionVcard>("version");
    QTest::newRow("3.0") << VersionVcard::V30;
    QTest::newRow("4.0") << VersionVcard::V40;
}

// Exports records, imports the result and expects the same bytes back in the line format. It runs
// in both versions, since 3.0 and 4.0 share the rules for escaping and folding but not the whole
// card.
void TestVcard::idaYVuelta() {
    QFETCH(VersionVcard, version);
    // Every character a field can hold, undefined bytes and controls included, and the
    // characters vCard escapes, spread over records of full, partial and empty fields.
    std::u32string todos;
    // Goes over bytes and not code points, so each character that Windows-1252 can store appears
    // once. The space is left out because it would be trimmed at the end of a field; inner spaces
    // have their own records below.
    for (int b = 1; b < 256; ++b) {
        const char32_t c = DecodificarCp1252(static_cast<unsigned char>(b));
        if (CaracterAdmitido(c) && c != U' ') {
            todos += c;
        }
    }
    // Starts with separators and backslashes side by side, where an escape is easiest to misread.
    // The null is added with the counting constructor, as a literal would end at it.
    todos = std::u32string(U"\\,;\\;,") + todos + std::u32string(1, U'\0');
    std::vector<Persona> registros;
    // Each record advances 60 characters, 12 for each of its five fields. A field takes as many
    // characters as its width, at least 15, so neighbouring fields overlap and no character is
    // left out.
    for (std::size_t inicio = 0; inicio < todos.size(); inicio += 60) {
        Persona p;
        for (std::size_t i = 0; i < kNumeroCampos; ++i) {
            // substr throws when its start is past the end, which happens to the later fields of
            // the last record. The clamp to the size leaves them empty instead, and this gives the
            // partly filled records.
            AsignarCampo(p, i, todos.substr(std::min(todos.size(), inicio + 12 * i), kAnchos[i]));
        }
        registros.push_back(p);
    }
    // Cases where the mapping could misplace a field: nothing at all, a first name alone, a
    // surname alone. In those FN repeats a part of the name, and it must not be taken for a
    // surname when coming back.
    registros.push_back(Persona{});
    registros.push_back(Registro(U"", U"Ana"));
    registros.push_back(Registro(U"", U"Ana María", U"Sol 1"));
    registros.push_back(Registro(U"Ruiz"));
    registros.push_back(Registro(U"Ruiz", U"", U"", U"", U"r@x"));
    // The two spaces inside the first name and the tab before the phone must survive, unlike
    // spaces at the ends.
    registros.push_back(Registro(U"de la Cruz", U"Ana  María", U"", U"\t600"));
    // Twice the same record: the export must write both, and reading must return both, since
    // dropping repeats is up to the plan.
    registros.push_back(Registro(U"Ruiz", U"Ana"));
    registros.push_back(Registro(U"Ruiz", U"Ana"));

    std::string lineas;
    for (const Persona& p : registros) {
        lineas += CodificarLinea(p);
    }
    std::istringstream entrada(lineas);
    std::ostringstream salida;
    OpcionesVcard opciones;
    opciones.version = version;
    QCOMPARE(ExportarVcard(entrada, "personas.dat", salida, "-", opciones), registros.size());

    const auto tarjetas = Importar(salida.str());
    QCOMPARE(tarjetas.size(), registros.size());
    std::string vuelta;
    for (const auto& tarjeta : tarjetas) {
        // Tested before the dereferences below; on failure the summary says why the card was
        // refused.
        QVERIFY2(tarjeta.persona, qPrintable(Resumen(tarjeta)));
        // The empty record comes back as itself, said to be empty.
        QVERIFY2(tarjeta.avisos.empty() ||
                     (*tarjeta.persona == Persona{} &&
                      tarjeta.avisos == std::vector<Aviso>{{TipoAviso::SinDatos, 0}}),
                 qPrintable(Resumen(tarjeta)));
        vuelta += CodificarLinea(*tarjeta.persona);
    }
    // Compares the encoded lines, which cover each field of each record and their order in one go,
    // and show the bytes where they part.
    QCOMPARE(Bytes(vuelta), Bytes(lineas));

    // Leading spaces are not shown, so they are not exported.
    std::istringstream conEspacios(CodificarLinea(Registro(U"  Ruiz", U" Ana", U"  Sol")));
    std::ostringstream exportada;
    ExportarVcard(conEspacios, "personas.dat", exportada, "-", opciones);
    const auto vueltas = Importar(exportada.str());
    // The file's spaces are lost on the way, so this record does not come back byte for byte. The
    // plan below must still see it as the one in the file.
    QCOMPARE(Resumenes(vueltas), QStringList{"Ruiz|Ana|Sol||"});
    // Nor do they make it a new contact when it comes back.
    PlanImportacion plan({Registro(U"  Ruiz", U" Ana", U"  Sol")});
    QCOMPARE(plan.Agregar(vueltas.at(0)).destino, Destino::YaEnArchivo);

    // A folded record goes out as stored and comes back as itself, with nothing to report.
    const auto plegada =
        Importar(Cadena(Tarjeta("3.0", "N:\xC8\x98tef\xC4\x83nescu;\xC5\x81ukasz;;;\r\n")));
    // The notices belong to the first import, which did the folding. The second one, below, starts
    // from letters Windows-1252 has and must be silent.
    QCOMPARE(Resumenes(plegada), QStringList{"Stefanescu|Lukasz||| +plegado(0) +plegado(1)"});
    std::istringstream guardada(CodificarLinea(*plegada.at(0).persona));
    std::ostringstream exportadaPlegada;
    ExportarVcard(guardada, "personas.dat", exportadaPlegada, "-", opciones);
    const auto devuelta = Importar(exportadaPlegada.str());
    QCOMPARE(Resumenes(devuelta), QStringList{"Stefanescu|Lukasz|||"});
    PlanImportacion conPlegada({*plegada.at(0).persona});
    // The plan holds the folded record as the first import stored it, so bringing the export back
    // adds nothing.
    QCOMPARE(conPlegada.Agregar(devuelta.at(0)).destino, Destino::YaEnArchivo);
}

void TestVcard::oraculo_data() {
    QTest::addColumn<QByteArray>("entrada");
    QTest::addColumn<int>("aceptadas");
    for (const auto& archivo : fs::directory_iterator(fs::path(TULMIRA_TEST_DATA) / "vcard")) {
        const QString nombre = QString::fromStdString(archivo.path().filename().string());
        QTest::newRow(qPrintable(nombre)) << Fixture(nombre) << -1;
    }
    // Found by fuzzing a writer that could fold inside a character: 2.1 bytes read as
    // Windows-1252 make an N of three-octet characters that must fold whole.
    QTest::newRow("fold among three-octet characters")
        << QByteArray("BEGIN:VCARD\rVERSION:2.1\rN:M\xF1uoz")
               .append(QByteArray(20, '\x9B'))
               .append(";PREF=\xFF\nEND:VCARD")
        << 1;
    QTest::newRow("escapes at every fold point")
        << Tarjeta("3.0", "N:" + QByteArray("a\\,").repeated(12) + ";" +
                              QByteArray("\\;\\\\").repeated(10) +
                              ";;;\r\nEMAIL:" + QByteArray("\\,").repeated(25) + "\r\n")
        << 1;
    QTest::newRow("controls and undefined bytes")
        << Tarjeta("2.1", "N:\x01\x7F\x81\x8D\x8F\x90\x9D;\t\x1B\r\n") << 1;
    // Found by fuzzing: a value that still reads as a URI once its scheme or its quotes are gone
    // would go out as it is and come back as another value.
    QTest::newRow("mailto: and tel: twice")
        << Tarjeta("4.0",
                   "N:Gil;Marta;;;\r\nTEL;VALUE=uri:tel:tel:+34-600;ext=2\r\n"
                   "EMAIL;VALUE=uri:mailto:mailto:marta%40ejemplo.es?subject=Hola\r\n")
        << 1;
    QTest::newRow("a URI in quotes")
        << Tarjeta("3.0", "N:Gil;Marta;;;\r\nTEL:\"tel:+34 600\"\r\nEMAIL:\"mailto:m@e.es\"\r\n")
        << 1;
}

// The check returns an empty text when all is well and the reason otherwise, which QVERIFY2
// prints.
void TestVcard::oraculo() {
    QFETCH(QByteArray, entrada);
    QFETCH(int, aceptadas);
    const std::string fallo = ComprobarIdaYVuelta(Cadena(entrada));
    QVERIFY2(fallo.empty(), fallo.c_str());
    // Without this count a row could pass for the wrong reason: a card that is refused has no
    // record to send round and back.
    if (aceptadas >= 0) {
        const auto tarjetas = Importar(Cadena(entrada));
        QCOMPARE(std::count_if(tarjetas.begin(), tarjetas.end(),
                               [](const auto& t) { return t.persona.has_value(); }),
                 aceptadas);
    }
}

// Runs with a QCoreApplication and no graphical one, so the tests need no display.
QTEST_GUILESS_MAIN(TestVcard)
#include "test_vcard.moc"
