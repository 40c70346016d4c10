// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include "tests/ui/base_ventana.h"
#include "ui/mensajes.h"

using namespace tulmira;

class PruebaLista : public BaseVentana {
    Q_OBJECT

private slots:
    void cargarDesdeElCodigoNoElige();
    void elegirTerceraEntrada_data();
    void elegirTerceraEntrada();
    void ruedaSobreLaLista_data();
    void ruedaSobreLaLista();
    void elegirMasAllaDelFinal();
    void elegirTrasElRegistro255_data();
    void elegirTrasElRegistro255();
};

// Loading fills the list from code: no entry gets selected, so nothing is shown.
void PruebaLista::cargarDesdeElCodigoNoElige() {
    Escribir(Lineas({"Ruiz", "Abad"}));
    QTest::keyClicks(Caja(0), QStringLiteral("Texto"));
    Pulsar("cmdVerlista");
    const QByteArray ordenado = Archivo();
    QCOMPARE(ordenado, Lineas({"Abad", "Ruiz"}));
    Pulsar("cmdVerlista");

    QCOMPARE(Archivo(), ordenado);
    QCOMPARE(Entradas(), (QStringList{"Abad", "Ruiz"}));
    QCOMPARE(Lista()->currentIndex(), -1);
    QCOMPARE(Lista()->currentText(), QString());
    QCOMPARE(Cajas(), (QStringList{"Texto", "", "", "", ""}));
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaLista::elegirTerceraEntrada_data() {
    QTest::addColumn<bool>("raton");
    QTest::newRow("con las flechas") << false;
    QTest::newRow("con el ratón") << true;
}

void PruebaLista::elegirTerceraEntrada() {
    QFETCH(bool, raton);
    Escribir(Linea("Ruiz") + Linea("Abad") +
             Linea("Gomez", "  Luis", "  Calle Mayor 1 ", "600 111 222", "luis@ejemplo.es") +
             Linea("Bravo"));
    Pulsar("cmdVerlista");
    QCOMPARE(Entradas(), (QStringList{"Abad", "Bravo", "Gomez", "Ruiz"}));

    if (raton) {
        Lista()->showPopup();
        QAbstractItemView* vista = Lista()->view();
        QVERIFY(QTest::qWaitForWindowExposed(vista->window()));
        const QPoint punto = vista->visualRect(vista->model()->index(2, 0)).center();
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, punto,
                          QApplication::doubleClickInterval() + 50);
    } else {
        Elegir(3);
    }

    QCOMPARE(Lista()->currentIndex(), 2);
    QCOMPARE(Cajas(),
             (QStringList{"Gomez", "Luis", "Calle Mayor 1", "600 111 222", "luis@ejemplo.es"}));
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaLista::ruedaSobreLaLista_data() {
    QTest::addColumn<int>("pulsaciones");
    QTest::addColumn<int>("giro");
    QTest::newRow("nada elegido, hacia abajo") << 0 << -120;
    QTest::newRow("Abad elegida, hacia abajo") << 1 << -120;
    QTest::newRow("Bravo elegida, hacia arriba") << 2 << 120;
}

// A wheel turned while the pointer rests over the list, focus elsewhere, picks nothing: it would
// overwrite the typing and select the contact that delete then removes.
void PruebaLista::ruedaSobreLaLista() {
    QFETCH(int, pulsaciones);
    QFETCH(int, giro);
    Escribir(Lineas({"Abad", "Bravo"}));
    Pulsar("cmdVerlista");
    Elegir(pulsaciones);
    const int elegido = Lista()->currentIndex();
    QCOMPARE(elegido, pulsaciones - 1);
    Caja(1)->setFocus();
    QTest::keyClicks(Caja(1), QStringLiteral("Texto"));
    const QStringList cajas = Cajas();

    // Over the text part and over the arrow.
    for (QWidget* destino :
         {static_cast<QWidget*>(Lista()->lineEdit()), static_cast<QWidget*>(Lista())}) {
        const QPointF punto = QRectF(destino->rect()).center();
        QWheelEvent rueda(punto, destino->mapToGlobal(punto), QPoint(), QPoint(0, giro),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(destino, &rueda);
    }

    QCOMPARE(Lista()->currentIndex(), elegido);
    QCOMPARE(Cajas(), cajas);
    QCOMPARE(QApplication::focusWidget(), Caja(1));
    QVERIFY(m_mensajes.isEmpty());
}

// A file that ends before the selected position shows its last record.
void PruebaLista::elegirMasAllaDelFinal() {
    Escribir(Linea("Abad", "Luis") + Linea("Bravo") + Linea("Cano"));
    Pulsar("cmdVerlista");
    Escribir(Linea("Abad", "Luis"));
    Elegir(3);
    QCOMPARE(Lista()->currentText(), QStringLiteral("Cano"));
    QCOMPARE(Cajas(), (QStringList{"Abad", "Luis", "", "", ""}));
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaLista::elegirTrasElRegistro255_data() {
    QTest::addColumn<int>("entrada");
    QTest::addColumn<bool>("desborda");
    QTest::newRow("entrada 255") << 255 << false;
    QTest::newRow("entrada 256") << 256 << true;
    QTest::newRow("entrada 300") << 300 << true;
}

// The reading loop counts records in 8 bits, like the deletion: past the 256th it stops with an
// overflow rather than wrap round to another record. Loading refuses such a file, so the list is
// filled here from code.
void PruebaLista::elegirTrasElRegistro255() {
    QFETCH(int, entrada);
    QFETCH(bool, desborda);
    const QStringList apellidos = Numerados(400);
    Escribir(Lineas(apellidos));
    Lista()->addItems(apellidos);
    Lista()->setCurrentIndex(entrada);
    QTest::keyClicks(Caja(4), QStringLiteral("Texto"));

    emit Lista()->activated(entrada);

    if (desborda) {
        QCOMPARE(m_mensajes.size(), 1);
        QCOMPARE(m_mensajes.first().first, Gravedad::Error);
        QVERIFY(m_mensajes.first().second.startsWith(QStringLiteral("Desbordamiento")));
        QVERIFY(m_mensajes.first().second.contains(QStringLiteral("«personas.dat»")));
        QCOMPARE(Cajas(), (QStringList{"", "", "", "", "Texto"}));
    } else {
        QVERIFY(m_mensajes.isEmpty());
        QCOMPARE(Cajas(), (QStringList{apellidos[entrada], "", "", "", ""}));
    }
    QCOMPARE(Archivo(), Lineas(apellidos));
}

int main(int argc, char* argv[]) {
    return EjecutarPrueba<PruebaLista>(argc, argv);
}

#include "test_ui_lista.moc"
