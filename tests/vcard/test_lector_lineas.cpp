// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QStringList>
#include <QTest>
#include <sstream>

#include "tests/comun/nombre_defecto.h"
#include "vcard/lector_lineas.h"

using namespace tulmira;

// Feeds raw vCard bytes to LectorLineas and compares what it reports with short strings such as "1
// TEL;PREF=3:1": first physical line, name, parameters, value. The table rows pass through the
// helper Lineas, which asks for a header, then for its value, until the input ends; the other two
// tests drive the reader themselves, to skip values and to read from a stream that gives few bytes
// at a time. After a property header the value is read or skipped before the next header is asked
// for, while blank and broken lines have no value to fetch. The metatype lets a mode be a column
// of the table.
Q_DECLARE_METATYPE(tulmira::ModoLinea)

namespace {

QString Cadena(std::string_view texto) {
    return QString::fromUtf8(texto.data(), qsizetype(texto.size()));
}

// Every line of `entrada` read in one mode, each as its first physical line and what was read:
// the header with the parameters the reader acts on, then the value; or why it is broken.
QStringList Lineas(const QByteArray& entrada, ModoLinea modo, std::size_t limite) {
    // toStdString() keeps the full length, zero bytes included, which UTF-16 input is full of.
    std::istringstream flujo(entrada.toStdString());
    LectorLineas lector(flujo, "prueba.vcf");
    QStringList lineas;
    std::string valor;
    for (;;) {
        const CabeceraLinea cabecera = lector.LeerCabecera(modo);
        QString linea = QString::number(cabecera.linea) + ' ';
        if (cabecera.tipo == TipoLinea::Fin) {
            return lineas;
        }
        if (cabecera.tipo == TipoLinea::Vacia) {
            lineas << linea + "vacía";
            continue;
        }
        // No LeerValor here: the reader has already gone past the whole broken line, folds
        // included, and the next header is that of the following line.
        if (cabecera.tipo == TipoLinea::Rota) {
            lineas << linea + "rota(" + NombreDefecto(cabecera.defecto) + ')';
            continue;
        }
        linea += Cadena(cabecera.nombre);
        if (cabecera.quotedPrintable) {
            linea += ";QP";
        }
        if (cabecera.base64) {
            linea += ";B64";
        }
        if (cabecera.juego) {
            linea += ";CHARSET=" + Cadena(*cabecera.juego);
        }
        if (cabecera.rango != kSinPreferencia) {
            linea += ";PREF=" + QString::number(cabecera.rango);
        }
        // False means that the value did not fit: `valor` then holds its first `limite` bytes, and
        // the rest is passed over, so that the next header still starts on its own line.
        const bool cabe = lector.LeerValor(modo, cabecera.quotedPrintable, valor, limite);
        lineas << linea + ':' + Cadena(valor) + (cabe ? "" : " (cortado)");
    }
}

// `texto` after a BOM, in UTF-16 of either byte order; QChar keeps lone surrogates as they are.
QByteArray Utf16(const QString& texto, bool bigEndian = false) {
    QByteArray bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const QChar c : texto) {
        const char alto = char(c.unicode() >> 8);
        const char bajo = char(c.unicode() & 0xFF);
        // For '€', U+20AC, `alto` is 20 and `bajo` is AC: little endian writes AC 20, big endian
        // 20 AC.
        bytes += bigEndian ? alto : bajo;
        bytes += bigEndian ? bajo : alto;
    }
    return bytes;
}

// Hands out its bytes at most `trozo` at a time, as a pipe may.
class Troceado : public std::streambuf {
public:
    Troceado(const QByteArray& bytes, std::streamsize trozo) : m_bytes(bytes), m_trozo(trozo) {}

protected:
    // A short count is not the end of the input; only 0 is, once `m_pos` reaches the size. Only
    // block reads work on this buffer: it has no get area and does not override underflow(), so
    // get() or peek() would report the end at once.
    std::streamsize xsgetn(char* destino, std::streamsize n) override {
        const std::streamsize dados =
            std::min({n, m_trozo, std::streamsize(m_bytes.size() - m_pos)});
        std::copy_n(m_bytes.constData() + m_pos, dados, destino);
        m_pos += dados;
        return dados;
    }

private:
    QByteArray m_bytes;
    std::streamsize m_trozo;
    std::streamsize m_pos = 0;
};

}  // namespace

class TestLectorLineas : public QObject {
    Q_OBJECT

private slots:
    void lineas_data();
    void lineas();
    void saltar();
    void utf16Troceado();
};

void TestLectorLineas::lineas_data() {
    QTest::addColumn<QByteArray>("entrada");
    QTest::addColumn<ModoLinea>("modo");
    QTest::addColumn<int>("limite");
    QTest::addColumn<QStringList>("lineas");
    const ModoLinea fuera;
    const ModoLinea v30{.enTarjeta = true};
    const ModoLinea v21{.enTarjeta = true, .version21 = true};
    const ModoLinea trasBase64{.enTarjeta = true, .trasBase64 = true};
    const int sinLimite = int(kLimiteVcard);
    const QByteArray bom = "\xEF\xBB\xBF";

    QTest::newRow("CR LF, LF and CR end lines alike; the last needs none")
        << QByteArray("A:1\r\nB:2\nC:3\rD:4") << v30 << sinLimite
        << QStringList{"1 A:1", "2 B:2", "3 C:3", "4 D:4"};
    QTest::newRow("a CR LF split between two blocks ends one line")
        << QByteArray("NOTE:" + QByteArray(8186, 'x') + "\r\nA:1") << v30 << sinLimite
        << QStringList{"1 NOTE:" + QString(8186, 'x'), "2 A:1"};
    QTest::newRow("blank lines") << QByteArray("\r\n\n\rA:1\r\n\r\n") << v30 << sinLimite
                                 << QStringList{"1 vacía", "2 vacía", "3 vacía", "4 A:1",
                                                "5 vacía"};
    QTest::newRow("3.0 unfolding drops one white space, in the header too")
        << QByteArray("NO\r\n TE:a\r\n b\r\n\tc\r\n  d\r\nA:1\r\n") << v30 << sinLimite
        << QStringList{"1 NOTE:abc d", "6 A:1"};
    // The kept space also lands in the folded header, which reads "NO TE" and is no valid name.
    QTest::newRow("2.1 unfolding keeps it")
        << QByteArray("NOTE:a\r\n b\r\n\tc\r\nNO\r\n TE:1\r\n") << v21 << sinLimite
        << QStringList{"1 NOTE:a b\tc", "4 rota(NombreNoValido)"};
    // The soft break's '=' goes and the space after it stays. "=3D" comes out as written: the
    // reader joins lines but does not decode.
    QTest::newRow("soft line breaks join the next line as it is")
        << QByteArray("NOTE;ENCODING=QUOTED-PRINTABLE:a=3D=\r\n b=\nc\r\nA:1\r\n") << v30
        << sinLimite << QStringList{"1 NOTE;QP:a=3D bc", "4 A:1"};
    QTest::newRow("a soft line break, then a fold")
        << QByteArray("NOTE;QUOTED-PRINTABLE:a=\r\nb\r\n c\r\n") << v30 << sinLimite
        << QStringList{"1 NOTE;QP:abc"};
    QTest::newRow("an '=' ending the input is kept")
        << QByteArray("NOTE;QUOTED-PRINTABLE:abc=") << v30 << sinLimite
        << QStringList{"1 NOTE;QP:abc="};
    QTest::newRow("no soft line break without QUOTED-PRINTABLE")
        << QByteArray("NOTE:abc=\r\nA:1") << v30 << sinLimite
        << QStringList{"1 NOTE:abc=", "2 A:1"};
    // Both groups before the last dot are dropped. The name keeps its case, the charset is put in
    // capitals, and a type of "pref" counts as rank 1.
    QTest::newRow("group dropped; names, parameters and values in any case")
        << QByteArray("item1.a-b.tel;type=Pref;Charset=utf-8;encoding=b:x\r\n") << v30 << sinLimite
        << QStringList{"1 tel;B64;CHARSET=UTF-8;PREF=1:x"};
    QTest::newRow("the lowest valid PREF; TYPE lists, bare PREF; bad ones ignored")
        << QByteArray(
               "TEL;PREF=7;PREF=0;PREF=3;PREF=abc;PREF=1000:1\r\nTEL;TYPE=\"cell,pref\":2\r\n"
               "TEL;PREF:3\r\nTEL; type = work , voice ;PREF=99:4\r\n")
        << v30 << sinLimite
        << QStringList{"1 TEL;PREF=3:1", "2 TEL;PREF=1:2", "3 TEL;PREF=1:3", "4 TEL;PREF=99:4"};
    QTest::newRow("bare QUOTED-PRINTABLE and BASE64; a quoted parameter holds ':' and ';'")
        << QByteArray("N;QUOTED-PRINTABLE;X-A=\"a;b:c\";CHARSET=\"latin1\":=E1\r\nP;BASE64:QQ\r\n")
        << v21 << sinLimite << QStringList{"1 N;QP;CHARSET=LATIN1:=E1", "2 P;B64:QQ"};
    QTest::newRow("a line without ':'") << QByteArray("hola\r\nA:1\r\n") << v30 << sinLimite
                                        << QStringList{"1 rota(LineaSinDosPuntos)", "2 A:1"};
    // The open quote hides the ':' but ends with its line, so the next one is read as usual.
    QTest::newRow("a quote left open") << QByteArray("TEL;X=\"a:600\r\nA:1\r\n") << v30 << sinLimite
                                       << QStringList{"1 rota(ParametroNoValido)", "2 A:1"};
    QTest::newRow("a broken header is read to the end of its value, folds included")
        << QByteArray("it em.TEL:600\r\n 700\r\nTEL;=x:1\r\nA:1\r\n") << v30 << sinLimite
        << QStringList{"1 rota(NombreNoValido)", "3 rota(ParametroNoValido)", "4 A:1"};
    QTest::newRow("a BOM may open a line outside a card")
        << bom + "BEGIN:VCARD\r\n"
        << fuera << sinLimite << QStringList{"1 BEGIN:VCARD"};
    QTest::newRow("not inside one") << bom + "BEGIN:VCARD\r\n"
                                    << v30 << sinLimite << QStringList{"1 rota(NombreNoValido)"};
    // These lines count as blank whatever their length, but a real property is still recognised,
    // and the space in "QU JD" makes that line an ordinary broken one.
    QTest::newRow("after base64, unindented base64 lines are nothing to read")
        << QByteArray("QUJD==\r\n" + QByteArray(100000, 'Q') + "\r\nA:1\r\nQU JD\r\n") << trasBase64
        << sinLimite << QStringList{"1 vacía", "2 vacía", "3 A:1", "4 rota(LineaSinDosPuntos)"};
    QTest::newRow("elsewhere they are lines without ':'")
        << QByteArray("QUJD==\r\n") << v30 << sinLimite << QStringList{"1 rota(LineaSinDosPuntos)"};
    // The limit applies to the joined value: "ab" and "cd" make exactly 4, as the soft line break
    // does not count.
    QTest::newRow("a value past the limit is cut, one at it is whole")
        << QByteArray("A:abcdef\r\nB:abcd\r\nC;QUOTED-PRINTABLE:ab=\r\ncd\r\n") << v30 << 4
        << QStringList{"1 A:abcd (cortado)", "2 B:abcd", "3 C;QP:abcd"};
    const QString pareja = QString::fromUcs4(U"\U0001F600", 1);
    const QChar alto(0xD83D);
    const QChar bajo(0xDE00);
    QTest::newRow("UTF-16 LE after a BOM")
        << Utf16("A:ñ€\r\nNOTE;CHARSET=UTF-8:" + pareja + "\r\n x\r\n") << v30 << sinLimite
        << QStringList{"1 A:ñ€", "2 NOTE;CHARSET=UTF-8:" + pareja + "x"};
    QTest::newRow("UTF-16 BE after a BOM") << Utf16("A:ñ€\rB:" + pareja + "\n", true) << v30
                                           << sinLimite << QStringList{"1 A:ñ€", "2 B:" + pareja};
    // A has a high half before 'x' and a low half before the line end. In B the halves are in the
    // wrong order, so they form no pair and give two marks. In C one mark stands for the half and
    // one for the single byte left over.
    QTest::newRow("UTF-16: a lone surrogate, of either half, and an odd last byte are U+FFFD")
        << Utf16("A:" + QString(alto) + "x" + QString(bajo) + "\r\nB:" + QString(bajo) +
                 QString(alto) + "\r\nC:" + QString(alto))
               .append('y')
        << v30 << sinLimite
        << QStringList{"1 A:\uFFFDx\uFFFD", "2 B:\uFFFD\uFFFD", "3 C:\uFFFD\uFFFD"};
    QTest::newRow("a UTF-16 BOM only counts at the start")
        << "A:1\r\n" + Utf16("B:2") << v30 << sinLimite
        << QStringList{"1 A:1", "2 rota(NombreNoValido)"};
    QTest::newRow("a header past the limit, with and without ':'")
        << QByteArray("X-" + QByteArray(int(kLimiteVcard), 'x') + ":1\r\nX-" +
                      QByteArray(int(kLimiteVcard), 'x') + "\r\nA:1\r\n")
        << v30 << sinLimite
        << QStringList{"1 rota(LineaDemasiadoLarga)", "2 rota(LineaDemasiadoLarga)", "3 A:1"};
}

void TestLectorLineas::lineas() {
    QFETCH(QByteArray, entrada);
    QFETCH(ModoLinea, modo);
    QFETCH(int, limite);
    QFETCH(QStringList, lineas);
    QCOMPARE(Lineas(entrada, modo, std::size_t(limite)), lineas);
}

// A skipped value holds nothing, so it may be of any size; its soft line breaks and folds are
// followed all the same.
void TestLectorLineas::saltar() {
    std::istringstream flujo("PHOTO;ENCODING=b:" + std::string(kLimiteVcard * 4, 'A') +
                             "\r\n AAAA\r\nNOTE;QUOTED-PRINTABLE:a=\r\nb\r\nA:1\r\n");
    LectorLineas lector(flujo, "prueba.vcf");
    const ModoLinea modo{.enTarjeta = true};
    for (const long linea : {1, 3}) {
        const CabeceraLinea cabecera = lector.LeerCabecera(modo);
        QCOMPARE(cabecera.tipo, TipoLinea::Propiedad);
        QCOMPARE(cabecera.linea, linea);
        lector.SaltarValor(modo, cabecera.quotedPrintable);
    }
    const CabeceraLinea ultima = lector.LeerCabecera(modo);
    QCOMPARE(ultima.linea, 5L);
    QCOMPARE(Cadena(ultima.nombre), QString("A"));
}

// Reads delivered in pieces of any size, odd ones included, split units and surrogate pairs
// alike: the same lines as at once.
void TestLectorLineas::utf16Troceado() {
    // The 11 counts code points: five letters, the emoji, then five more characters. In UTF-16
    // they take 12 units.
    const QString nombre = QString::fromUcs4(U"Muñoz\U0001F600;José", 11);
    const ModoLinea modo{.enTarjeta = true};
    for (const bool bigEndian : {false, true}) {
        const QByteArray bytes = Utf16("N:" + nombre + "\r\n ok\r\nA:1", bigEndian);
        // Odd sizes cut two-byte units in half, and pieces under 4 bytes cannot hold a whole
        // surrogate pair. The buffer does not rewind, so a new one is made for each size.
        for (std::streamsize trozo = 1; trozo <= 7; ++trozo) {
            Troceado buffer(bytes, trozo);
            std::istream flujo(&buffer);
            LectorLineas lector(flujo, "prueba.vcf");
            QStringList lineas;
            std::string valor;
            // Stops at the first line that is not a property, so a unit joined wrongly shows up as
            // a missing or altered entry in the comparison.
            for (CabeceraLinea cabecera = lector.LeerCabecera(modo);
                 cabecera.tipo == TipoLinea::Propiedad; cabecera = lector.LeerCabecera(modo)) {
                lector.LeerValor(modo, false, valor, kLimiteVcard);
                lineas << Cadena(cabecera.nombre) + ':' + Cadena(valor);
            }
            QCOMPARE(lineas, (QStringList{"N:" + nombre + "ok", "A:1"}));
        }
    }
}

QTEST_APPLESS_MAIN(TestLectorLineas)
#include "test_lector_lineas.moc"
