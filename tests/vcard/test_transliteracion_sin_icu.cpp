// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <dlfcn.h>

#include <QTest>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "vcard/transliteracion.h"

using namespace tulmira;

namespace {

// What this process asked the dynamic linker for of ICU's, in order.
std::vector<std::string>& Pedidas() {
    static std::vector<std::string> pedidas;
    return pedidas;
}

QString Texto(const std::u32string& texto) {
    return QString::fromStdU32String(texto);
}

}  // namespace

// ICU missing, as on a system without its library; every other library opens as it would. Only
// this program's own calls come here: the symbol is not exported.
extern "C" void* dlopen(const char* archivo, int modo) noexcept {
    using Dlopen = void* (*)(const char*, int);
    static const auto real = reinterpret_cast<Dlopen>(::dlsym(RTLD_NEXT, "dlopen"));
    if (archivo != nullptr && std::string_view(archivo).starts_with("libicu")) {
        Pedidas().emplace_back(archivo);
        return nullptr;
    }
    return real(archivo, modo);
}

class TestTransliteracionSinIcu : public QObject {
    Q_OBJECT

private slots:
    void soloCuandoHaceFalta();
    void sinIcu_data();
    void sinIcu();
};

// The first slot: nothing before it has asked for ICU.
void TestTransliteracionSinIcu::soloCuandoHaceFalta() {
    QCOMPARE(Texto(TransliterarALatin(U"Ñúñez Ștefănescu Œuvre")), "Ñúñez Ștefănescu Œuvre");
    QCOMPARE(Texto(TransliterarLoQueFalta(U"Ñúñez Œuvre € ‰")), "Ñúñez Œuvre € ‰");
    QVERIFY(Pedidas().empty());
    TransliterarALatin(U"Иванов");
    TransliterarLoQueFalta(U"Ĳzerman");
    TransliterarALatin(U"Ψυχάρης");
    // Once for the process, by the soname of a version, which the runtime package has.
    QCOMPARE(Pedidas().size(), 1U);
    const std::string_view pedida = Pedidas().front();
    QVERIFY2(pedida.starts_with("libicui18n.so.") && pedida.size() > 14 &&
                 std::all_of(pedida.begin() + 14, pedida.end(),
                             [](char c) { return c >= '0' && c <= '9'; }),
             pedida.data());
}

void TestTransliteracionSinIcu::sinIcu_data() {
    QTest::addColumn<QString>("texto");
    QTest::newRow("Russian") << "Объект Игорь";
    QTest::newRow("Greek") << "Ψυχάρης";
    QTest::newRow("Chinese") << "王小明";
    QTest::newRow("beyond the BMP, and Cyrillic") << "😀Иван";
    QTest::newRow("punctuation Windows-1252 lacks") << "Ana‐María";
    QTest::newRow("a Latin letter Windows-1252 lacks") << "Ĳzerman";
}

// Every text comes back as it was, for the folding and the field's checks to take as they would.
void TestTransliteracionSinIcu::sinIcu() {
    QFETCH(QString, texto);
    QCOMPARE(Texto(TransliterarALatin(texto.toStdU32String())), texto);
    QCOMPARE(Texto(TransliterarLoQueFalta(texto.toStdU32String())), texto);
}

QTEST_GUILESS_MAIN(TestTransliteracionSinIcu)
#include "test_transliteracion_sin_icu.moc"
