// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QTest>

#include <algorithm>
#include <string>

#include "store/cp1252.h"
#include "vcard/transliteracion.h"

using namespace tulmira;

namespace {

// Turns the UTF-32 result back into a QString so that QCOMPARE can print both texts readably when
// they differ.
QString Texto(const std::u32string& texto) {
    return QString::fromStdU32String(texto);
}

// QString holds UTF-16. Going through UTF-32 joins surrogate pairs, so the function under test
// receives whole code points.
std::u32string Transliterado(const QString& texto) {
    return TransliterarALatin(texto.toStdU32String());
}

}  // namespace

class TestTransliteracion : public QObject {
    Q_OBJECT

private slots:
    void necesita_data();
    void necesita();
    void transliterar_data();
    void transliterar();
    void crecimiento_data();
    void crecimiento();
    void loQueFalta_data();
    void loQueFalta();
    void otrasEscrituras_data();
    void otrasEscrituras();
};

// The expected flag is false when each character is either in Windows-1252 or a Latin letter that
// the later folding can reduce. One character outside both groups is enough to make it true.
void TestTransliteracion::necesita_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("necesita");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("ASCII") << "Calle Mayor 3, 2º" << false;
    QTest::newRow("Windows-1252 letters and signs") << "Ñúñez Straße Œuvre € ‰ …" << false;
    QTest::newRow("Latin letters the folding takes") << "Ștefănescu Łukasz Dvořák" << false;
    // U+030C alone is not in Windows-1252, but after an r it belongs to ř, which folding handles.
    // The check therefore cannot judge each code point by itself.
    QTest::newRow("decomposed Latin") << QString::fromUtf8("Dvor\u030C\u00E1k") << false;
    QTest::newRow("Cyrillic") << "Иванов" << true;
    QTest::newRow("one Cyrillic letter among Latin ones") << "Ivan Иvanov" << true;
    QTest::newRow("Greek") << "Ψυχάρης" << true;
    QTest::newRow("Han") << "王" << true;
    QTest::newRow("punctuation Windows-1252 lacks") << "Ana‐María" << true;
}

void TestTransliteracion::necesita() {
    QFETCH(QString, texto);
    QFETCH(bool, necesita);
    QCOMPARE(NecesitaTransliteracion(texto.toStdU32String()), necesita);
}

void TestTransliteracion::transliterar_data() {
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("salida");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("Windows-1252 unchanged") << "Ñúñez Müller, Straße 5 — Œuvre € ‰ ¿?"
                                            << "Ñúñez Müller, Straße 5 — Œuvre € ‰ ¿?";
    QTest::newRow("Latin letters left for the folding") << "Ștefănescu Dvořák"
                                                        << "Ștefănescu Dvořák";
    QTest::newRow("Russian") << "Иванов"
                             << "Ivanov";
    QTest::newRow("Russian, ISO 9 letters folded") << "Щукин Чехова"
                                                   << "Sukin Cehova";
    QTest::newRow("soft sign") << "Игорь"
                               << "Igor'";
    QTest::newRow("hard sign gives a double quote") << "Объект"
                                                    << "Ob\"ekt";
    QTest::newRow("Greek keeps the accents Windows-1252 has") << "Παπαδόπουλος"
                                                              << "Papadópoulos";
    QTest::newRow("Greek eta loses its macron") << "Ψυχάρης"
                                                << "Psycháres";
    QTest::newRow("decomposed Greek is composed")
        << QString::fromUtf8(
               "\u03A0\u03B1\u03C0\u03B1\u03B4\u03BF\u0301\u03C0\u03BF\u03C5\u03BB\u03BF\u03C2")
        << "Papadópoulos";
    QTest::newRow("decomposed Cyrillic short i") << QString::fromUtf8("\u0438\u0306") << "j";
    QTest::newRow("Latin and Cyrillic: only the Cyrillic changes") << "Ștefănescu-Иванов, Ñú"
                                                                   << "Ștefănescu-Ivanov, Ñú";
    QTest::newRow("a mark after a Latin letter stays")
        << QString::fromUtf8("Dvor\u030C\u00E1k Петров")
        << QString::fromUtf8("Dvor\u030C\u00E1k Petrov");
    QTest::newRow("punctuation Windows-1252 lacks") << "Ana‐María"
                                                    << "Ana-María";
    QTest::newRow("a character beyond the BMP comes back whole") << "😀Иван"
                                                                 << "😀Ivan";
}

void TestTransliteracion::transliterar() {
    QFETCH(QString, entrada);
    QFETCH(QString, salida);
    QCOMPARE(Texto(Transliterado(entrada)), salida);
}

// A run whose reading is many times longer than itself, past the room ICU is first given: each
// copy reads as one alone does.
void TestTransliteracion::crecimiento_data() {
    QTest::addColumn<QString>("pieza");
    QTest::addColumn<int>("veces");
    QTest::newRow("a Roman numeral, three letters") << "Ⅻ" << 300;
    QTest::newRow("an Arabic ligature, a sentence") << "ﷺ" << 40;
}

void TestTransliteracion::crecimiento() {
    QFETCH(QString, pieza);
    QFETCH(int, veces);
    const QString una = Texto(Transliterado(pieza));
    QVERIFY2(una.size() > 2 && una != pieza, qPrintable(una));
    QCOMPARE(Texto(Transliterado(pieza.repeated(veces))), una.repeated(veces));
}

void TestTransliteracion::loQueFalta_data() {
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("salida");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("Windows-1252 kept, though ICU would spell it in ASCII")
        << "Œuvre Straße Øre Ñú ‰"
        << "Œuvre Straße Øre Ñú ‰";
    QTest::newRow("a Latin letter Windows-1252 lacks") << "Ĳsselmeer"
                                                       << "IJsselmeer";
    QTest::newRow("ligatures") << "ﬁnca ﬂor"
                               << "finca flor";
    QTest::newRow("other scripts stay") << "Иван 😀"
                                        << "Иван 😀";
}

void TestTransliteracion::loQueFalta() {
    QFETCH(QString, entrada);
    QFETCH(QString, salida);
    QCOMPARE(Texto(TransliterarLoQueFalta(entrada.toStdU32String())), salida);
}

// ICU's readings of these may change between its versions; what holds is that the name comes out
// as something a field can store.
void TestTransliteracion::otrasEscrituras_data() {
    QTest::addColumn<QString>("entrada");
    QTest::newRow("Chinese") << "王小明";
    QTest::newRow("Japanese") << "山田 ひらがな";
    QTest::newRow("Korean") << "김민준";
    QTest::newRow("Arabic") << "محمد";
    QTest::newRow("Hebrew") << "כהן";
}

// Checks properties instead of exact spellings: something comes out, it differs from the input,
// and each character is one a field admits. The inequality catches a transliteration that hands
// the text back untouched. On failure QVERIFY2 prints the text that was produced.
void TestTransliteracion::otrasEscrituras() {
    QFETCH(QString, entrada);
    const std::u32string salida = Transliterado(entrada);
    QVERIFY(!salida.empty());
    QVERIFY(Texto(salida) != entrada);
    QVERIFY2(std::all_of(salida.begin(), salida.end(), CaracterAdmitido),
             qPrintable(Texto(salida)));
}

QTEST_GUILESS_MAIN(TestTransliteracion)
#include "test_transliteracion.moc"
