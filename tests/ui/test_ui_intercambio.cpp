// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "tests/ui/base_ventana.h"
#include "ui/frm_personas.h"
#include "ui/mensajes.h"
#include "vcard/escritor.h"

using namespace tulmira;

namespace {

// Relative names land in the current directory, which the tests use as the window's working
// directory. The QTest macros return only from this helper when they fail: the test is marked as
// failed, but its caller goes on.
void EscribirArchivo(const QString& nombre, const QByteArray& bytes) {
    QFile archivo(nombre);
    QVERIFY(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(archivo.write(bytes), bytes.size());
}

// Each property in `propiedades` has to bring its own CRLF, because END:VCARD is appended straight
// after it. Several results can be concatenated to make a file of several cards.
QByteArray Tarjeta(const QByteArray& propiedades) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + propiedades + "END:VCARD\r\n";
}

// grande.vcf: `tarjetas`, then a hole of 16 GiB of zeros, which takes far longer to read through
// than any wait of these tests.
void EscribirGrande(const QByteArray& tarjetas) {
    // The cards are written first because writing truncates the file; the resize then only extends
    // it and leaves them at the start.
    EscribirArchivo(QStringLiteral("grande.vcf"), tarjetas);
    // The size is 16 * 2^30 = 17,179,869,184 bytes, beyond a 32-bit integer, hence the qint64
    // before the shift. On a file system with sparse files the hole takes up almost no disk.
    QVERIFY(QFile::resize(QStringLiteral("grande.vcf"), qint64{16} << 30));
}

// A point of the window's background, outside every control.
const QPoint kFondo(300, 260);

}  // namespace

class PruebaIntercambio : public BaseVentana {
    Q_OBJECT

private slots:
    void importar_data();
    void importar();
    void importarConProblemas();
    void importarNada_data();
    void importarNada();
    void importarErrores_data();
    void importarErrores();
    void importarElArchivoNombrado_data();
    void importarElArchivoNombrado();
    void importarSinDetenerLaVentana();
    void cancelarLectura_data();
    void cancelarLectura();
    void lecturaEnTextoPlano();
    void proponerDuranteLectura();
    void preguntaReal_data();
    void preguntaReal();
    void soltar_data();
    void soltar();
    void soltarNombreEnBytes_data();
    void soltarNombreEnBytes();
    void menuContextual_data();
    void menuContextual();
    void exportar_data();
    void exportar();
    void exportarConElDialogo_data();
    void exportarConElDialogo();
    void dialogosDeQtEnEspanol();
};

// `archivo` holds one name or several separated by commas, and `nombrado` is how the question must
// show them, quotes included.
void PruebaIntercambio::importar_data() {
    QTest::addColumn<bool>("respuesta");
    QTest::addColumn<QString>("archivo");
    QTest::addColumn<QString>("nombrado");
    QTest::newRow("importar") << true << "nuevos.vcf"
                              << "«nuevos.vcf»";
    QTest::newRow("cancelar") << false << "nuevos.vcf"
                              << "«nuevos.vcf»";
    // U+202E would show the name written backwards, and the text after it too.
    QTest::newRow("nombre con un control de dirección")
        << true << QStringLiteral("a\u202Efcv.vcf") << QStringLiteral("«a\uFFFDfcv.vcf»");
    // Splits into two names, each given one card, so the total of 2 contacts in the expected texts
    // holds for this row as well.
    QTest::newRow("varios archivos") << true << "nuevos.vcf,otros.vcf"
                                     << "«nuevos.vcf» y «otros.vcf»";
}

// Only a yes to the question writes the file, and then the list is loaded.
void PruebaIntercambio::importar() {
    QFETCH(bool, respuesta);
    QFETCH(QString, archivo);
    QFETCH(QString, nombrado);
    // Bravo falls between the two imported surnames, so the final order shows that the new records
    // are merged in sorted order and not appended.
    Escribir(Linea("Bravo"));
    const QStringList archivos = archivo.split(u',');
    const std::array<QByteArray, 2> tarjetas = {
        Tarjeta("N:Cano;Eva;;;\r\nTEL:600 111 222\r\n"),
        Tarjeta("N:Abad;Luis;;;\r\nEMAIL:luis@ejemplo.es\r\n")};
    // One file gets both cards; with two files, each gets one. The cards come as Cano, Abad, the
    // reverse of the order expected in personas.dat.
    if (archivos.size() == 1) {
        EscribirArchivo(archivo, tarjetas[0] + tarjetas[1]);
    } else {
        EscribirArchivo(archivos[0], tarjetas[0]);
        EscribirArchivo(archivos[1], tarjetas[1]);
    }
    // Text left in a box that the import has no reason to touch; the last check of the test
    // expects it to be still there.
    QTest::keyClicks(Caja(4), QStringLiteral("Texto"));
    // Has to be set before the proposal, because the question is asked and answered before
    // `Proponer` returns.
    m_respuesta = respuesta;

    Proponer(archivos);

    QCOMPARE(m_preguntas.size(), 1);
    QCOMPARE(m_preguntas.first().accion, QStringLiteral("Importar"));
    QCOMPARE(m_preguntas.first().texto,
             QStringLiteral("¿Importar en «personas.dat» los contactos de %1?\n\n"
                            "Se importarán 2 contactos.")
                 .arg(nombrado));
    // Both cards fit unchanged, so there is nothing to detail.
    QCOMPARE(m_preguntas.first().detalles, QString());
    if (respuesta) {
        // The telephone and the e-mail must each reach their own field, with the fields that the
        // card lacks left empty.
        QCOMPARE(Archivo(), Linea("Abad", "Luis", {}, {}, "luis@ejemplo.es") + Linea("Bravo") +
                                Linea("Cano", "Eva", {}, "600 111 222"));
        QCOMPARE(Entradas(), (QStringList{"Abad", "Bravo", "Cano"}));
        QCOMPARE(m_mensajes.size(), 1);
        QCOMPARE(m_mensajes.first().first, Gravedad::Informacion);
        QCOMPARE(m_mensajes.first().second, QStringLiteral("Se importaron 2 contactos."));
    } else {
        QCOMPARE(Archivo(), Linea("Bravo"));
        // The file does hold Bravo; the empty list shows that a refused import does not even load
        // it.
        QCOMPARE(Entradas(), QStringList());
        QVERIFY(m_mensajes.isEmpty());
    }
    // Loading the list selects no entry, so no record is copied into the boxes: the first four
    // stay empty and the typed text survives.
    QCOMPARE(Lista()->currentIndex(), -1);
    QCOMPARE(Cajas(), (QStringList{"", "", "", "", "Texto"}));
}

// What would be cut, refused or skipped is in the question's details, one card a line.
void PruebaIntercambio::importarConProblemas() {
    // This record is what makes the fourth card a duplicate.
    Escribir(Linea("Bravo"));
    // One card for each outcome: a surname that is too long, one with a letter that has a plain
    // replacement, one with a character that has none, and one already stored.
    EscribirArchivo(QStringLiteral("nuevos.vcf"),
                    Tarjeta("N:Fernández de la Cruz Villanueva;Ana;;;\r\n") +
                        Tarjeta("N:Łukasiewicz;Jan;;;\r\n") + Tarjeta("N:☃;Иван;;;\r\n") +
                        Tarjeta("N:Bravo;;;;\r\n"));

    Proponer({QStringLiteral("nuevos.vcf")});

    QCOMPARE(m_preguntas.size(), 1);
    // Cards 1 and 2 are altered but still imported, so the count is 2 to import + 1 rejected + 1
    // already there = 4 cards.
    QVERIFY2(m_preguntas.first().texto.endsWith(
                 QStringLiteral("\n\nSe importarán 2 contactos. De 4 tarjetas: 1 rechazada y 1 "
                                "que ya está en el archivo.")),
             qPrintable(m_preguntas.first().texto));
    const QStringList detalles = m_preguntas.first().detalles.split(u'\n');
    // Checked before the loop below, which indexes the lines by card number.
    QCOMPARE(detalles.size(), 4);
    // Entry i lists the fragments that line i must contain. The rest of each line is left open, so
    // its wording can change without touching this table.
    const std::array<QStringList, 4> esperados = {{
        {"Tarjeta 1", "el apellido queda recortado a 25 caracteres"},
        {"Tarjeta 2", "el apellido se guarda como «Lukasiewicz»"},
        {"Tarjeta 3", "se rechaza", "«☃» (U+2603)"},
        {"Tarjeta 4", "se omite: ya está en el archivo"},
    }};
    for (std::size_t i = 0; i < esperados.size(); ++i) {
        for (const QString& parte : esperados[i]) {
            QVERIFY2(detalles[static_cast<int>(i)].contains(parte),
                     qPrintable(detalles[static_cast<int>(i)]));
        }
    }
    // The surname has 31 characters and keeps 25: "Fernández de la Cruz " takes 21, which leaves
    // room for "Vill". The cut and the replaced letter are what is stored, and the rejected card
    // leaves no trace.
    QCOMPARE(Archivo(), Linea("Bravo") + Linea(QStringLiteral("Fernández de la Cruz Vill"), "Ana") +
                            Linea("Lukasiewicz", "Jan"));
    QCOMPARE(Entradas(),
             (QStringList{"Bravo", QStringLiteral("Fernández de la Cruz Vill"), "Lukasiewicz"}));
}

// `registros` is how many numbered records personas.dat holds beforehand; `resumen` is the
// question's text up to its closing sentence.
void PruebaIntercambio::importarNada_data() {
    QTest::addColumn<int>("registros");
    QTest::addColumn<QByteArray>("tarjetas");
    QTest::addColumn<QString>("resumen");
    QTest::addColumn<bool>("conDetalles");

    // With 100 records and a limit of 101 there is one free place for two new contacts. The import
    // is refused whole: it does not take the first card and drop the second.
    QTest::newRow("sin sitio") << 100 << Tarjeta("N:Cano;;;;\r\n") + Tarjeta("N:Abad;;;;\r\n")
                               << QStringLiteral(
                                      "No se puede importar nada: en el archivo solo cabe 1 "
                                      "contacto más (tiene 100 y admite 101) y las tarjetas traen "
                                      "más contactos nuevos.")
                               << false;
    // The card repeats the first of the numbered records, so it counts as already stored.
    QTest::newRow("nada nuevo") << 1 << Tarjeta("N:Apellido000;;;;\r\n")
                                << QStringLiteral(
                                       "No hay ningún contacto nuevo que importar. De 1 tarjeta: "
                                       "1 que ya está en el archivo.")
                                << true;
    QTest::newRow("todas rechazadas") << 0 << Tarjeta("N:☃;;;;\r\n")
                                      << QStringLiteral(
                                             "No hay ningún contacto nuevo que importar. De 1 "
                                             "tarjeta: 1 rechazada.")
                                      << true;
    // The file can be read but has no card, which gets its own message and not a count of zero
    // cards.
    QTest::newRow("ninguna tarjeta")
        << 0 << QByteArray("Hola.\r\n")
        << QStringLiteral(
               "No se encontró ninguna tarjeta vCard: «nuevos.vcf» no tiene ninguna línea "
               "BEGIN:VCARD.")
        << false;
}

// When nothing can go in, the dialog only says why, with "Aceptar": even that answer writes
// nothing, and the list is not loaded.
void PruebaIntercambio::importarNada() {
    QFETCH(int, registros);
    QFETCH(QByteArray, tarjetas);
    QFETCH(QString, resumen);
    QFETCH(bool, conDetalles);
    // Kept as bytes, so that the check afterwards covers the whole file and not just the number of
    // records.
    const QByteArray antes = Lineas(Numerados(registros));
    Escribir(antes);
    EscribirArchivo(QStringLiteral("nuevos.vcf"), tarjetas);

    Proponer({QStringLiteral("nuevos.vcf")});

    QCOMPARE(m_preguntas.size(), 1);
    // An empty action is how the question says that there is nothing to confirm, as opposed to
    // "Importar" when there is.
    QCOMPARE(m_preguntas.first().accion, QString());
    QCOMPARE(m_preguntas.first().texto,
             resumen + QStringLiteral("\n\nNo se cambia nada en «personas.dat»."));
    // Only the presence of details matters here: there are some when a card was skipped or
    // rejected, and none when the reason concerns the file as a whole.
    QCOMPARE(!m_preguntas.first().detalles.isEmpty(), conDetalles);
    QCOMPARE(Archivo(), antes);
    QCOMPARE(Entradas(), QStringList());
    QVERIFY(m_mensajes.isEmpty());
}

// `cambio` selects what is spoilt: nothing when empty, the file of that name replaced by a
// directory, or, for "al responder", personas.dat replaced while the question is being answered.
// `preguntado` tells whether the failure comes after the question.
void PruebaIntercambio::importarErrores_data() {
    QTest::addColumn<QString>("cambio");
    QTest::addColumn<QStringList>("archivos");
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<bool>("preguntado");

    // Only the start of the message, which stops before the name; the test looks for falta.vcf
    // separately.
    const QString noEncontrado = QStringLiteral("No se encontró el archivo «");
    QTest::newRow("no existe") << "" << QStringList{"falta.vcf"} << noEncontrado << false;
    // The first file is readable, yet its contacts are not offered on their own: one failure stops
    // the whole proposal.
    QTest::newRow("el segundo no existe")
        << "" << QStringList{"nuevos.vcf", "falta.vcf"} << noEncontrado << false;
    QTest::newRow("un directorio") << "directorio.vcf" << QStringList{"directorio.vcf"}
                                   << QStringLiteral("directorio.vcf") << false;
    QTest::newRow("personas.dat es un directorio")
        << "personas.dat" << QStringList{"nuevos.vcf"}
        << QStringLiteral("«personas.dat» es un directorio, no un archivo.") << false;
    // The only row whose failure comes from the write, after personas.dat has already been read
    // for the question.
    QTest::newRow("falla la escritura")
        << "al responder" << QStringList{"nuevos.vcf"}
        << QStringLiteral("«personas.dat» es un directorio, no un archivo.") << true;
}

// Every error is reported as the window's handlers report theirs, and nothing is imported.
void PruebaIntercambio::importarErrores() {
    QFETCH(QString, cambio);
    QFETCH(QStringList, archivos);
    QFETCH(QString, mensaje);
    QFETCH(bool, preguntado);
    Escribir(Linea("Bravo"));
    EscribirArchivo(QStringLiteral("nuevos.vcf"), Tarjeta("N:Cano;Eva;;;\r\n"));
    if (cambio == QLatin1String("al responder")) {
        // Stands in for the usual recorder, so it has to append the question itself. It swaps
        // personas.dat for a directory between the reading and the writing, and the result of
        // mkdir doubles as the answer: true means yes.
        SustituirPreguntador([this](QWidget*, const Pregunta& pregunta) {
            m_preguntas.append(pregunta);
            QFile::remove(QStringLiteral("personas.dat"));
            return QDir().mkdir(QStringLiteral("personas.dat"));
        });
    } else if (!cambio.isEmpty()) {
        // Clears the way for the directory when the name is already a file, as personas.dat is.
        // For directorio.vcf there is nothing to remove, so the result is not checked.
        QFile::remove(cambio);
        QVERIFY(QDir().mkdir(cambio));
    }

    Proponer(archivos);

    QCOMPARE(m_preguntas.size(), preguntado ? 1 : 0);
    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().first, Gravedad::Error);
    QVERIFY2(m_mensajes.first().second.contains(mensaje), qPrintable(m_mensajes.first().second));
    // The rows without a change are those with the missing file: the message has to name it, even
    // when it is the second of two, and personas.dat is still a file that can be compared.
    if (cambio.isEmpty()) {
        QVERIFY(m_mensajes.first().second.contains(QStringLiteral("falta.vcf")));
        QCOMPARE(Archivo(), Linea("Bravo"));
    }
    QCOMPARE(Entradas(), QStringList());
}

void PruebaIntercambio::importarElArchivoNombrado_data() {
    QTest::addColumn<bool>("absoluto");
    QTest::newRow("relativo") << false;
    QTest::newRow("absoluto, dentro del directorio de trabajo") << true;
}

// A name is opened as the kernel resolves it, never cleaned first: "enlace/.." is the directory
// above the link's target, not this one. The question names that same file.
void PruebaIntercambio::importarElArchivoNombrado() {
    QFETCH(bool, absoluto);
    // A second directory, so that the target of the link and its parent lie outside the working
    // directory.
    QTemporaryDir otro;
    QVERIFY(QDir(otro.path()).mkdir(QStringLiteral("destino")));
    // `enlace` points to `destino` inside the other directory, so "enlace/../n.vcf" is the n.vcf
    // beside `destino`, with Cano. Cleaned as text, the same name would be the local n.vcf, with
    // Abad.
    QVERIFY(QFile::link(otro.filePath(QStringLiteral("destino")), QStringLiteral("enlace")));
    EscribirArchivo(otro.filePath(QStringLiteral("n.vcf")), Tarjeta("N:Cano;;;;\r\n"));
    EscribirArchivo(QStringLiteral("n.vcf"), Tarjeta("N:Abad;;;;\r\n"));
    const QString nombre = QStringLiteral("enlace/../n.vcf");

    // The absolute name is joined by hand so that its ".." reaches the window as it stands.
    Proponer({absoluto ? QDir::currentPath() + u'/' + nombre : nombre});

    QCOMPARE(m_preguntas.size(), 1);
    // Both rows expect the same text: an absolute name inside the working directory is shown
    // relative to it, with its ".." kept.
    QVERIFY2(m_preguntas.first().texto.contains(QStringLiteral("de «enlace/../n.vcf»?")),
             qPrintable(m_preguntas.first().texto));
    // Cano can only come from the file behind the link; Abad here would mean that the path had
    // been simplified before opening it.
    QCOMPARE(Archivo(), Linea("Cano"));
}

// The files are read while the window's event loop runs: the proposal returns before the
// question, which comes once the reading is done.
void PruebaIntercambio::importarSinDetenerLaVentana() {
    Escribir(Linea("Bravo"));
    EscribirArchivo(QStringLiteral("nuevos.vcf"), Tarjeta("N:Cano;;;;\r\n"));

    // Calls the window directly, without waiting, because the state right after the call is what
    // is tested.
    m_ventana->ProponerImportacion({"nuevos.vcf"});

    // No event has been processed since the call, so a question here would mean that the reading
    // had blocked the caller.
    QVERIFY(m_preguntas.isEmpty());
    EsperarPropuestas(1);
    QCOMPARE(m_preguntas.size(), 1);
    QCOMPARE(Archivo(), Lineas({"Bravo", "Cano"}));
    QCOMPARE(Entradas(), (QStringList{"Bravo", "Cano"}));
}

// `como` is the text of the button to click, or a keyword for closing the dialog or destroying the
// window.
void PruebaIntercambio::cancelarLectura_data() {
    QTest::addColumn<QString>("como");
    QTest::newRow("el botón Cancelar") << "Cancelar";
    QTest::newRow("cerrar el diálogo") << "cerrar";
    QTest::newRow("cerrar la ventana") << "ventana";
}

// A file that takes long to read shows how much has been read, in a dialog that can stop the
// reading: then nothing is asked, written or said.
void PruebaIntercambio::cancelarLectura() {
    QFETCH(QString, como);
    Escribir(Linea("Bravo"));
    // The size guarantees that the reading is still under way when the dialog appears and is
    // cancelled.
    EscribirGrande(Tarjeta("N:Cano;;;;\r\n"));

    m_ventana->ProponerImportacion({"grande.vcf"});

    // The dialog exists as a child of the window as soon as the call returns, but is shown only
    // later, hence the wait for it to become visible.
    auto* progreso = m_ventana->findChild<QProgressDialog*>();
    QVERIFY(progreso);
    QTRY_VERIFY(progreso->isVisible());
    // Waits until some progress is shown, so the cancel arrives in the middle of the reading and
    // not before it starts.
    QTRY_VERIFY(progreso->value() > progreso->minimum());
    QCOMPARE(progreso->windowTitle(), QStringLiteral("Tulmira"));
    QCOMPARE(progreso->labelText(), QStringLiteral("Leyendo las tarjetas de «grande.vcf»…"));
    if (como == QLatin1String("Cancelar")) {
        auto* cancelar = progreso->findChild<QPushButton*>();
        QVERIFY(cancelar);
        QCOMPARE(cancelar->text(), QStringLiteral("Cancelar"));
        QTest::mouseClick(cancelar, Qt::LeftButton);
    } else if (como == QLatin1String("cerrar")) {
        progreso->close();
    } else {
        // Destroys the window with the reading still running. The dialog is its child and goes
        // with it, so `progreso` must not be used after this point.
        m_ventana.reset();
    }
    // With the window gone there is nothing to wait for. Otherwise the cancelled proposal has to
    // end and take its dialog with it.
    if (m_ventana) {
        EsperarPropuestas(1);
        QVERIFY(!m_ventana->findChild<QProgressDialog*>());
    }

    // These hold for all three ways of stopping: a cancel is not an error, so it leaves no message
    // either.
    QVERIFY(m_preguntas.isEmpty());
    QVERIFY(m_mensajes.isEmpty());
    QCOMPARE(Archivo(), Linea("Bravo"));
}

// The reading's dialog names the file as it is named, never as markup.
void PruebaIntercambio::lecturaEnTextoPlano() {
    const QString marcado = QStringLiteral("<b>nuevos.vcf");
    EscribirArchivo(marcado, Tarjeta("N:Cano;;;;\r\n"));
    m_respuesta = false;

    m_ventana->ProponerImportacion({QFile::encodeName(marcado).toStdString()});

    auto* progreso = m_ventana->findChild<QProgressDialog*>();
    QVERIFY(progreso);
    const auto* etiqueta = progreso->findChild<QLabel*>();
    QVERIFY(etiqueta);
    QCOMPARE(etiqueta->text(), QStringLiteral("Leyendo las tarjetas de «%1»…").arg(marcado));
    QCOMPARE(etiqueta->textFormat(), Qt::PlainText);
    EsperarPropuestas(1);
}

// A proposal made while another is being read waits for it, and a cancel of that one leaves it.
void PruebaIntercambio::proponerDuranteLectura() {
    Escribir(Linea("Bravo"));
    EscribirGrande(Tarjeta("N:Abad;;;;\r\n"));
    EscribirArchivo(QStringLiteral("nuevos.vcf"), Tarjeta("N:Cano;;;;\r\n"));

    // The order matters: the slow file has to be the one in progress when the second proposal
    // arrives.
    m_ventana->ProponerImportacion({"grande.vcf"});
    m_ventana->ProponerImportacion({"nuevos.vcf"});

    auto* progreso = m_ventana->findChild<QProgressDialog*>();
    QVERIFY(progreso);
    QTRY_VERIFY(progreso->isVisible());
    // The dialog belongs to the first proposal, so the click below cancels that one and not the
    // one waiting.
    QCOMPARE(progreso->labelText(), QStringLiteral("Leyendo las tarjetas de «grande.vcf»…"));
    QTest::mouseClick(progreso->findChild<QPushButton*>(), Qt::LeftButton);
    // Waits for two because a cancelled proposal counts as finished too, as does the one that was
    // queued behind it.
    EsperarPropuestas(2);
    QCOMPARE(m_preguntas.size(), 1);
    QVERIFY2(m_preguntas.first().texto.contains(QStringLiteral("de «nuevos.vcf»?")),
             qPrintable(m_preguntas.first().texto));
    // Abad, the card of the cancelled file, is missing, while Cano from the waiting one has been
    // stored.
    QCOMPARE(Archivo(), Lineas({"Bravo", "Cano"}));
}

// `registros` decides which dialog appears: with 0 records there is room for the card, and with
// 101 the file is full. The last of `botones` is the one to be clicked.
void PruebaIntercambio::preguntaReal_data() {
    QTest::addColumn<int>("registros");
    QTest::addColumn<QStringList>("botones");
    QTest::newRow("con algo que importar") << 0 << QStringList{"Importar", "Cancelar"};
    QTest::newRow("sin sitio") << 101 << QStringList{"Aceptar"};
}

// The real dialog: Spanish buttons, the text and the details as plain text; cancelling it, or
// accepting when there is nothing to import, changes nothing.
void PruebaIntercambio::preguntaReal() {
    QFETCH(int, registros);
    QFETCH(QStringList, botones);
    const QByteArray antes = Lineas(Numerados(registros));
    Escribir(antes);
    // The tags show whether the text is taken as plain: read as HTML they would vanish from what
    // is displayed.
    EscribirArchivo(QStringLiteral("nuevos.vcf"),
                    Tarjeta("N:<b>Fernández de la Cruz Villanueva</b>;Ana;;;\r\n"));
    // An empty function takes away the recorder, so the window falls back on its own dialog.
    SustituirPreguntador({});

    bool visto = false;
    QStringList textos;
    QString texto;
    Qt::TextFormat formato = Qt::AutoText;
    QString detalles;
    // The question comes once the file has been read.
    QTimer espera;
    // The dialog is modal and holds up `Proponer` until it closes, so it has to be inspected from
    // a timer that runs inside its event loop. The lambda writes to locals by reference, which
    // works because they outlive that call.
    connect(&espera, &QTimer::timeout, this, [&] {
        auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialogo) {
            return;
        }
        // Stopped before anything else, so that the dialog is handled once.
        espera.stop();
        visto = true;
        QCOMPARE(dialogo->windowTitle(), QStringLiteral("Tulmira"));
        const auto* etiqueta = dialogo->findChild<QLabel*>(QStringLiteral("texto"));
        QVERIFY(etiqueta);
        texto = etiqueta->text();
        formato = etiqueta->textFormat();
        // The box of details is optional: the dialog for a full file may have none, and `detalles`
        // then stays empty.
        if (const auto* caja = dialogo->findChild<QPlainTextEdit*>()) {
            QVERIFY(caja->isReadOnly());
            detalles = caja->toPlainText();
        }
        QPushButton* ultimo = nullptr;
        // Collects the texts of the buttons in the button box alone, to be compared with the
        // expected ones.
        for (QPushButton* boton :
             dialogo->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>()) {
            textos << boton->text();
            ultimo = boton;
        }
        // Cancelar, or the only button.
        for (QPushButton* boton : dialogo->findChildren<QPushButton*>()) {
            // The button is chosen by its text and not by its position, which depends on the
            // platform's style.
            if (boton->text() == botones.last()) {
                ultimo = boton;
            }
        }
        ultimo->click();
    });
    espera.start(10);
    Proponer({QStringLiteral("nuevos.vcf")});

    QVERIFY(visto);
    // Both lists are sorted because styles place the buttons in different orders.
    textos.sort();
    QStringList esperados = botones;
    esperados.sort();
    QCOMPARE(textos, esperados);
    // `formato` starts as AutoText, so this also fails if the label was never looked at.
    QCOMPARE(formato, Qt::PlainText);
    if (registros == 0) {
        QVERIFY2(texto.startsWith(QStringLiteral("¿Importar en «personas.dat»")),
                 qPrintable(texto));
        // The tag counts as ordinary characters: "<b>" is 3 and "Fernández de la Cruz V" is 22,
        // which make the 25 that the surname may keep.
        QVERIFY2(detalles.contains(QStringLiteral("<b>Fernández de la Cruz V")),
                 qPrintable(detalles));
    } else {
        QVERIFY2(texto.startsWith(QStringLiteral("No se puede importar nada")), qPrintable(texto));
    }
    QCOMPARE(Archivo(), antes);
    QCOMPARE(Entradas(), QStringList());
    QVERIFY(m_mensajes.isEmpty());
}

// Each entry of `urls` is a local name, unless it starts with "https:" or "file:". An empty list
// stands for a drag of plain text.
void PruebaIntercambio::soltar_data() {
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<bool>("aceptado");
    QTest::newRow("un .vcf") << QStringList{"nuevos.vcf"} << true;
    // The extension is compared without regard to case.
    QTest::newRow("dos, uno en mayúsculas") << QStringList{"nuevos.vcf", "OTROS.VCF"} << true;
    QTest::newRow("un .txt") << QStringList{"notas.txt"} << false;
    // One file of another kind is enough to refuse the whole drag; the .vcf is not taken on its
    // own.
    QTest::newRow("un .vcf y un .txt") << QStringList{"nuevos.vcf", "notas.txt"} << false;
    QTest::newRow("un .vcf remoto") << QStringList{"https://ejemplo.es/nuevos.vcf"} << false;
    // The system would be given "nuevos.vcf".
    QTest::newRow("un NUL codificado") << QStringList{"file:nuevos.vcf%00.vcf"} << false;
    QTest::newRow("texto") << QStringList{} << false;
}

// Dropped vCard files are proposed for import as if opened with Tulmira, once the drop is over;
// the window takes no other drag.
void PruebaIntercambio::soltar() {
    QFETCH(QStringList, urls);
    QFETCH(bool, aceptado);
    Escribir(Linea("Bravo"));
    EscribirArchivo(QStringLiteral("nuevos.vcf"), Tarjeta("N:Cano;;;;\r\n"));
    EscribirArchivo(QStringLiteral("OTROS.VCF"), Tarjeta("N:Abad;;;;\r\n"));
    // Holds a valid card under another extension, so a refusal has to come from the name and not
    // from the content.
    EscribirArchivo(QStringLiteral("notas.txt"), Tarjeta("N:Diaz;;;;\r\n"));
    QMimeData datos;
    QList<QUrl> lista;
    for (const QString& url : urls) {
        if (url.startsWith(QLatin1String("https:"))) {
            lista << QUrl(url);
        } else if (url.startsWith(QLatin1String("file:"))) {
            // Built from its encoded form so that %00 stays an escape in the URL. `mid(5)` drops
            // the "file:" marker of the row: "file:nuevos.vcf%00.vcf" becomes the current
            // directory plus "nuevos.vcf%00.vcf".
            lista << QUrl::fromEncoded("file://" + QDir::currentPath().toUtf8() + '/' +
                                       url.mid(5).toUtf8());
        } else {
            lista << QUrl::fromLocalFile(QDir::current().absoluteFilePath(url));
        }
    }
    datos.setUrls(lista);
    // The text is itself a vCard, to show that the window takes files and not dragged content.
    if (urls.isEmpty()) {
        datos.setText(QString::fromLatin1(Tarjeta("N:Cano;;;;\r\n")));
    }

    // The three events follow the order of a real drag, and each has to give the same verdict.
    // They are sent straight to the window, so each has been handled when `sendEvent` returns.
    QDragEnterEvent entrar(kFondo, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_ventana.get(), &entrar);
    QCOMPARE(entrar.isAccepted(), aceptado);
    QDragMoveEvent mover(kFondo, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_ventana.get(), &mover);
    QCOMPARE(mover.isAccepted(), aceptado);
    QDropEvent soltar(kFondo, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_ventana.get(), &soltar);
    QCOMPARE(soltar.isAccepted(), aceptado);
    // The drop has been accepted but nothing is asked yet: a question at this point would hold up
    // the program that the files are dragged from.
    QVERIFY(m_preguntas.isEmpty());
    // Lets the postponed proposal start, before waiting for it to end. For a refused drag it gives
    // an unwanted proposal the chance to show up.
    QCoreApplication::processEvents();
    EsperarPropuestas(aceptado ? 1 : 0);

    QCOMPARE(m_preguntas.size(), aceptado ? 1 : 0);
    if (aceptado) {
        QStringList esperadas{"Bravo", "Cano"};
        // The accepted row with two files adds Abad from OTROS.VCF, which sorts before Bravo.
        if (urls.size() == 2) {
            esperadas.prepend(QStringLiteral("Abad"));
        }
        QCOMPARE(Archivo(), Lineas(esperadas));
        QCOMPARE(Entradas(), esperadas);
    } else {
        QCOMPARE(Archivo(), Linea("Bravo"));
        QCOMPARE(Entradas(), QStringList());
    }
}

// `archivo` is the name in bytes on disk, `url` the same name percent-encoded, and `nombrado` what
// the question must show.
void PruebaIntercambio::soltarNombreEnBytes_data() {
    QTest::addColumn<QByteArray>("archivo");
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QString>("nombrado");
    // The byte E9 alone is not valid UTF-8, so it is shown as the four characters \xE9. In the
    // next row C3 A9 is a valid sequence and appears as é.
    QTest::newRow("Latin-1") << QByteArray("l\xE9.vcf") << QByteArray("l%E9.vcf")
                             << QStringLiteral("«l\\xE9.vcf»");
    QTest::newRow("UTF-8") << QByteArray("l\xC3\xA9.vcf") << QByteArray("l%C3%A9.vcf")
                           << QStringLiteral("«lé.vcf»");
    QTest::newRow("espacio codificado")
        << QByteArray("a b.vcf") << QByteArray("a%20b.vcf") << QStringLiteral("«a b.vcf»");
}

// A dropped URL names the file by its bytes, whatever their encoding: that file is read, and named
// with the bytes that are not UTF-8 written as \xNN.
void PruebaIntercambio::soltarNombreEnBytes() {
    QFETCH(QByteArray, archivo);
    QFETCH(QByteArray, url);
    QFETCH(QString, nombrado);
    Escribir(Linea("Bravo"));
    // A filesystem path keeps the bytes as given, where a QString could not carry E9 through
    // unchanged. The unique_ptr below serves as a scope guard: it points at this local and its
    // deleter removes the file, not the memory, even when a check returns early. It is declared
    // after `ruta` so that it runs while the path still exists.
    const std::filesystem::path ruta(archivo.toStdString());
    // QTemporaryDir cannot remove a name that is not UTF-8.
    const std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path*)>
        borrar(&ruta, [](const std::filesystem::path* p) { std::filesystem::remove(*p); });
    {
        std::ofstream salida(ruta, std::ios::binary);
        salida << Tarjeta("N:Cano;;;;\r\n").toStdString();
        // Flushing here makes a failed write show up as such, and the end of the block closes the
        // file before the window reads it.
        QVERIFY(salida.flush());
    }
    QMimeData datos;
    // `fromEncoded` keeps %E9 as that byte; building the URL from a decoded string would lose it.
    datos.setUrls({QUrl::fromEncoded("file://" + QDir::currentPath().toUtf8() + '/' + url)});

    QDragEnterEvent entrar(kFondo, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_ventana.get(), &entrar);
    QVERIFY(entrar.isAccepted());
    QDropEvent soltar(kFondo, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_ventana.get(), &soltar);
    QVERIFY(soltar.isAccepted());
    QCoreApplication::processEvents();
    EsperarPropuestas(1);

    // If no question came, the failure prints the first message recorded; `value(0)` gives an
    // empty one when there is none.
    QVERIFY2(!m_preguntas.isEmpty(), qPrintable(m_mensajes.value(0).second));
    QVERIFY2(m_preguntas.first().texto.contains(QStringLiteral("de %1?").arg(nombrado)),
             qPrintable(m_preguntas.first().texto));
    QCOMPARE(Archivo(), Lineas({"Bravo", "Cano"}));
}

// An empty `destino` is the window itself; otherwise it is the object name of a control.
// `elegidos` is what the file chooser hands back, and an empty list there is a cancelled choice.
void PruebaIntercambio::menuContextual_data() {
    QTest::addColumn<QString>("destino");
    QTest::addColumn<bool>("teclado");
    QTest::addColumn<QStringList>("elegidos");
    // "ventana", its own menu ("propio") or none.
    QTest::addColumn<QString>("menu");

    const QStringList nuevos = {"nuevos.vcf"};
    QTest::newRow("fondo") << "" << false << nuevos << "ventana";
    QTest::newRow("fondo, importación cancelada") << "" << false << QStringList{} << "ventana";
    // The same button behaves differently by origin: the menu key opens the window's menu, while a
    // right-click on it, in the next row, opens none.
    QTest::newRow("tecla de menú en un botón") << "cmdAltas" << true << nuevos << "ventana";
    QTest::newRow("un botón") << "cmdAltas" << false << nuevos << "";
    QTest::newRow("una etiqueta") << "Label6" << false << nuevos << "";
    QTest::newRow("una caja") << "Text1_0" << false << nuevos << "propio";
    QTest::newRow("la flecha de la lista") << "list1" << false << nuevos << "propio";
}

// The background's menu, and only the background's: buttons and labels show none, and the text
// boxes and the list keep their own.
void PruebaIntercambio::menuContextual() {
    QFETCH(QString, destino);
    QFETCH(bool, teclado);
    QFETCH(QStringList, elegidos);
    QFETCH(QString, menu);
    Escribir(Linea("Bravo"));
    EscribirArchivo(QStringLiteral("nuevos.vcf"), Tarjeta("N:Cano;;;;\r\n"));
    m_archivosElegidos = elegidos;
    QWidget* control =
        destino.isEmpty() ? m_ventana.get() : m_ventana->findChild<QWidget*>(destino);
    QVERIFY(control);
    // Over the list's arrow, outside its text part.
    const QPoint punto = destino.isEmpty()                   ? kFondo
                         : destino == QLatin1String("list1") ? QPoint(control->width() - 4, 10)
                                                             : control->rect().center();

    const QStringList entradas =
        MenuContextual(control, punto, QStringLiteral("Importar"),
                       teclado ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse);

    const QStringList propias = {QStringLiteral("Importar contactos de vCard…"),
                                 QStringLiteral("Exportar contactos a vCard…"),
                                 QStringLiteral("Sincronizar contactos…")};
    if (menu != QLatin1String("ventana")) {
        QCOMPARE(entradas.isEmpty(), menu.isEmpty());
        for (const QString& entrada : propias) {
            QVERIFY(!entradas.contains(entrada));
        }
        QVERIFY(m_preguntas.isEmpty());
        QCOMPARE(Archivo(), Linea("Bravo"));
        return;
    }
    QCOMPARE(entradas, propias);
    EsperarPropuestas(elegidos.isEmpty() ? 0 : 1);
    QCOMPARE(m_preguntas.size(), elegidos.size());
    QCOMPARE(Archivo(), elegidos.isEmpty() ? Linea("Bravo") : Lineas({"Bravo", "Cano"}));
    QCOMPARE(Entradas(), elegidos.isEmpty() ? QStringList() : QStringList({"Bravo", "Cano"}));
    QVERIFY(m_propuestos.isEmpty());
}

// `caso` selects how the files are prepared, `destino` is the name chosen for saving, and
// `mensaje` the expected text, with %1 where the destination is shown. An empty destination is a
// cancelled dialog and expects no message.
void PruebaIntercambio::exportar_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QString>("mensaje");

    const QString dos = QStringLiteral("Se exportaron 2 contactos de «personas.dat» a «%1».");
    QTest::newRow("archivo nuevo") << ""
                                   << "contactos.vcf" << dos;
    QTest::newRow("un contacto") << "un contacto"
                                 << "otro.vcf"
                                 << QStringLiteral(
                                        "Se exportó 1 contacto de «personas.dat» a «%1».");
    QTest::newRow("sobre un archivo de modo 600") << "600"
                                                  << "contactos.vcf" << dos;
    QTest::newRow("a través de un enlace") << "enlace"
                                           << "enlace.vcf" << dos;
    QTest::newRow("cancelado") << ""
                               << ""
                               << "";
    QTest::newRow("sobre personas.dat")
        << ""
        << "personas.dat"
        << QStringLiteral(
               "No se puede exportar a «personas.dat», que es el propio archivo de contactos. No "
               "se cambió nada.");
    QTest::newRow("sin personas.dat")
        << "sin datos"
        << "contactos.vcf" << QStringLiteral("No se encontró el archivo «personas.dat».");
    QTest::newRow("una línea mal formada")
        << "mal formada"
        << "contactos.vcf"
        << QStringLiteral(
               "La línea 2 del archivo «personas.dat» no tiene el formato esperado: tiene menos de "
               "cinco valores.");
    QTest::newRow("sobre un directorio")
        << "directorio"
        << "contactos.vcf" << QStringLiteral("«%1» es un directorio, no un archivo.");
    QTest::newRow("fuera del directorio de trabajo") << "fuera"
                                                     << "contactos.vcf" << dos;
}

// The background menu's export: the library's own vCard 3.0 of personas.dat in file order, which
// is left unsorted; a failure leaves no file behind.
void PruebaIntercambio::exportar() {
    QFETCH(QString, caso);
    QFETCH(QString, destino);
    QFETCH(QString, mensaje);
    QByteArray datos = Linea("Ruiz", "Ana", "Calle Mayor, 1", "600 111 222", "ana@ejemplo.es") +
                       Linea(QStringLiteral("Ibáñez"), QStringLiteral("José; Luis"));
    if (caso == QLatin1String("un contacto")) {
        datos = Linea("Abad");
    } else if (caso == QLatin1String("mal formada")) {
        datos = Linea("Abad") + "\"Bravo\",\"\"\r\n";
    }
    if (caso != QLatin1String("sin datos")) {
        Escribir(datos);
    }
    // Named as given only outside the working directory.
    QTemporaryDir otro;
    const QString mostrado = caso == QLatin1String("fuera") ? otro.filePath(destino) : destino;
    const QString real = caso == QLatin1String("enlace") ? QStringLiteral("real.vcf") : mostrado;
    if (caso == QLatin1String("600") || caso == QLatin1String("enlace")) {
        EscribirArchivo(real, "viejo");
        QVERIFY(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    if (caso == QLatin1String("enlace")) {
        QVERIFY(QFile::link(real, destino));
    } else if (caso == QLatin1String("directorio")) {
        QVERIFY(QDir().mkdir(destino));
    }
    const QStringList antes =
        QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    m_destinoElegido = destino.isEmpty() ? QString() : QDir::current().absoluteFilePath(mostrado);

    const QStringList entradas =
        MenuContextual(m_ventana.get(), kFondo, QStringLiteral("Exportar"));

    QCOMPARE(entradas.size(), 3);
    QCOMPARE(m_propuestos, QStringList{QDir::current().absoluteFilePath("contactos.vcf")});
    QCOMPARE(Archivo(),
             caso == QLatin1String("sin datos") ? QByteArray("(no se puede leer)") : datos);
    if (mensaje.isEmpty()) {
        QVERIFY(m_mensajes.isEmpty());
        return;
    }
    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().second,
             mensaje.contains(QLatin1String("%1")) ? mensaje.arg(mostrado) : mensaje);
    if (!mensaje.startsWith(QLatin1String("Se export"))) {
        QCOMPARE(m_mensajes.first().first,
                 destino == QLatin1String("personas.dat") ? Gravedad::Aviso : Gravedad::Error);
        QCOMPARE(
            QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            antes);
        return;
    }
    QCOMPARE(m_mensajes.first().first, Gravedad::Informacion);
    std::istringstream registros(datos.toStdString());
    std::ostringstream esperado;
    ExportarVcard(registros, "personas.dat", esperado, "esperado.vcf");
    QCOMPARE(Archivo(real), QByteArray::fromStdString(esperado.str()));
    QVERIFY(Archivo(real).startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));
    if (caso == QLatin1String("enlace")) {
        QCOMPARE(QFileInfo(destino).symLinkTarget(), QDir::current().absoluteFilePath(real));
    }
    if (caso == QLatin1String("600") || caso == QLatin1String("enlace")) {
        QCOMPARE(QFile::permissions(real), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadUser | QFileDevice::WriteUser);
    }
    QStringList despues = antes;
    if (!antes.contains(real) && caso != QLatin1String("fuera")) {
        despues << real;
        despues.sort();
    }
    QCOMPARE(
        QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        despues);
}

void PruebaIntercambio::exportarConElDialogo_data() {
    QTest::addColumn<QString>("escrito");
    QTest::addColumn<QString>("archivo");
    QTest::newRow("sin extensión") << "contactos"
                                   << "contactos.vcf";
    QTest::newRow("con .vcf") << "contactos.vcf"
                              << "contactos.vcf";
    QTest::newRow("con otra extensión") << "notas.txt"
                                        << "notas.txt";
}

// The real save dialog adds .vcf to a name typed without an extension, so that the file it writes
// is one the window's own drop takes.
void PruebaIntercambio::exportarConElDialogo() {
    QFETCH(QString, escrito);
    QFETCH(QString, archivo);
    Escribir(Linea("Abad"));
    // An empty function takes away the canned chooser, so the real save dialog opens.
    SustituirElectorDestino({});
    bool visto = false;
    QTimer espera;
    // The dialog is modal and runs its own event loop while the menu's action is still in
    // progress, so a repeating timer looks for it and fills it in from inside that loop.
    connect(&espera, &QTimer::timeout, this, [&] {
        auto* dialogo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialogo) {
            return;
        }
        espera.stop();
        visto = true;
        // This is the object name that Qt gives the name box in its own file dialog; a dialog
        // drawn by the desktop would not have it.
        auto* caja = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(caja);
        caja->setText(escrito);
        QTest::keyClick(caja, Qt::Key_Return);
    });
    espera.start(10);

    // Does not return until the dialog has been accepted and the export is over, so the checks can
    // follow at once.
    MenuContextual(m_ventana.get(), kFondo, QStringLiteral("Exportar"));

    QVERIFY(visto);
    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().second,
             QStringLiteral("Se exportó 1 contacto de «personas.dat» a «%1».").arg(archivo));
    // The listing must be these two files exactly: a name with another extension is kept as typed,
    // with no .vcf added and no second file.
    QStringList esperados = {archivo, QStringLiteral("personas.dat")};
    esperados.sort();
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), esperados);
}

// The standard file dialog, where the desktop offers none of its own, speaks Spanish as the window
// does, down to its question before replacing a file.
void PruebaIntercambio::dialogosDeQtEnEspanol() {
    QFileDialog dialogo(m_ventana.get());
    // Forces Qt's own dialog, since the labels of a native one would come from the desktop and not
    // from Qt's translations.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    QCOMPARE(dialogo.labelText(QFileDialog::Reject), QStringLiteral("Cancelar"));
    QCOMPARE(dialogo.labelText(QFileDialog::Accept), QStringLiteral("&Guardar"));
    // Translations are looked up by context and exact source text, so this has to match Qt's
    // string to the letter. `translate` returns the source unchanged when it finds nothing, which
    // is what the next check detects.
    const char* reemplazar = "%1 already exists.\nDo you want to replace it?";
    QVERIFY2(QCoreApplication::translate("QFileDialog", reemplazar) != QLatin1String(reemplazar),
             "sin la traducción de Qt (qt6-translations-l10n)");
}

int main(int argc, char* argv[]) {
    return EjecutarPrueba<PruebaIntercambio>(argc, argv);
}

#include "test_ui_intercambio.moc"
