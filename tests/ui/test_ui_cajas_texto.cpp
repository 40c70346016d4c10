// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include "tests/ui/base_ventana.h"

using namespace tulmira;

// Checks what the window's text boxes let in, whichever way the text arrives: typed, pasted,
// committed by an input method, picked from the context menu or dropped. The table-driven cases
// pair a _data method with a slot of the same name, and two of them share Introducir to set up a
// box and deliver the input. Expected texts follow one order of work: compose or fold each
// character to Windows-1252, drop what has no equivalent, and only then cut at the box's length.
// Several cases also check the cursor or the selection.
class PruebaCajasTexto : public BaseVentana {
    Q_OBJECT

private slots:
    void limiteDeCaracteres_data();
    void limiteDeCaracteres();
    void caracteresRechazados_data();
    void caracteresRechazados();
    void letrasPlegadas_data();
    void letrasPlegadas();
    void rechazadosSobreSeleccion_data();
    void rechazadosSobreSeleccion();
    void pegarDesdeElMenu();
    void soltarTextoEnUnaCaja();
};

void PruebaCajasTexto::limiteDeCaracteres_data() {
    QTest::addColumn<int>("caja");
    QTest::addColumn<int>("ancho");
    QTest::newRow("Apellido") << 0 << 25;
    QTest::newRow("Nombre") << 1 << 20;
    QTest::newRow("Direccion") << 2 << 20;
    QTest::newRow("Telefono") << 3 << 15;
    QTest::newRow("Email") << 4 << 25;
}

void PruebaCajasTexto::limiteDeCaracteres() {
    QFETCH(int, caja);
    QFETCH(int, ancho);
    // One letter more than the box holds: for a width of 15 this is the 16 letters a to p, and p
    // must be lost. The widest box, 25, uses all 26 letters.
    const QString texto = QStringLiteral("abcdefghijklmnopqrstuvwxyz").left(ancho + 1);
    QTest::keyClicks(Caja(caja), texto);
    QCOMPARE(Caja(caja)->text(), texto.left(ancho));
    // With everything selected the paste replaces the old text, so the limit is tested on the full
    // incoming text and not on the room left.
    Caja(caja)->selectAll();
    QApplication::clipboard()->setText(texto);
    QTest::keyClick(Caja(caja), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Caja(caja)->text(), texto.left(ancho));
}

void PruebaCajasTexto::caracteresRechazados_data() {
    QTest::addColumn<QString>("inicial");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("pegar");
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<int>("cursorEsperado");

    QTest::newRow("comillas tecleadas") << "" << 0 << false << "Ab\"ad"
                                        << "Abad" << 4;
    QTest::newRow("admitidos de Windows-1252")
        << "" << 0 << false << QStringLiteral("Ñoño Šó 5 €") << QStringLiteral("Ñoño Šó 5 €") << 11;
    // Ł and ź are not in Windows-1252 and become L and z, while ó is and stays. No letter is lost,
    // so the cursor ends at 4.
    QTest::newRow("fuera de Windows-1252 tecleados")
        << "" << 0 << false << QStringLiteral("Łódź") << QStringLiteral("Lódz") << 4;
    // Other scripts are refused at the keystroke.
    QTest::newRow("otra escritura tecleada")
        << "" << 0 << false << QStringLiteral("Жуков") << "" << 0;
    // Latin letters fold and Cyrillic ones vanish, but the space between the words is valid and
    // stays, which makes the expected length 6.
    QTest::newRow("otra escritura pegada")
        << "" << 0 << true << QStringLiteral("Łamač Жуков") << "Lamac " << 6;
    QTest::newRow("comillas y saltos de línea pegados") << "" << 0 << true << "a\"b\r\nc"
                                                        << "abc" << 3;
    // The cursor moves past the one character that got in, from 2 to 3, not past the three that
    // were pasted.
    QTest::newRow("pegado en medio") << "Abad" << 2 << true << "\"x\""
                                     << "Abxad" << 3;
    // The emoji is a surrogate pair, two UTF-16 units, and both must go together; half a pair left
    // behind would spoil the text and the cursor.
    QTest::newRow("fuera del plano básico pegado")
        << "" << 0 << true << QStringLiteral("😀a€") << QStringLiteral("a€") << 2;
    // Refused characters take no room: the rest of the paste fills what is left.
    QTest::newRow("pegado cerca del límite")
        << QString(18, u'a') << 18 << true << "\"bc" << (QString(18, u'a') + "bc") << 20;
    // The paste has 24 UTF-16 units for a box of 20. Cutting before filtering would leave 16
    // letters instead of 20.
    QTest::newRow("fuera del plano básico pegado sin sitio")
        << "" << 0 << true << (QStringLiteral("😀😀") + QString(20, u'x')) << QString(20, u'x') << 20;
    // Decomposed letters that Windows-1252 holds composed keep their accents.
    QTest::newRow("descompuesto pegado")
        << "" << 0 << true << QStringLiteral("Jose\u0301") << QStringLiteral("José") << 4;
    // Typed one key at a time, the n is already in the box when the tilde arrives, so the mark has
    // to join the letter before the cursor.
    QTest::newRow("descompuesto tecleado")
        << "" << 0 << false << QStringLiteral("Mun\u0303oz") << QStringLiteral("Muñoz") << 5;
    // Composed before the length limit cuts, each accented letter takes one place.
    QTest::newRow("descompuesto pegado cerca del límite")
        << QString(18, u'a') << 18 << true << QStringLiteral("e\u0301n\u0303")
        << (QString(18, u'a') + QStringLiteral("éñ")) << 20;
    // A composition Windows-1252 lacks loses only its accent, never the letter.
    QTest::newRow("descompuesto fuera de Windows-1252 pegado")
        << "" << 0 << true << QStringLiteral("Gw\u0302en") << "Gwen" << 4;
    // Windows-1252 has no u with a tilde, so the lone mark is dropped and the u already in the box
    // stays as it was, with the cursor after it.
    QTest::newRow("acento que no compone tecleado")
        << "Mu" << 2 << false << QStringLiteral("\u0303") << "Mu" << 2;
}

enum class Entrada { Tecleada, Pegada, MetodoDeEntrada, Soltada };
Q_DECLARE_METATYPE(Entrada)

namespace {

// Types `inicial`, puts the cursor at `cursor`, then brings `entrada` in the way `modo` says.
void Introducir(QLineEdit* caja, const QString& inicial, int cursor, Entrada modo,
                const QString& entrada) {
    QTest::keyClicks(caja, inicial);
    caja->setCursorPosition(cursor);
    switch (modo) {
        case Entrada::Tecleada:
            Teclear(caja, entrada);
            break;
        case Entrada::Pegada:
            QApplication::clipboard()->setText(entrada);
            QTest::keyClick(caja, Qt::Key_V, Qt::ControlModifier);
            break;
        case Entrada::MetodoDeEntrada: {
            QInputMethodEvent evento;
            evento.setCommitString(entrada);
            QApplication::sendEvent(caja, &evento);
            break;
        }
        // Dropped where the cursor is.
        case Entrada::Soltada: {
            QMimeData datos;
            datos.setText(entrada);
            const QPoint punto = caja->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            QDragEnterEvent entrar(punto, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(caja, &entrar);
            QDropEvent soltar(punto, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(caja, &soltar);
            break;
        }
    }
}

}  // namespace

void PruebaCajasTexto::caracteresRechazados() {
    QFETCH(QString, inicial);
    QFETCH(int, cursor);
    QFETCH(bool, pegar);
    QFETCH(QString, entrada);
    QFETCH(QString, esperado);
    QFETCH(int, cursorEsperado);

    // Box 1 is 20 characters wide; the rows that start from 18 letters rely on that to leave
    // exactly two places.
    QLineEdit* caja = Caja(1);
    Introducir(caja, inicial, cursor, pegar ? Entrada::Pegada : Entrada::Tecleada, entrada);
    QCOMPARE(caja->text(), esperado);
    QCOMPARE(caja->cursorPosition(), cursorEsperado);
}

void PruebaCajasTexto::letrasPlegadas_data() {
    QTest::addColumn<Entrada>("modo");
    QTest::addColumn<QString>("inicial");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<int>("cursorEsperado");
    const QString compuesto = QStringLiteral("Ștefănescu");
    const QString descompuesto = QStringLiteral("S\u0326tefa\u0306nescu");
    const std::pair<const char*, Entrada> modos[] = {
        {"tecleado", Entrada::Tecleada},
        {"pegado", Entrada::Pegada},
        {"por el método de entrada", Entrada::MetodoDeEntrada}};
    for (const auto& [nombre, modo] : modos) {
        QTest::addRow("compuesto %s", nombre)
            << modo << "" << 0 << compuesto << QStringLiteral("Stefanescu") << 10;
        QTest::addRow("descompuesto %s", nombre)
            << modo << "" << 0 << descompuesto << QStringLiteral("Stefanescu") << 10;
        // The accent Windows-1252 has stays; the cursor ends after what came in.
        QTest::addRow("en medio %s", nombre)
            << modo << "Szke" << 2 << QStringLiteral("ő") << QStringLiteral("Szöke") << 3;
        // A letter with no nearest one is written as an import writes it.
        QTest::addRow("sin letra cercana %s", nombre)
            << modo << "" << 0 << QStringLiteral("Ĳsselmeer ǆ") << QStringLiteral("IJsselmeer dz")
            << 13;
    }
    // Folded before the length limit cuts, however it comes in: each letter takes one place.
    const std::pair<const char*, Entrada> todos[] = {
        {"tecleado", Entrada::Tecleada},
        {"pegado", Entrada::Pegada},
        {"por el método de entrada", Entrada::MetodoDeEntrada},
        {"soltado", Entrada::Soltada}};
    for (const auto& [nombre, modo] : todos) {
        QTest::addRow("descompuesto cerca del límite %s", nombre)
            << modo << QString(17, u'a') << 17 << descompuesto << (QString(17, u'a') + "Ste") << 20;
        QTest::addRow("acentos descompuestos cerca del límite %s", nombre)
            << modo << QString(18, u'a') << 18 << QStringLiteral("e\u0301n\u0303")
            << (QString(18, u'a') + QStringLiteral("éñ")) << 20;
    }
    // A full box still takes an accent into its last letter.
    for (const auto& [nombre, modo] : modos) {
        QTest::addRow("acento con la caja llena %s", nombre)
            << modo << (QString(19, u'a') + u'e') << 20 << QStringLiteral("\u0301")
            << (QString(19, u'a') + QStringLiteral("é")) << 20;
    }
}

void PruebaCajasTexto::letrasPlegadas() {
    QFETCH(Entrada, modo);
    QFETCH(QString, inicial);
    QFETCH(int, cursor);
    QFETCH(QString, entrada);
    QFETCH(QString, esperado);
    QFETCH(int, cursorEsperado);

    QLineEdit* caja = Caja(1);
    Introducir(caja, inicial, cursor, modo, entrada);
    QCOMPARE(caja->text(), esperado);
    QCOMPARE(caja->cursorPosition(), cursorEsperado);
}

void PruebaCajasTexto::rechazadosSobreSeleccion_data() {
    QTest::addColumn<bool>("pegar");
    QTest::addColumn<QString>("entrada");
    QTest::newRow("comillas y Ж tecleadas") << false << QStringLiteral("\"Ж");
    QTest::newRow("acento suelto tecleado") << false << QStringLiteral("\u0301");
    QTest::newRow("emoji pegado") << true << QStringLiteral("😀");
    QTest::newRow("comillas y saltos de línea pegados") << true << "\"\r\n\"";
    // Pasting an empty text counts as input with nothing acceptable in it, so it must not delete
    // the selection either.
    QTest::newRow("portapapeles vacío") << true << "";
}

// Input that brings only refused characters leaves the box as it was: it does not even replace
// the selected text.
void PruebaCajasTexto::rechazadosSobreSeleccion() {
    QFETCH(bool, pegar);
    QFETCH(QString, entrada);
    QLineEdit* caja = Caja(0);
    QTest::keyClicks(caja, QStringLiteral("Abad"));
    caja->selectAll();
    if (pegar) {
        QApplication::clipboard()->setText(entrada);
        QTest::keyClick(caja, Qt::Key_V, Qt::ControlModifier);
    } else {
        Teclear(caja, entrada);
    }
    QCOMPARE(caja->text(), QStringLiteral("Abad"));
    QCOMPARE(caja->selectedText(), QStringLiteral("Abad"));
    // Typing B replaces the whole word only if the selection is still in effect, which comparing
    // the text alone would not show.
    Teclear(caja, QStringLiteral("B"));
    QCOMPARE(caja->text(), QStringLiteral("B"));
}

// The context menu's paste filters like Ctrl+V does.
void PruebaCajasTexto::pegarDesdeElMenu() {
    QLineEdit* caja = Caja(3);
    // Thirteen digits leave two places in the box of 15, so the 2 and the 3 fit only if the quote
    // takes none.
    QTest::keyClicks(caja, QString(13, u'1'));
    QApplication::clipboard()->setText(QStringLiteral("\"23"));
    bool pegado = false;
    // The timer is armed before the event is sent because pegado is checked as soon as sendEvent
    // returns: the lambda has to run while that call still has the menu open. A failed QVERIFY in
    // here leaves just the lambda, and pegado, still false, then fails the test itself.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* accion : menu->actions()) {
            // Qt puts the shortcut after a tab in the action's text, so Paste is found by its key
            // and not by a caption that changes with the language.
            const QString atajo =
                QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
            if (accion->text().endsWith(u'\t' + atajo)) {
                accion->trigger();
                pegado = true;
            }
        }
        menu->close();
    });
    QContextMenuEvent evento(QContextMenuEvent::Mouse, QPoint(5, 5),
                             caja->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(caja, &evento);
    QVERIFY(pegado);
    QCOMPARE(caja->text(), QString(13, u'1') + "23");
}

// A text box still takes dropped text as its own, even over the window that takes vCard files.
void PruebaCajasTexto::soltarTextoEnUnaCaja() {
    // The drag events keep only a pointer to this object, so it has to outlive all three of them.
    QMimeData datos;
    datos.setText(QStringLiteral("Ab\"ad"));
    const QPoint centro = Caja(0)->rect().center();
    QDragEnterEvent entrar(centro, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Caja(0), &entrar);
    // The box must accept the drag on entering; the move and the drop follow in the order a real
    // drag would send them.
    QVERIFY(entrar.isAccepted());
    QDragMoveEvent mover(centro, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Caja(0), &mover);
    QDropEvent soltar(centro, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Caja(0), &soltar);
    // Lets work queued by the drop run first, so that a question asked late would still show up in
    // m_preguntas.
    QCoreApplication::processEvents();

    QCOMPARE(Caja(0)->text(), QStringLiteral("Abad"));
    QVERIFY(m_preguntas.isEmpty());
}

int main(int argc, char* argv[]) {
    return EjecutarPrueba<PruebaCajasTexto>(argc, argv);
}

#include "test_ui_cajas_texto.moc"
