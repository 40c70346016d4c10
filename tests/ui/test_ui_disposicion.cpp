// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <memory>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>

#include "tests/ui/base_ventana.h"
#include "ui/frm_personas.h"

using namespace tulmira;

// Pins down how the window looks and how it answers the keyboard and assistive technology: the
// place and text of each control, the fixed size, the tab order, the fonts, the captions and the
// accessible tree. Most cases only read properties of the window in m_ventana.
// enterYEscNoPulsanNada also loads a contact, so that a stray button press would leave a trace,
// and leyendasEnteras may build a second window under a larger application font. The seventeen
// controls listed in controles_data are the same number that ventana and ventanaAccesible count.
class PruebaDisposicion : public BaseVentana {
    Q_OBJECT

private slots:
    void controles_data();
    void controles();
    void ventana();
    void ordenDeTabulacion();
    void enterYEscNoPulsanNada_data();
    void enterYEscNoPulsanNada();
    void etiquetaDeAyuda();
    void nombresAccesibles();
    void leyendasEnteras_data();
    void leyendasEnteras();
    void ventanaAccesible();
};

void PruebaDisposicion::controles_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QRect>("geometria");

    QTest::newRow("Text1_0") << "Text1_0"
                             << "" << QRect(24, 32, 107, 28);
    QTest::newRow("Text1_1") << "Text1_1"
                             << "" << QRect(24, 88, 105, 33);
    QTest::newRow("Text1_2") << "Text1_2"
                             << "" << QRect(24, 144, 105, 33);
    QTest::newRow("Text1_3") << "Text1_3"
                             << "" << QRect(24, 208, 105, 33);
    QTest::newRow("Text1_4") << "Text1_4"
                             << "" << QRect(24, 272, 105, 33);
    QTest::newRow("cmdAltas") << "cmdAltas"
                              << "Agregar contacto" << QRect(152, 40, 105, 33);
    QTest::newRow("cmdModificar") << "cmdModificar"
                                  << "Modificar contacto" << QRect(152, 80, 105, 33);
    QTest::newRow("cmdBajas") << "cmdBajas"
                              << "Eliminar contacto" << QRect(152, 120, 105, 33);
    QTest::newRow("cmdVerlista") << "cmdVerlista"
                                 << "Cargar lista de contactos" << QRect(152, 160, 105, 33);
    QTest::newRow("Label1") << "Label1"
                            << "Apellido:" << QRect(24, 16, 97, 17);
    QTest::newRow("cmdLimpiar") << "cmdLimpiar"
                                << "Limpiar" << QRect(152, 200, 105, 33);
    // The empty text here is not compared: the combo box branch of controles checks the count, the
    // index and the edit settings instead.
    QTest::newRow("list1") << "list1"
                           << "" << QRect(296, 88, 97, 21);
    QTest::newRow("Label2") << "Label2"
                            << "Dirección:" << QRect(24, 128, 105, 17);
    QTest::newRow("Label3") << "Label3"
                            << "Nombre:" << QRect(24, 72, 105, 17);
    QTest::newRow("Label4") << "Label4"
                            << "Teléfono" << QRect(24, 184, 97, 17);
    QTest::newRow("Label5") << "Label5"
                            << "E-mail" << QRect(24, 248, 97, 17);
    QTest::newRow("Label6") << "Label6"
                            << QStringLiteral("Para obtener ayuda, visite ") +
                                   QString::fromLatin1(kDireccionAyuda)
                            << QRect(0, 336, 417, 25);
}

void PruebaDisposicion::controles() {
    QFETCH(QString, nombre);
    QFETCH(QString, texto);
    QFETCH(QRect, geometria);

    auto* control = m_ventana->findChild<QWidget*>(nombre);
    QVERIFY(control);
    // findChild searches at any depth, so the parent is checked too; the geometry is relative to
    // it, and a control nested in a container would give other coordinates.
    QCOMPARE(control->parentWidget(), m_ventana.get());
    QCOMPARE(control->geometry(), geometria);
    // The kind of the control picks the checks, as each class has its own text accessor. Whatever
    // is not a text box, button or label has to be a combo box.
    if (auto* caja = qobject_cast<QLineEdit*>(control)) {
        QCOMPARE(caja->text(), texto);
    } else if (auto* boton = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(boton->text(), texto);
    } else if (auto* etiqueta = qobject_cast<QLabel*>(control)) {
        QCOMPARE(etiqueta->text(), texto);
        // Labels must stay out of the tab order that ordenDeTabulacion walks.
        QCOMPARE(etiqueta->focusPolicy(), Qt::NoFocus);
    } else {
        auto* lista = qobject_cast<QComboBox*>(control);
        QVERIFY(lista);
        QVERIFY(lista->isEditable());
        QCOMPARE(lista->count(), 0);
        QCOMPARE(lista->currentIndex(), -1);
        QCOMPARE(lista->insertPolicy(), QComboBox::NoInsert);
    }
}

void PruebaDisposicion::ventana() {
    QCOMPARE(m_ventana->windowTitle(), QStringLiteral("Tulmira"));
    QCOMPARE(m_ventana->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 17);

    QCOMPARE(m_ventana->size(), QSize(418, 369));
    m_ventana->resize(600, 500);
    QCOMPARE(m_ventana->size(), QSize(418, 369));

    // Each size is its XPM, pixel for pixel.
    const QIcon icono = m_ventana->windowIcon();
    for (const int lado : {16, 32}) {
        QVERIFY(icono.availableSizes().contains(QSize(lado, lado)));
        const QImage xpm =
            QImage(QStringLiteral(TULMIRA_FUENTES "/resources/tulmira-%1.xpm").arg(lado), "XPM");
        QVERIFY(!xpm.isNull());
        QCOMPARE(icono.pixmap(lado, lado).toImage().convertToFormat(QImage::Format_ARGB32),
                 xpm.convertToFormat(QImage::Format_ARGB32));
    }

    QCOMPARE(QApplication::focusWidget(), Caja(0));
    for (const QPushButton* boton : m_ventana->findChildren<QPushButton*>()) {
        QVERIFY(!boton->isDefault());
        QVERIFY(!boton->autoDefault());
    }
    QVERIFY(!QFileInfo::exists(QStringLiteral("personas.dat")));
}

void PruebaDisposicion::ordenDeTabulacion() {
    // Focus starts in Text1_0, so the list begins with the next box and ends where the walk
    // started. Eleven presses cover the five boxes, five buttons and the list, and show that the
    // order wraps round.
    const QStringList esperado = {"Text1_1",    "Text1_2",      "Text1_3",  "Text1_4",
                                  "cmdAltas",   "cmdModificar", "cmdBajas", "cmdVerlista",
                                  "cmdLimpiar", "list1",        "Text1_0"};
    QStringList recorrido;
    for (int i = 0; i < esperado.size(); ++i) {
        // Each Tab goes to whichever widget has the focus now, so one wrong step shifts the rest
        // of the recorded path.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* foco = QApplication::focusWidget();
        QVERIFY(foco);
        // The editable list's text part holds the focus on the list's behalf.
        recorrido << (foco->parentWidget() == Lista() ? Lista()->objectName() : foco->objectName());
    }
    QCOMPARE(recorrido, esperado);
}

void PruebaDisposicion::enterYEscNoPulsanNada_data() {
    QTest::addColumn<QString>("foco");
    QTest::newRow("en la caja") << "Text1_0";
    QTest::newRow("en Agregar contacto") << "cmdAltas";
    QTest::newRow("en Eliminar contacto") << "cmdBajas";
    QTest::newRow("en la lista") << "list1";
}

void PruebaDisposicion::enterYEscNoPulsanNada() {
    QFETCH(QString, foco);
    // With Abad loaded and chosen, an unwanted press shows: adding or deleting would change the
    // file, and clearing would empty the boxes.
    Escribir(Lineas({"Abad"}));
    Pulsar("cmdVerlista");
    Elegir(1);
    auto* control = m_ventana->findChild<QWidget*>(foco);
    control->setFocus();
    // Taken after the focus moves, so the comparison covers only what the keys do.
    const QStringList cajas = Cajas();

    // Return and the keypad's Enter are different keys in Qt, so both are tried along with Escape.
    for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(control, tecla);
    }
    QCOMPARE(Archivo(), Lineas({"Abad"}));
    QCOMPARE(Cajas(), cajas);
    QCOMPARE(Entradas(), QStringList{"Abad"});
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaDisposicion::etiquetaDeAyuda() {
    auto* etiqueta = m_ventana->findChild<QLabel*>(QStringLiteral("Label6"));
    QCOMPARE(etiqueta->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(etiqueta->alignment(), Qt::AlignCenter);
    QCOMPARE(etiqueta->font().pointSizeF(), 9.75);
    QCOMPARE(etiqueta->font().weight(), QFont::Normal);
    QCOMPARE(etiqueta->font().styleHint(), QFont::SansSerif);
    // The font that asking for Tahoma gives, Tahoma itself where it is installed, asked for by the
    // name of a family that is installed.
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(9.75);
    tahoma.setStyleHint(QFont::SansSerif);
    const QFontInfo mostrada(etiqueta->font());
    QCOMPARE(mostrada.family(), QFontInfo(tahoma).family());
    QCOMPARE(mostrada.pixelSize(), QFontInfo(tahoma).pixelSize());
    QCOMPARE(etiqueta->font().families(), QStringList{mostrada.family()});
    QVERIFY(QString::fromLatin1(kDireccionAyuda).startsWith(QStringLiteral("https://")));
    // With whatever font stands in for Tahoma, the line is shown whole.
    QVERIFY(etiqueta->fontMetrics().horizontalAdvance(etiqueta->text()) <= etiqueta->width());
}

void PruebaDisposicion::nombresAccesibles() {
    // Listed in the order of the boxes, not of the label numbers: Label3 is the caption of box 1
    // and Label2 of box 2.
    const QStringList etiquetas = {"Label1", "Label3", "Label2", "Label4", "Label5"};
    for (int i = 0; i < 5; ++i) {
        auto* etiqueta = m_ventana->findChild<QLabel*>(etiquetas[i]);
        // The buddy link ties a caption to its box, and Qt takes the box's accessible name from
        // it.
        QCOMPARE(etiqueta->buddy(), Caja(i));
        QAccessibleInterface* accesible = QAccessible::queryAccessibleInterface(Caja(i));
        QCOMPARE(accesible->text(QAccessible::Name), etiqueta->text());
    }
    for (QPushButton* boton : m_ventana->findChildren<QPushButton*>()) {
        QAccessibleInterface* accesible = QAccessible::queryAccessibleInterface(boton);
        QCOMPARE(accesible->text(QAccessible::Name), boton->text());
    }
    // The list has no caption of its own, so it is only required to have some name.
    QVERIFY(!QAccessible::queryAccessibleInterface(Lista())->text(QAccessible::Name).isEmpty());
}

void PruebaDisposicion::leyendasEnteras_data() {
    QTest::addColumn<QString>("boton");
    QTest::addColumn<int>("puntosEscritorio");
    for (const char* boton :
         {"cmdAltas", "cmdModificar", "cmdBajas", "cmdVerlista", "cmdLimpiar"}) {
        // Zero keeps the window the fixture already has; 14 asks for a second one built under a 14
        // point application font.
        QTest::newRow(boton) << boton << 0;
        QTest::addRow("%s, escritorio a 14 pt", boton) << boton << 14;
    }
}

// The caption, wrapped as it needs, fits inside the button's contents, and what is painted
// stays there.
void PruebaDisposicion::leyendasEnteras() {
    QFETCH(QString, boton);
    QFETCH(int, puntosEscritorio);
    // A desktop with a larger default font gets the same layout.
    std::unique_ptr<frmPersonas> otra;
    // Kept so that the font can be put back before the first check: a failed QVERIFY returns at
    // once and would otherwise leave the large font set for later rows.
    const QFont fuenteEscritorio = QApplication::font();
    if (puntosEscritorio > 0) {
        QFont grande = fuenteEscritorio;
        grande.setPointSize(puntosEscritorio);
        QApplication::setFont(grande);
        // Built while the large font is in force, since the window in m_ventana was created under
        // the normal one.
        otra = std::make_unique<frmPersonas>();
        otra->show();
        QApplication::setFont(fuenteEscritorio);
    }
    auto* control = (otra ? otra.get() : m_ventana.get())->findChild<QPushButton*>(boton);
    const QString leyenda = control->text();
    // The wrapping has to come from painting; a line break written into the text would also end up
    // in the accessible name.
    QVERIFY(!leyenda.contains(u'\n'));

    QStyleOptionButton opcion;
    opcion.initFrom(control);
    opcion.rect = control->rect();
    // The contents rectangle is what the style leaves for text inside the button's frame, so it is
    // smaller than the button's full 105 by 33.
    const QRect contenido =
        control->style()->subElementRect(QStyle::SE_PushButtonContents, &opcion, control);
    // Measures the caption as if wrapped at words and centred in that rectangle; a word too wide
    // or a line too many makes the result stick out.
    const QRect ocupado =
        control->fontMetrics().boundingRect(contenido, Qt::AlignCenter | Qt::TextWordWrap, leyenda);
    QVERIFY2(contenido.contains(ocupado), qPrintable(leyenda));

    // Two pictures of the button, with and without its caption, differ only where the text was
    // painted; frame and background cancel out. The caption is put back afterwards.
    const QImage conLeyenda = control->grab().toImage();
    control->setText(QString());
    const QImage sinLeyenda = control->grab().toImage();
    control->setText(leyenda);
    QCOMPARE(conLeyenda.size(), sinLeyenda.size());
    // Starts null and grows to the smallest rectangle around the differing pixels: differences at
    // (10, 5) and (12, 8) give x from 10 to 12 and y from 5 to 8.
    QRect pintado;
    for (int y = 0; y < conLeyenda.height(); ++y) {
        for (int x = 0; x < conLeyenda.width(); ++x) {
            if (conLeyenda.pixel(x, y) != sinLeyenda.pixel(x, y)) {
                pintado |= QRect(x, y, 1, 1);
            }
        }
    }
    // No difference at all would mean that the caption was never painted.
    QVERIFY(!pintado.isEmpty());
    QVERIFY2(contenido.contains(pintado), qPrintable(leyenda));
    // A style may clip a long caption to the contents: one that is wider must be painted wrapped.
    const QFontMetrics medidas = control->fontMetrics();
    if (medidas.horizontalAdvance(leyenda) > contenido.width()) {
        // Text taller than one line of the font is the sign that it was wrapped and not cut off at
        // the sides.
        QVERIFY2(pintado.height() > medidas.height(), qPrintable(leyenda));
    }
}

void PruebaDisposicion::ventanaAccesible() {
    QAccessibleInterface* ventana = QAccessible::queryAccessibleInterface(m_ventana.get());
    QVERIFY(ventana != nullptr);
    // A screen reader announces a frame, not a filler.
    QCOMPARE(ventana->role(), QAccessible::Window);
    QCOMPARE(ventana->text(QAccessible::Name), QStringLiteral("Tulmira"));
    QVERIFY(!ventana->state().invisible);
    // Below it, the same seventeen controls, each box still labelled by its caption.
    QCOMPARE(ventana->childCount(), 17);
    const QStringList etiquetas = {"Label1", "Label3", "Label2", "Label4", "Label5"};
    for (int i = 0; i < 5; ++i) {
        QAccessibleInterface* caja = QAccessible::queryAccessibleInterface(Caja(i));
        // Each box hangs directly from the window, and the window has to list it in turn, so a
        // screen reader can walk the tree both ways.
        QCOMPARE(caja->parent(), ventana);
        QVERIFY(ventana->indexOfChild(caja) >= 0);
        const auto relaciones = caja->relations(QAccessible::Label);
        // Exactly one label per box: a second one would make its announced name ambiguous.
        QCOMPARE(relaciones.size(), 1);
        QCOMPARE(relaciones.first().first->object()->objectName(), etiquetas[i]);
    }
}

int main(int argc, char* argv[]) {
    return EjecutarPrueba<PruebaDisposicion>(argc, argv);
}

#include "test_ui_disposicion.moc"
