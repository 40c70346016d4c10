// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSaveFile>
#include <QTest>
#include <QTimer>

#include "tests/ui/base_ventana.h"
#include "ui/frm_personas.h"
#include "ui/mensajes.h"

using namespace tulmira;

namespace {

// As another program that writes a new file and renames it over the old one.
void Reemplazar(const QByteArray& bytes) {
    // QSaveFile writes to a temporary file, so personas.dat keeps its old bytes until commit()
    // renames the new one over it. A failed check ends this helper, not the calling test.
    QSaveFile archivo(QStringLiteral("personas.dat"));
    QVERIFY(archivo.open(QIODevice::WriteOnly));
    QCOMPARE(archivo.write(bytes), bytes.size());
    QVERIFY(archivo.commit());
}

}  // namespace

// Drives the form as a user would: write personas.dat, press cmdVerlista to load it, pick an entry
// with Elegir, press cmdBajas or cmdModificar, then compare the file, the list, the boxes and the
// captured messages. Elegir counts from 1, so Elegir(1) leaves currentIndex at 0. A deletion
// leaves temp.tmp behind, so its absence shows that none got that far, and a directory of that
// name, made beforehand, forces the delete step to fail.
class PruebaModificarEliminar : public BaseVentana {
    Q_OBJECT

private slots:
    void modificarAbadAZurita();
    void modificarSinElegir();
    void eliminarElUnicoContacto();
    void eliminarSinElegirNoHaceNada_data();
    void eliminarSinElegirNoHaceNada();
    void listaDesactualizada_data();
    void listaDesactualizada();
    void apellidosIguales_data();
    void apellidosIguales();
    void mensajeEnTextoPlano();
    void eliminarQueFalla();
    void modificarQueFalla_data();
    void modificarQueFalla();
};

// With a selection, modify puts the edited record in and takes the old one out, so the file still
// holds three contacts. The new surname moves the record from first to last, with its unedited
// fields.
void PruebaModificarEliminar::modificarAbadAZurita() {
    Escribir(Linea("Abad", "Ana", "C/ Uno 1", "111", "ana@ejemplo.es") + Linea("Bravo") +
             Linea("Cano"));
    Pulsar("cmdVerlista");
    Elegir(1);
    QCOMPARE(Cajas(), (QStringList{"Abad", "Ana", "C/ Uno 1", "111", "ana@ejemplo.es"}));

    QTest::keyClick(Caja(0), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Caja(0), QStringLiteral("Zurita"));
    Pulsar("cmdModificar");

    QCOMPARE(Entradas(), (QStringList{"Bravo", "Cano", "Zurita"}));
    QCOMPARE(Archivo(), Linea("Bravo") + Linea("Cano") +
                            Linea("Zurita", "Ana", "C/ Uno 1", "111", "ana@ejemplo.es"));
    // Index 0 now belongs to Bravo: a selection kept there would point the next delete at the
    // wrong contact.
    QCOMPARE(Lista()->currentIndex(), -1);
    QCOMPARE(Cajas(), QStringList(5));
    QVERIFY(m_mensajes.isEmpty());
}

// Without a selection modify only appends: the list shows the change at the next load.
void PruebaModificarEliminar::modificarSinElegir() {
    Escribir(Lineas({"Abad", "Bravo"}));
    Pulsar("cmdVerlista");
    QTest::keyClicks(Caja(0), QStringLiteral("Zurita"));
    QTest::keyClicks(Caja(1), QStringLiteral("Eva"));
    Pulsar("cmdModificar");

    // With nothing selected there is no old version to delete, and the press does not reload:
    // three records in the file, two entries in the list.
    QCOMPARE(Archivo(), Lineas({"Abad", "Bravo"}) + Linea("Zurita", "Eva"));
    QCOMPARE(Entradas(), (QStringList{"Abad", "Bravo"}));
    QCOMPARE(Cajas(), QStringList(5));
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaModificarEliminar::eliminarElUnicoContacto() {
    Escribir(Linea("Abad", "Ana"));
    Pulsar("cmdVerlista");
    Elegir(1);
    QCOMPARE(Caja(1)->text(), QStringLiteral("Ana"));
    Pulsar("cmdBajas");

    QCOMPARE(QFileInfo(QStringLiteral("personas.dat")).size(), 0);
    QVERIFY(QFileInfo::exists(QStringLiteral("temp.tmp")));
    QCOMPARE(Lista()->count(), 0);
    QCOMPARE(Lista()->currentIndex(), -1);
    QCOMPARE(Cajas(), QStringList(5));
    QVERIFY(m_mensajes.isEmpty());
}

// `modo` picks the steps that lead to a list with no selected entry; the other columns say what
// the list's text and the surname box must hold by then.
void PruebaModificarEliminar::eliminarSinElegirNoHaceNada_data() {
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("textoDeLista");
    QTest::addColumn<QString>("apellidoEnCaja");

    QTest::newRow("nada elegido") << "nada"
                                  << ""
                                  << "Texto";
    // QComboBox itself would select the entry that equals the typed text on Enter or focus loss.
    QTest::newRow("nombre de una entrada tecleado") << "teclear"
                                                    << "Bravo"
                                                    << "Texto";
    // Picking Abad replaces "Texto" in the surname box, and editing the list's text afterwards
    // leaves the box alone: hence "XAbad" in one and "Abad" in the other.
    QTest::newRow("entrada elegida y luego editada") << "editar"
                                                     << "XAbad"
                                                     << "Abad";
}

void PruebaModificarEliminar::eliminarSinElegirNoHaceNada() {
    QFETCH(QString, modo);
    QFETCH(QString, textoDeLista);
    QFETCH(QString, apellidoEnCaja);
    const QByteArray inicial = Lineas({"Abad", "Bravo"});
    Escribir(inicial);
    Pulsar("cmdVerlista");
    QTest::keyClicks(Caja(0), QStringLiteral("Texto"));

    QLineEdit* textoLista = Lista()->lineEdit();
    if (modo == QLatin1String("teclear")) {
        Lista()->setFocus();
        QTest::keyClicks(textoLista, textoDeLista);
        QTest::keyClick(textoLista, Qt::Key_Return);
    } else if (modo == QLatin1String("editar")) {
        Elegir(1);
        QCOMPARE(Lista()->currentIndex(), 0);
        QTest::keyClick(textoLista, Qt::Key_Home);
        QTest::keyClick(textoLista, 'X');
        // Dropping the selection must not disturb the edit: setting the text again would send the
        // cursor to the end, position 5 of "XAbad".
        QCOMPARE(textoLista->cursorPosition(), 1);
    }
    QCOMPARE(Lista()->currentIndex(), -1);
    QCOMPARE(Lista()->currentText(), textoDeLista);
    const QStringList cajas = Cajas();
    QCOMPARE(cajas.first(), apellidoEnCaja);

    Pulsar("cmdBajas");

    QCOMPARE(Archivo(), inicial);
    QVERIFY(!QFileInfo::exists(QStringLiteral("temp.tmp")));
    QCOMPARE(Entradas(), (QStringList{"Abad", "Bravo"}));
    QCOMPARE(Lista()->currentIndex(), -1);
    QCOMPARE(Lista()->currentText(), textoDeLista);
    QCOMPARE(Cajas(), cajas);
    QVERIFY(m_mensajes.isEmpty());
}

// `pulsaciones` is the entry to pick, from 1, in a list loaded as Abad, Bravo, Cano. With 2, Bravo
// is picked at index 1, where the changed file has Barrios or, in the shorter one, nothing.
void PruebaModificarEliminar::listaDesactualizada_data() {
    QTest::addColumn<QString>("boton");
    QTest::addColumn<int>("pulsaciones");
    QTest::addColumn<QStringList>("cambiado");
    // Changed only once the entry has left the list, after the first check.
    QTest::addColumn<bool>("tarde");
    const QStringList otro = {"Abad", "Barrios", "Cano"};
    QTest::newRow("eliminar: otro contacto en su posición") << "cmdBajas" << 2 << otro << false;
    QTest::newRow("eliminar: su posición ya no existe")
        << "cmdBajas" << 2 << QStringList{"Abad"} << false;
    QTest::newRow("eliminar: otro contacto en su posición, tras la comprobación")
        << "cmdBajas" << 2 << otro << true;
    QTest::newRow("modificar: otro contacto en su posición")
        << "cmdModificar" << 2 << otro << false;
    // The edited contact, appended, would itself land at the selected position.
    QTest::newRow("modificar en un archivo más corto")
        << "cmdModificar" << 3 << QStringList{"Bravo", "Cano"} << false;
}

// Another program changed the file after the list was loaded: deleting by position would remove
// the wrong contact.
void PruebaModificarEliminar::listaDesactualizada() {
    QFETCH(QString, boton);
    QFETCH(int, pulsaciones);
    QFETCH(QStringList, cambiado);
    QFETCH(bool, tarde);
    Escribir(Lineas({"Abad", "Bravo", "Cano"}));
    Pulsar("cmdVerlista");
    Elegir(pulsaciones);
    const QString elegido = Lista()->currentText();
    QCOMPARE(Caja(0)->text(), elegido);
    QTest::keyClicks(Caja(3), QStringLiteral("999"));
    QMetaObject::Connection conexion;
    if (tarde) {
        // rowsRemoved comes once the entry has gone from the model, and the lambda runs inside the
        // press, so the file is replaced between the first check and the delete step. The test
        // passes only if the position is checked again there.
        conexion = connect(Lista()->model(), &QAbstractItemModel::rowsRemoved, this, [&] {
            // One shot: rows removed later, as by a reload, must not replace the file again.
            // `conexion` is already assigned when the signal comes.
            disconnect(conexion);
            Reemplazar(Lineas(cambiado));
        });
    } else {
        Escribir(Lineas(cambiado));
    }

    Pulsar(qPrintable(boton));
    disconnect(conexion);

    // For modify this also rules out the append, which would show up here as an extra record.
    QCOMPARE(Archivo(), Lineas(cambiado));
    QCOMPARE(Caja(3)->text(), QStringLiteral("999"));
    QVERIFY(!QFileInfo::exists(QStringLiteral("temp.tmp")));
    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().first, Gravedad::Aviso);
    QVERIFY(m_mensajes.first().second.contains(QStringLiteral("no está al día")));
    QVERIFY(m_mensajes.first().second.contains(QStringLiteral("«%1»").arg(elegido)));
    // The list is loaded afresh from the changed file. `cambiado` is already in sorted order, so
    // it can be compared as it is.
    QCOMPARE(Entradas(), cambiado);
    QCOMPARE(Lista()->currentIndex(), -1);
}

void PruebaModificarEliminar::apellidosIguales_data() {
    QTest::addColumn<QString>("boton");
    QTest::newRow("eliminar") << "cmdBajas";
    QTest::newRow("modificar") << "cmdModificar";
}

// Another window modified the contact this one shows, and a namesake moved into its position:
// only the whole record tells them apart.
void PruebaModificarEliminar::apellidosIguales() {
    QFETCH(QString, boton);
    Escribir(Linea("Ruiz", "Ana", {}, "111") + Linea("Ruiz", "Luis", {}, "222"));
    Pulsar("cmdVerlista");
    Elegir(1);
    QCOMPARE(Caja(1)->text(), QStringLiteral("Ana"));
    {
        // This window's modify adds Ana with 999 and removes her old record, which leaves Luis at
        // index 0, just where the first window still has Ana selected. The block closes it before
        // the first window acts.
        frmPersonas otra;
        otra.show();
        Pulsar("cmdVerlista", &otra);
        Elegir(1, &otra);
        QCOMPARE(Caja(1, &otra)->text(), QStringLiteral("Ana"));
        Caja(3, &otra)->selectAll();
        QTest::keyClicks(Caja(3, &otra), QStringLiteral("999"));
        Pulsar("cmdModificar", &otra);
    }
    // The sort leaves equal surnames where they are.
    const QByteArray cambiado = Linea("Ruiz", "Luis", {}, "222") + Linea("Ruiz", "Ana", {}, "999");
    QCOMPARE(Archivo(), cambiado);
    QVERIFY(m_mensajes.isEmpty());
    QTest::keyClicks(Caja(4), QStringLiteral("ana@ejemplo.es"));

    Pulsar(qPrintable(boton));

    QCOMPARE(Archivo(), cambiado);
    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().first, Gravedad::Aviso);
    QVERIFY(m_mensajes.first().second.contains(QStringLiteral("no está al día")));
    QVERIFY(m_mensajes.first().second.contains(QStringLiteral("«Ruiz»")));
    QCOMPARE(Entradas(), (QStringList{"Ruiz", "Ruiz"}));
    QCOMPARE(Lista()->currentIndex(), -1);
    // The boxes are not refilled from the file: the phone is still 111, though the file has 999
    // for Ana, and the text typed before the press is kept.
    QCOMPARE(Cajas(), (QStringList{"Ruiz", "Ana", "", "111", "ana@ejemplo.es"}));
}

// A surname from the file reaches the out-of-date warning: the real message box shows it as
// typed, not as a link.
void PruebaModificarEliminar::mensajeEnTextoPlano() {
    const QString marcado = QStringLiteral("<a href=//x.y>clic</a>");
    Escribir(Lineas({marcado, "Bravo"}));
    Pulsar("cmdVerlista");
    Elegir(1);
    QCOMPARE(Caja(0)->text(), marcado);
    Escribir(Lineas({"Bravo"}));
    SustituirMensajero({});

    bool vista = false;
    // Starts as a value other than the expected one, so a label that is not found cannot pass the
    // check.
    Qt::TextFormat formato = Qt::AutoText;
    QString texto;
    // Must be queued before the press, which does not return while the modal box is open. The
    // timer fires in the box's own event loop, reads the label and closes the box; without that
    // click the test would hang.
    QTimer::singleShot(0, this, [&] {
        for (QWidget* ventana : QApplication::topLevelWidgets()) {
            auto* caja = qobject_cast<QMessageBox*>(ventana);
            if (!caja || !caja->isVisible()) {
                continue;
            }
            vista = true;
            if (const auto* etiqueta =
                    caja->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                formato = etiqueta->textFormat();
                texto = etiqueta->text();
            }
            caja->button(QMessageBox::Ok)->click();
        }
    });
    Pulsar("cmdBajas");

    QVERIFY(vista);
    QCOMPARE(formato, Qt::PlainText);
    QVERIFY2(texto.contains(QStringLiteral("«%1»").arg(marcado)), qPrintable(texto));
    QCOMPARE(Entradas(), QStringList{"Bravo"});
}

// The delete step fails once the entry is gone from the list: what was done stays done.
void PruebaModificarEliminar::eliminarQueFalla() {
    Escribir(Lineas({"Abad", "Bravo"}));
    Pulsar("cmdVerlista");
    Elegir(1);
    // A directory takes the name that the delete step needs for its file, so the step fails with
    // personas.dat unchanged.
    QVERIFY(QDir().mkdir(QStringLiteral("temp.tmp")));

    Pulsar("cmdBajas");

    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().second,
             QStringLiteral("«temp.tmp» es un directorio, no un archivo."));
    QCOMPARE(Archivo(), Lineas({"Abad", "Bravo"}));
    // The entry left the list before the file step and is not put back: the list shows Bravo alone
    // while the file still holds both. The boxes keep Abad's data.
    QCOMPARE(Entradas(), QStringList{"Bravo"});
    QCOMPARE(Lista()->currentIndex(), -1);
    QCOMPARE(Cajas(), (QStringList{"Abad", "", "", "", ""}));
}

// `cambio` names what goes wrong; the columns after it describe the outcome. An `elegido` other
// than -1 means that the selection survives and the modify is tried again.
void PruebaModificarEliminar::modificarQueFalla_data() {
    QTest::addColumn<int>("registros");
    QTest::addColumn<QString>("cambio");
    QTest::addColumn<QStringList>("mensajes");
    QTest::addColumn<QStringList>("archivo");
    QTest::addColumn<QStringList>("entradas");
    QTest::addColumn<int>("elegido");

    const QString fallo =
        QStringLiteral("Falló la eliminación de la versión anterior del contacto «Apellido000». ");
    const QString directorio = QStringLiteral("«temp.tmp» es un directorio, no un archivo. ");
    const QString noQuitada = QStringLiteral(
        "La versión modificada ya se había agregado al archivo «personas.dat» y no se pudo "
        "quitar, porque el archivo cambió después. Compruebe la lista, que se vuelve a cargar.");
    const QString noEncontrado = QStringLiteral("No se encontró el archivo «personas.dat».");
    // With 101 contacts a modify left at 102 would block every later load.
    const QStringList ciento = Numerados(101);
    // The append makes 102 records, the delete step fails, and taking the append back returns to
    // the same 101, with the first one selected.
    QTest::newRow("falla el paso de eliminar")
        << 101 << "temp.tmp"
        << QStringList{fallo + directorio + QStringLiteral("No se modificó el contacto.")} << ciento
        << ciento << 0;
    // The edit stays in the file: the message must not say that nothing changed.
    QTest::newRow("otro programa quita el contacto tras agregar")
        << 2 << "quitar el primero"
        << QStringList{QStringLiteral("La lista de contactos no está al día: el contacto "
                                      "«Apellido000» ya no está en esa posición del archivo "
                                      "«personas.dat». ") +
                       noQuitada}
        << QStringList{"Apellido000ía", "Apellido001"}
        << QStringList{"Apellido000ía", "Apellido001"} << -1;
    // The replacement has the same bytes and still counts as a change, so the append is not taken
    // back. Both versions stay, and the reload sorts Apellido000ía between the other two.
    QTest::newRow("otro programa reemplaza el archivo tras agregar y falla el paso de eliminar")
        << 2 << "reemplazar y temp.tmp" << QStringList{fallo + directorio + noQuitada}
        << QStringList{"Apellido000", "Apellido000ía", "Apellido001"}
        << QStringList{"Apellido000", "Apellido000ía", "Apellido001"} << -1;
    // The delete and the taking back both meet a missing file and share one message; the reload
    // meets it too and gives the second. The list keeps what was left once the entry was removed,
    // Apellido001.
    QTest::newRow("otro programa borra el archivo tras agregar")
        << 2 << "borrar"
        << QStringList{fallo + noEncontrado +
                           QStringLiteral(" La versión modificada ya se había agregado al archivo "
                                          "«personas.dat», y falló al quitarla. ") +
                           noEncontrado +
                           QStringLiteral(" Compruebe la lista, que se vuelve a cargar."),
                       noEncontrado}
        << QStringList{} << QStringList{"Apellido001"} << -1;
}

// Modify is all or nothing: when its delete step deletes nothing, the appended edit is taken back
// if the file is still what the append left, and the message says what became of it. The boxes
// keep the edit.
void PruebaModificarEliminar::modificarQueFalla() {
    QFETCH(int, registros);
    QFETCH(QString, cambio);
    QFETCH(QStringList, mensajes);
    QFETCH(QStringList, archivo);
    QFETCH(QStringList, entradas);
    QFETCH(int, elegido);
    const QStringList apellidos = Numerados(registros);
    Escribir(Lineas(apellidos));
    Pulsar("cmdVerlista");
    Elegir(1);
    Caja(0)->end(false);
    Teclear(Caja(0), QStringLiteral("ía"));
    const QStringList edicion = Cajas();
    if (cambio.contains(QLatin1String("temp.tmp"))) {
        QVERIFY(QDir().mkdir(QStringLiteral("temp.tmp")));
    }
    // The boxes are emptied right after the append: the other program acts then.
    bool actuado = false;
    const QMetaObject::Connection conexion =
        connect(Caja(0), &QLineEdit::textChanged, this, [&](const QString& texto) {
            // Only the first emptying counts. On failure the boxes are filled again, and neither
            // that change nor a later one may act on the file a second time.
            if (!texto.isEmpty() || actuado) {
                return;
            }
            actuado = true;
            if (cambio == QLatin1String("quitar el primero")) {
                // Drops the first 121 bytes, the first record. Apellido001 and the appended
                // Apellido000ía remain, so the delete step finds Apellido001 at index 0 instead of
                // the selected contact.
                Reemplazar(Archivo().mid(121));
            } else if (cambio == QLatin1String("reemplazar y temp.tmp")) {
                Reemplazar(Archivo());
            } else if (cambio == QLatin1String("borrar")) {
                QFile::remove(QStringLiteral("personas.dat"));
            }
        });

    Pulsar("cmdModificar");
    disconnect(conexion);

    QStringList recibidos;
    for (const auto& [gravedad, texto] : m_mensajes) {
        // Even the out-of-date message is an error here, though it is an Aviso when found before
        // anything was written: by now the edit has been appended.
        QCOMPARE(gravedad, Gravedad::Error);
        recibidos << texto;
    }
    QCOMPARE(recibidos, mensajes);
    // An empty expectation stands for a missing file, for which Archivo() gives this text, not for
    // a file of zero bytes.
    QCOMPARE(Archivo(), archivo.isEmpty() ? QByteArray("(no se puede leer)") : Lineas(archivo));
    QCOMPARE(Entradas(), entradas);
    QCOMPARE(Lista()->currentIndex(), elegido);
    QCOMPARE(Cajas(), edicion);

    if (elegido != -1) {
        // Still selected, the same modify succeeds once the cause is gone.
        QVERIFY(QDir().rmdir(QStringLiteral("temp.tmp")));
        Pulsar("cmdModificar");
        QStringList modificados = apellidos;
        // Apellido000ía still sorts before Apellido001, so replacing the surname in place gives
        // the sorted order.
        modificados[elegido] = edicion.first();
        QCOMPARE(Archivo(), Lineas(modificados));
        QCOMPARE(Entradas(), modificados);
        QCOMPARE(Cajas(), QStringList(5));
        QCOMPARE(m_mensajes.size(), mensajes.size());
    }
}

int main(int argc, char* argv[]) {
    return EjecutarPrueba<PruebaModificarEliminar>(argc, argv);
}

#include "test_ui_modificar_eliminar.moc"
