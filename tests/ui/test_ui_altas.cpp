// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "tests/ui/base_ventana.h"
#include "ui/mensajes.h"

using namespace tulmira;

// Drives the window through its add and modify buttons, then compares the bytes of the contact
// file, the entries of the list and the texts of the boxes with what is expected. A case that
// needs earlier contacts puts them on disk with Escribir before it fills a box and presses a
// button. capacidad_data supplies the rows that capacidad runs on both sides of the limit of 101
// contacts. m_mensajes tells the outcomes apart: empty after a success, one notice after a
// refusal.
class PruebaAltas : public BaseVentana {
    Q_OBJECT

private slots:
    void primerAltaCreaElArchivo();
    void altaQueOrdenaPrimero();
    void capacidad_data();
    void capacidad();
};

void PruebaAltas::primerAltaCreaElArchivo() {
    const QStringList campos = {QStringLiteral("Gómez"), QStringLiteral("Ana"),
                                QStringLiteral("Dirección 5"), QStringLiteral("+34 600 1"),
                                QStringLiteral("ana@ejemplo.es €")};
    for (int i = 0; i < 5; ++i) {
        Teclear(Caja(i), campos[i]);
    }
    Pulsar("cmdAltas");

    const QByteArray linea = Linea(campos[0], campos[1], campos[2], campos[3], campos[4]);
    // The widths 25 + 20 + 20 + 15 + 25 make 105 bytes; ten quotes, four commas and CR LF bring
    // the line to 121. Accented letters and the euro sign take one byte each.
    QCOMPARE(linea.size(), 121);
    QCOMPARE(Archivo(), linea);
    QCOMPARE(Entradas(), QStringList{QStringLiteral("Gómez")});
    QCOMPARE(Lista()->currentIndex(), -1);
    QCOMPARE(Cajas(), QStringList(5));
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaAltas::altaQueOrdenaPrimero() {
    // Abad has to land ahead of both contacts already on disk, so appending it would fail the
    // test.
    Escribir(Lineas({"Gomez", "Ruiz"}));
    QTest::keyClicks(Caja(0), QStringLiteral("Abad"));
    Pulsar("cmdAltas");

    QCOMPARE(Entradas(), (QStringList{"Abad", "Gomez", "Ruiz"}));
    QCOMPARE(Archivo(), Lineas({"Abad", "Gomez", "Ruiz"}));
    QCOMPARE(Lista()->currentIndex(), -1);
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaAltas::capacidad_data() {
    QTest::addColumn<int>("registros");
    QTest::addColumn<QString>("boton");
    QTest::addColumn<bool>("elegir");
    QTest::addColumn<bool>("rechazado");

    QTest::newRow("agregar el 101") << 100 << "cmdAltas" << false << false;
    QTest::newRow("agregar el 102") << 101 << "cmdAltas" << false << true;
    // With nothing chosen, modifying would need a 102nd place and is refused; with a contact
    // chosen, the count stays at 101.
    QTest::newRow("modificar sin elegir con 101") << 101 << "cmdModificar" << false << true;
    QTest::newRow("modificar el elegido con 101") << 101 << "cmdModificar" << true << false;
}

void PruebaAltas::capacidad() {
    QFETCH(int, registros);
    QFETCH(QString, boton);
    QFETCH(bool, elegir);
    QFETCH(bool, rechazado);
    const QStringList apellidos = Numerados(registros);
    Escribir(Lineas(apellidos));
    if (elegir) {
        Pulsar("cmdVerlista");
        Elegir(1);
        QCOMPARE(Caja(0)->text(), apellidos.first());
        Caja(0)->clear();
    }
    QTest::keyClicks(Caja(0), QStringLiteral("Zurita"));
    Pulsar(qPrintable(boton));

    if (rechazado) {
        QCOMPARE(Archivo(), Lineas(apellidos));
        QCOMPARE(Caja(0)->text(), QStringLiteral("Zurita"));
        QCOMPARE(m_mensajes.size(), 1);
        QCOMPARE(m_mensajes.first().first, Gravedad::Aviso);
        QVERIFY(m_mensajes.first().second.contains(QStringLiteral("101")));
        QVERIFY(m_mensajes.first().second.contains(QStringLiteral("«personas.dat»")));
    } else {
        // Modifying drops the chosen first contact, and Zurita sorts after the remaining surnames,
        // so it is expected last in both cases.
        QStringList esperados = apellidos.mid(elegir ? 1 : 0);
        esperados << QStringLiteral("Zurita");
        QCOMPARE(Archivo(), Lineas(esperados));
        QCOMPARE(Entradas(), esperados);
        QCOMPARE(Caja(0)->text(), QString());
        QVERIFY(m_mensajes.isEmpty());
    }
}

int main(int argc, char* argv[]) {
    return EjecutarPrueba<PruebaAltas>(argc, argv);
}

#include "test_ui_altas.moc"
