// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QStringList>
#include <QTest>

#include "vcard/utf8.h"
#include "vcard/valores.h"

using namespace tulmira;

namespace {

// The length is passed because a string_view need not end in a null, and a value may hold one
// inside.
QString Texto(std::u32string_view texto) {
    return QString::fromUcs4(texto.data(), qsizetype(texto.size()));
}

// Each component's values in brackets, components joined by '|'.
QString Mostrar(const ValorEstructurado& valor) {
    // An empty component adds an empty string to the list, so it still shows as the gap between
    // two bars: two empty components and then one value a give "||[a]". A value with no components
    // and one with a single empty component both print as an empty string.
    QStringList componentes;
    for (const auto& componente : valor.componentes) {
        QString mostrado;
        for (const std::u32string& elemento : componente) {
            mostrado += '[' + Texto(elemento) + ']';
        }
        componentes << mostrado;
    }
    return componentes.join('|');
}

}  // namespace

class TestValores : public QObject {
    Q_OBJECT

private slots:
    void quotedPrintable_data();
    void quotedPrintable();
    void escapes_data();
    void escapes();
    void estructurado_data();
    void estructurado();
    void juegos_data();
    void juegos();
};

// Decoding never fails: a malformed escape is copied through as written, so each row has an
// expected output and there is no column for validity.
void TestValores::quotedPrintable_data() {
    QTest::addColumn<QByteArray>("entrada");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no escapes") << QByteArray("Mayor 3") << QByteArray("Mayor 3");
    QTest::newRow("hex in either case")
        << QByteArray("P=C3=a9rez=3d") << QByteArray("P\xC3\xA9rez=");
    // The '=' that comes out of =3D is output, not input. Were it scanned again, =41 would turn
    // into A.
    QTest::newRow("an escaped '=' starts no escape") << QByteArray("=3D41") << QByteArray("=41");
    // The size of 5 is needed because the constructor without it stops at the first null, and the
    // expected value ends in one.
    QTest::newRow("line breaks and NUL as written")
        << QByteArray("a=0D=0Ab=00") << QByteArray("a\r\nb\0", 5);
    // Three ways to fail: neither digit is hex, only the first is, only the second is. Each time
    // the '=' and what follows stay as they were.
    QTest::newRow("bad hex kept") << QByteArray("A=ZZ=4G=G4") << QByteArray("A=ZZ=4G=G4");
    QTest::newRow("one hex digit at the end kept") << QByteArray("x=4") << QByteArray("x=4");
    QTest::newRow("trailing '=' kept") << QByteArray("abc=") << QByteArray("abc=");
    QTest::newRow("only '='") << QByteArray("==") << QByteArray("==");
}

void TestValores::quotedPrintable() {
    QFETCH(QByteArray, entrada);
    QFETCH(QByteArray, bytes);
    const std::string decodificado =
        DecodificarQuotedPrintable({entrada.constData(), std::size_t(entrada.size())});
    QCOMPARE(QByteArray(decodificado.data(), qsizetype(decodificado.size())), bytes);
}

// The literals are escaped once more for C++, so "\\\\n" is the three characters \\n. The first
// backslash escapes the second and the n is plain text, which leaves \n as two characters and no
// line break.
void TestValores::escapes_data() {
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("texto");
    QTest::newRow("\\n and \\N") << "a\\nb\\Nc" << QString("a\nb\nc");
    QTest::newRow("\\, \\; \\\\") << "x\\,y\\;z\\\\w" << QString("x,y;z\\w");
    QTest::newRow("an escaped backslash escapes nothing after it") << "\\\\n" << QString("\\n");
    QTest::newRow("unknown escapes kept") << "\\t\\:\\\"\\é" << QString("\\t\\:\\\"\\é");
    QTest::newRow("a lone backslash at the end") << "abc\\" << QString("abc\\");
    QTest::newRow("an escaped backslash, then a lone one") << "\\\\\\" << QString("\\\\");
    QTest::newRow("separators left as they are") << "a,b;c" << QString("a,b;c");
}

void TestValores::escapes() {
    QFETCH(QString, entrada);
    QFETCH(QString, texto);
    QCOMPARE(Texto(TextoSinEscapes(entrada.toStdU32String())), texto);
}

void TestValores::estructurado_data() {
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<int>("maximo");
    QTest::addColumn<QString>("componentes");
    QTest::addColumn<bool>("conTexto");
    // Four components come in and three are kept. The third is empty, hence the bar at the end of
    // the expected text.
    QTest::newRow("split at ';', then at ','")
        << "García,Márquez;Gabriel;;" << 3 << "[García][Márquez]|[Gabriel]|" << true;
    QTest::newRow("escaped separators split nothing")
        << "O'Neil\\, Jr.;Ann\\;Marie" << 3 << "[O'Neil, Jr.]|[Ann;Marie]" << true;
    // The third component splits at its commas into five values: empty, Sol 1, empty, 2º, empty.
    // Only the two with text are stored, while the two empty components before it keep their
    // places, since position gives a component its meaning.
    QTest::newRow("empty values left out, empty components kept")
        << ";;,Sol 1,,2º," << 3 << "||[Sol 1][2º]" << true;
    // Madrid is the fourth component. It is not stored, yet conTexto is true, so a caller can tell
    // this value from a wholly empty one.
    QTest::newRow("components past the maximum dropped, their text still counted")
        << ";;;Madrid" << 3 << "||" << true;
    QTest::newRow("spaces are kept but are no text") << " ; ;  " << 3 << "[ ]|[ ]|[  ]" << false;
    QTest::newRow("escapes resolved; an unknown one kept")
        << "a\\nb;\\t\\\\" << 3 << "[a\nb]|[\\t\\]" << true;
    QTest::newRow("an escaped backslash before a separator")
        << "a\\\\;b\\\\,c" << 3 << "[a\\]|[b\\][c]" << true;
    QTest::newRow("a lone backslash at the end") << "a;b\\" << 3 << "[a]|[b\\]" << true;
    QTest::newRow("fewer components than the maximum") << "a" << 3 << "[a]" << true;
    QTest::newRow("empty") << "" << 3 << "" << false;
}

void TestValores::estructurado() {
    QFETCH(QString, entrada);
    QFETCH(int, maximo);
    QFETCH(QString, componentes);
    QFETCH(bool, conTexto);
    const ValorEstructurado valor = DividirEstructurado(entrada.toStdU32String(), maximo);
    QCOMPARE(Mostrar(valor), componentes);
    QCOMPARE(valor.conTexto, conTexto);
}

void TestValores::juegos_data() {
    // A null CHARSET stands for none, in 2.1.
    QTest::addColumn<QByteArray>("juego");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<QString>("texto");
    const QByteArray utf8 = QString("Ibáñez").toUtf8();
    const QByteArray latin1 = QString("Ibáñez").toLatin1();
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << utf8 << true << "Ibáñez";
    QTest::newRow("UTF8") << QByteArray("UTF8") << utf8 << true << "Ibáñez";
    QTest::newRow("UTF-8 is strict") << QByteArray("UTF-8") << latin1 << false << "";
    QTest::newRow("UTF-8 refuses surrogates")
        << QByteArray("UTF-8") << QByteArray("\xED\xA0\x80") << false << "";
    QTest::newRow("UTF-8 refuses overlong forms")
        << QByteArray("UTF-8") << QByteArray("\xC0\xAF") << false << "";
    QTest::newRow("UTF-8 refuses code points past U+10FFFF")
        << QByteArray("UTF-8") << QByteArray("\xF4\x90\x80\x80") << false << "";
    QTest::newRow("UTF-8 refuses a sequence cut at the end")
        << QByteArray("UTF-8") << QByteArray("abcdefgh\xE2\x82") << false << "";
    QTest::newRow("UTF-8 after a run of ASCII")
        << QByteArray("UTF-8") << QByteArray("abcdefghijk\xF0\x9F\x98\x80") << true
        << "abcdefghijk\U0001F600";
    QTest::newRow("US-ASCII is read as UTF-8")
        << QByteArray("US-ASCII") << utf8 << true << "Ibáñez";
    QTest::newRow("US-ASCII as strict") << QByteArray("US-ASCII") << latin1 << false << "";
    QTest::newRow("ISO-8859-1 is read as Windows-1252")
        << QByteArray("ISO-8859-1") << QByteArray("\x80\xE1\x9D") << true << "€á\u009D";
    QTest::newRow("Windows-1252") << QByteArray("WINDOWS-1252") << QByteArray("\x80\x8A\x9F\xFF")
                                  << true << "€ŠŸÿ";
    QTest::newRow("Windows-1252 takes UTF-8 bytes one by one")
        << QByteArray("CP1252") << QByteArray("\xC3\xA1") << true << "Ã¡";
    QTest::newRow("LATIN1") << QByteArray("LATIN1") << latin1 << true << "Ibáñez";
    QTest::newRow("an unknown one is refused")
        << QByteArray("SHIFT_JIS") << QByteArray("abc") << false << "";
    QTest::newRow("an empty one is refused") << QByteArray("") << QByteArray("abc") << false << "";
    QTest::newRow("none in 2.1: UTF-8 when it is") << QByteArray() << utf8 << true << "Ibáñez";
    QTest::newRow("none in 2.1: else Windows-1252") << QByteArray() << latin1 << true << "Ibáñez";
}

void TestValores::juegos() {
    QFETCH(QByteArray, juego);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valido);
    QFETCH(QString, texto);
    const Juego leido = juego.isNull() ? Juego::Utf8OCp1252 : JuegoDe(juego.toStdString());
    const auto decodificado =
        DecodificarJuego({bytes.constData(), std::size_t(bytes.size())}, leido);
    QCOMPARE(decodificado.has_value(), valido);
    if (decodificado) {
        QCOMPARE(Texto(*decodificado), texto);
    }
    // What the import checks, without decoding, of the values it does not keep.
    if (leido == Juego::Utf8) {
        QCOMPARE(EsUtf8({bytes.constData(), std::size_t(bytes.size())}), valido);
    }
}

QTEST_APPLESS_MAIN(TestValores)
#include "test_valores.moc"
