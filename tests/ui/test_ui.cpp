// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <array>
#include <cerrno>
#include <memory>
#include <sstream>
#include <system_error>
#include <utility>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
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
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include "store/error_almacen.h"
#include "ui/dialogos_archivo.h"
#include "ui/frm_personas.h"
#include "ui/mensajes.h"
#include "ui/texto_error.h"
#include "ui/traduccion_qt.h"
#include "ui/ventana_accesible.h"
#include "vcard/escritor.h"

using namespace tulmira;

namespace {

// Only Latin-1 and the euro sign occur in these tests; both are single bytes in Windows-1252.
QByteArray Cp1252(const QString& texto) {
    QByteArray bytes;
    for (const QChar c : texto) {
        // U+20AC is the one character handled apart, since its code does not fit in a byte. For
        // the rest the code unit is cut to its low byte, which is right up to U+00FF: 'ñ' (U+00F1)
        // gives 0xF1.
        bytes += c == QChar(0x20AC) ? '\x80' : static_cast<char>(c.unicode());
    }
    return bytes;
}

// One record line as the file holds it: five quoted fields padded to their widths, CR LF.
QByteArray Linea(const QString& apellido, const QString& nombre = {}, const QString& direccion = {},
                 const QString& telefono = {}, const QString& email = {}) {
    const std::array<QString, 5> campos = {apellido, nombre, direccion, telefono, email};
    // Widths in characters, in the same order as campos. The text encodes to one byte per
    // character, so these are also the widths in bytes within the record.
    const std::array<int, 5> anchos = {25, 20, 20, 15, 25};
    QByteArray linea;
    for (std::size_t i = 0; i < campos.size(); ++i) {
        if (i > 0) {
            linea += ',';
        }
        // Padding and cutting happen before encoding and before the quotes go on. "Abad" gets 21
        // spaces, while a surname of 31 characters loses its last 6. Quotes inside a value are not
        // escaped, so callers must not pass them.
        linea += '"' + Cp1252(campos[i].leftJustified(anchos[i], u' ', true)) + '"';
    }
    return linea + "\r\n";
}

QByteArray Lineas(const QStringList& apellidos) {
    QByteArray bytes;
    for (const QString& apellido : apellidos) {
        bytes += Linea(apellido);
    }
    return bytes;
}

// n surnames that are already in sorted order.
QStringList Numerados(int n) {
    QStringList apellidos;
    for (int i = 0; i < n; ++i) {
        // Three digits with leading zeros: 0 gives "Apellido000" and 100 gives "Apellido100".
        // Tests that compare the file after a load rely on sorting leaving these names as they
        // are, which holds up to 1000 names.
        apellidos << QStringLiteral("Apellido%1").arg(i, 3, 10, QLatin1Char('0'));
    }
    return apellidos;
}

QByteArray Archivo(const QString& nombre = QStringLiteral("personas.dat")) {
    QFile archivo(nombre);
    if (!archivo.open(QIODevice::ReadOnly)) {
        // Stands for a file that is absent, unreadable or a directory. Several tests compare
        // against this very text to prove that no file was created or left.
        return "(no se puede leer)";
    }
    return archivo.readAll();
}

void Escribir(const QByteArray& bytes) {
    QFile archivo(QStringLiteral("personas.dat"));
    // Truncating in place keeps the same file on disk, unlike Reemplazar(). When the check fails,
    // this function returns but the calling test carries on, marked as failed.
    QVERIFY(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(archivo.write(bytes), bytes.size());
}

// As another program that writes a new file and renames it over the old one.
void Reemplazar(const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and commit() renames it over the target. The result is
    // a different file under the same name even when the bytes are equal, and modificarQueFalla()
    // depends on that difference.
    QSaveFile archivo(QStringLiteral("personas.dat"));
    QVERIFY(archivo.open(QIODevice::WriteOnly));
    QCOMPARE(archivo.write(bytes), bytes.size());
    QVERIFY(archivo.commit());
}

void EscribirArchivo(const QString& nombre, const QByteArray& bytes) {
    QFile archivo(nombre);
    // For the files other than personas.dat, mostly cards to import. An existing file of that name
    // is emptied first, and nothing is converted, so callers pass the exact bytes.
    QVERIFY(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(archivo.write(bytes), bytes.size());
}

QByteArray Tarjeta(const QByteArray& propiedades) {
    // The properties are pasted in as they are, so each one must bring its own CR LF; otherwise
    // END:VCARD would be joined to the last of them.
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + propiedades + "END:VCARD\r\n";
}

// A point of the window's background, outside every control.
const QPoint kFondo(300, 260);

// Types text as key presses, including characters QTest::keyClicks cannot send.
void Teclear(QWidget* destino, const QString& texto) {
    for (const QChar c : texto) {
        // The character travels in the event's text while the key code stays unknown, so no key
        // has to exist for 'Ł' or a combining accent. One event is sent per UTF-16 unit, so a
        // character outside the basic plane would arrive as two halves.
        QTest::sendKeyEvent(QTest::Click, destino, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// of the one it is named after. init() and cleanup() run around each row, so a row starts with a
// new window, an empty working directory and fakes in their default state. Tests drive the window
// through the helpers at the end and then compare personas.dat, the list, the boxes and the
// recorded messages.
class PruebaVentana : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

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
    void limiteDeCaracteres_data();
    void limiteDeCaracteres();
    void caracteresRechazados_data();
    void caracteresRechazados();
    void rechazadosSobreSeleccion_data();
    void rechazadosSobreSeleccion();
    void pegarDesdeElMenu();

    void primerAltaCreaElArchivo();
    void altaQueOrdenaPrimero();
    void cargarDesdeElCodigoNoElige();
    void elegirTerceraEntrada_data();
    void elegirTerceraEntrada();
    void ruedaSobreLaLista_data();
    void ruedaSobreLaLista();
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
    void capacidad_data();
    void capacidad();
    void eliminarQueFalla();
    void modificarQueFalla_data();
    void modificarQueFalla();
    void elegirMasAllaDelFinal();
    void elegirTrasElRegistro255_data();
    void elegirTrasElRegistro255();
    void errores_data();
    void errores();
    void textoError_data();
    void textoError();
    void ventanaAccesible();

    void importar_data();
    void importar();
    void importarConProblemas();
    void importarNada_data();
    void importarNada();
    void importarErrores_data();
    void importarErrores();
    void preguntaReal_data();
    void preguntaReal();
    void soltar_data();
    void soltar();
    void soltarTextoEnUnaCaja();
    void menuContextual_data();
    void menuContextual();
    void exportar_data();
    void exportar();
    void dialogosDeQtEnEspanol();

private:
    // These act on the test's window unless given another.
    QLineEdit* Caja(int i, frmPersonas* ventana = nullptr) const;
    QComboBox* Lista(frmPersonas* ventana = nullptr) const;
    void Pulsar(const char* boton, frmPersonas* ventana = nullptr);
    void Elegir(int pulsaciones, frmPersonas* ventana = nullptr);
    QStringList Entradas() const;
    QStringList Cajas() const;
    // Opens the context menu as a right-click at `punto` of `destino` does and picks the entry
    // that starts with `entrada`, if any; returns the menu's entries, none when no menu opened.
    QStringList MenuContextual(QWidget* destino, QPoint punto, const QString& entrada,
                               QContextMenuEvent::Reason motivo = QContextMenuEvent::Mouse);

    // Owns the directory on disk, which is removed when the pointer is reset. Plain names such as
    // personas.dat resolve inside it because init() makes it the current directory.
    std::unique_ptr<QTemporaryDir> m_directorio;
    QString m_directorioAnterior;
    // What init() replaced, together with the three other handlers whose names end in Anterior.
    // cleanup() moves them back, so they hold nothing useful between tests.
    Mensajero m_mensajeroAnterior;
    // Messages in the order the window reported them, with their severity. Most tests check the
    // size as well, so an extra message is a failure.
    QList<std::pair<Gravedad, QString>> m_mensajes;
    Preguntador m_preguntadorAnterior;
    QList<Pregunta> m_preguntas;
    // What the replaced question answers. init() sets it back to true, so a test that wants a
    // cancelled import has to set false itself before it acts.
    bool m_respuesta = true;
    ElectorArchivos m_electorArchivosAnterior;
    ElectorDestino m_electorDestinoAnterior;
    // What the replaced open dialog returns. Left empty, it acts as a dialog that was cancelled.
    QStringList m_archivosElegidos;
    // What the replaced save dialog returns; empty acts as cancelled. exportar() fills it with an
    // absolute path, as a real dialog gives.
    QString m_destinoElegido;
    // The paths the window suggested to the save dialog, recorded even when the export is then
    // cancelled. It also shows whether that dialog was asked for at all.
    QStringList m_propuestos;
    std::unique_ptr<frmPersonas> m_ventana;
};

// As the program's start-up does: the window's accessible role and Qt's Spanish texts need them.
void PruebaVentana::initTestCase() {
    InstalarVentanaAccesible();
    InstalarTraduccionQt();
}

void PruebaVentana::init() {
    // Remembered before anything changes, so that cleanup() can return there and the next test
    // does not start in a deleted directory.
    m_directorioAnterior = QDir::currentPath();
    m_directorio = std::make_unique<QTemporaryDir>();
    QVERIFY(m_directorio->isValid());
    QVERIFY(QDir::setCurrent(m_directorio->path()));
    m_mensajes.clear();
    // The fakes go in before the window exists, so that whatever Form_Load() reports is recorded
    // too instead of opening a box that nobody would close.
    m_mensajeroAnterior =
        SustituirMensajero([this](QWidget*, Gravedad gravedad, const QString& texto) {
            m_mensajes.append({gravedad, texto});
        });
    m_preguntas.clear();
    m_respuesta = true;
    m_preguntadorAnterior = SustituirPreguntador([this](QWidget*, const Pregunta& pregunta) {
        m_preguntas.append(pregunta);
        return m_respuesta;
    });
    m_archivosElegidos.clear();
    m_destinoElegido.clear();
    m_propuestos.clear();
    m_electorArchivosAnterior =
        SustituirElectorArchivos([this](QWidget*) { return m_archivosElegidos; });
    m_electorDestinoAnterior = SustituirElectorDestino([this](QWidget*, const QString& propuesto) {
        m_propuestos << propuesto;
        return m_destinoElegido;
    });
    m_ventana = std::make_unique<frmPersonas>();
    m_ventana->Form_Load();
    m_ventana->show();
    // Without a window manager nothing else makes the window active.
    m_ventana->activateWindow();
    // Keyboard focus belongs to the active window. Without this wait QApplication::focusWidget()
    // could still be null and the tests on focus and tabbing would fail at random.
    QVERIFY(QTest::qWaitForWindowActive(m_ventana.get()));
}

void PruebaVentana::cleanup() {
    // Checked before the window closes, as closing it would also hide its pop-ups.
    QStringList abiertas;
    for (const QWidget* ventana : QApplication::topLevelWidgets()) {
        // Whatever is visible besides the test's window is a menu, a list pop-up or a dialog that
        // a test left open. The class names are collected now and reported at the end.
        if (ventana->isVisible() && ventana != m_ventana.get()) {
            abiertas << QString::fromLatin1(ventana->metaObject()->className());
        }
    }
    // The window goes first, while the fakes are still installed, so that nothing it does on its
    // way out reaches a real dialog.
    m_ventana.reset();
    SustituirMensajero(std::move(m_mensajeroAnterior));
    SustituirPreguntador(std::move(m_preguntadorAnterior));
    SustituirElectorArchivos(std::move(m_electorArchivosAnterior));
    SustituirElectorDestino(std::move(m_electorDestinoAnterior));
    // Left before the reset below deletes it, so that the process does not stand in a directory
    // that is gone.
    QDir::setCurrent(m_directorioAnterior);
    m_directorio.reset();
    // Last on purpose: QVERIFY2 returns on failure, and anything after it would not be restored
    // for the next test.
    QVERIFY2(abiertas.isEmpty(), qPrintable(abiertas.join(u' ')));
}

QLineEdit* PruebaVentana::Caja(int i, frmPersonas* ventana) const {
    // Null for ventana means the window made by init(). The index must be 0 to 4; findChild()
    // returns null for an unknown name and the callers use the result unchecked.
    return (ventana ? ventana : m_ventana.get())
        ->findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(i));
}

QComboBox* PruebaVentana::Lista(frmPersonas* ventana) const {
    return (ventana ? ventana : m_ventana.get())->findChild<QComboBox*>(QStringLiteral("list1"));
}

void PruebaVentana::Pulsar(const char* boton, frmPersonas* ventana) {
    auto* control =
        (ventana ? ventana : m_ventana.get())->findChild<QPushButton*>(QString::fromLatin1(boton));
    // Catches a misspelt button name. The return leaves just this helper, so the test continues
    // without the click and usually fails again further on.
    QVERIFY(control);
    // The tests look at the file, the list and the messages straight after this call, so the
    // button's handler has to be done when the click returns.
    QTest::mouseClick(control, Qt::LeftButton);
}

// Moves down the list with the arrow key from its text part, as the user does.
void PruebaVentana::Elegir(int pulsaciones, frmPersonas* ventana) {
    Lista(ventana)->setFocus();
    for (int i = 0; i < pulsaciones; ++i) {
        // From a list with nothing selected the first press picks index 0, so n presses end at
        // index n - 1. Later calls go on from the current entry, and passing 0 just moves the
        // focus to the list.
        QTest::keyClick(Lista(ventana)->lineEdit(), Qt::Key_Down);
    }
}

QStringList PruebaVentana::Entradas() const {
    QStringList entradas;
    for (int i = 0; i < Lista()->count(); ++i) {
        entradas << Lista()->itemText(i);
    }
    return entradas;
}

QStringList PruebaVentana::Cajas() const {
    QStringList textos;
    // The boxes are in the order of Linea()'s parameters: surname, name, address, telephone,
    // e-mail. A result can therefore be compared field by field with a record.
    for (int i = 0; i < 5; ++i) {
        textos << Caja(i)->text();
    }
    return textos;
}

void PruebaVentana::controles_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QRect>("geometria");

    // Positions are relative to the window, as controles() also requires each control to be its
    // direct child. There is a row for each of the 17 children that ventana() counts, so a new
    // control needs a row here and a new count there.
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
    // Built from the window's own constant, so that the address is written in one place and a
    // change to it does not break this row.
    QTest::newRow("Label6") << "Label6"
                            << QStringLiteral("Para obtener ayuda, visite ") +
                                   QString::fromLatin1(kDireccionAyuda)
                            << QRect(0, 336, 417, 25);
}

void PruebaVentana::controles() {
    QFETCH(QString, nombre);
    QFETCH(QString, texto);
    QFETCH(QRect, geometria);

    auto* control = m_ventana->findChild<QWidget*>(nombre);
    QVERIFY(control);
    QCOMPARE(control->parentWidget(), m_ventana.get());
    QCOMPARE(control->geometry(), geometria);
    // The type of the control decides what is compared. Boxes, buttons and labels have a text;
    // whatever is left must be the list, and the cast below fails the row if it is not.
    if (auto* caja = qobject_cast<QLineEdit*>(control)) {
        QCOMPARE(caja->text(), texto);
    } else if (auto* boton = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(boton->text(), texto);
    } else if (auto* etiqueta = qobject_cast<QLabel*>(control)) {
        QCOMPARE(etiqueta->text(), texto);
        QCOMPARE(etiqueta->focusPolicy(), Qt::NoFocus);
    } else {
        auto* lista = qobject_cast<QComboBox*>(control);
        QVERIFY(lista);
        QVERIFY(lista->isEditable());
        // Form_Load() has run by now, yet the list is empty and nothing is selected: contacts
        // appear after a command, not on opening.
        QCOMPARE(lista->count(), 0);
        QCOMPARE(lista->currentIndex(), -1);
        // With another policy, Enter in the editable part would add the typed text as an entry
        // that has no record behind it.
        QCOMPARE(lista->insertPolicy(), QComboBox::NoInsert);
    }
}

void PruebaVentana::ventana() {
    QCOMPARE(m_ventana->windowTitle(), QStringLiteral("Tulmira"));
    // Direct children alone are counted, since the editable list has inner widgets of its own. An
    // added control without a row in controles_data() is noticed here.
    QCOMPARE(m_ventana->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 17);

    QCOMPARE(m_ventana->size(), QSize(418, 369));
    // A size is asked for that differs from the fixed one, and the window must stay as it was.
    m_ventana->resize(600, 500);
    QCOMPARE(m_ventana->size(), QSize(418, 369));

    const QList<QSize> tamanos = m_ventana->windowIcon().availableSizes();
    QVERIFY(tamanos.contains(QSize(16, 16)));
    QVERIFY(tamanos.contains(QSize(32, 32)));

    // The first box has the focus on opening, so a user can type a surname at once;
    // ordenDeTabulacion() starts from this state.
    QCOMPARE(QApplication::focusWidget(), Caja(0));
    for (const QPushButton* boton : m_ventana->findChildren<QPushButton*>()) {
        // A default button would react to Enter in a text box. In a dialog, autoDefault would make
        // a button the default as soon as it got the focus, so both must be off.
        QVERIFY(!boton->isDefault());
        QVERIFY(!boton->autoDefault());
    }
    // Opening the window must not leave an empty file behind, since a missing file and an empty
    // one give different messages later on.
    QVERIFY(!QFileInfo::exists(QStringLiteral("personas.dat")));
}

void PruebaVentana::ordenDeTabulacion() {
    // The walk starts in Text1_0, so the expected list begins with its successor. The eleventh Tab
    // comes back to Text1_0, which shows that the order is a closed ring without other stops.
    const QStringList esperado = {"Text1_1",    "Text1_2",      "Text1_3",  "Text1_4",
                                  "cmdAltas",   "cmdModificar", "cmdBajas", "cmdVerlista",
                                  "cmdLimpiar", "list1",        "Text1_0"};
    QStringList recorrido;
    for (int i = 0; i < esperado.size(); ++i) {
        // The key goes to whichever widget holds the focus at that moment, not to a fixed one, so
        // a step that goes wrong shifts the rest of the recorded names.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* foco = QApplication::focusWidget();
        QVERIFY(foco);
        // The editable list's text part holds the focus on the list's behalf.
        recorrido << (foco->parentWidget() == Lista() ? Lista()->objectName() : foco->objectName());
    }
    QCOMPARE(recorrido, esperado);
}

void PruebaVentana::enterYEscNoPulsanNada_data() {
    QTest::addColumn<QString>("foco");
    QTest::newRow("en la caja") << "Text1_0";
    QTest::newRow("en Agregar contacto") << "cmdAltas";
    QTest::newRow("en Eliminar contacto") << "cmdBajas";
    QTest::newRow("en la lista") << "list1";
}

void PruebaVentana::enterYEscNoPulsanNada() {
    QFETCH(QString, foco);
    // One contact, selected, with its data in the boxes: an accidental add, modify or delete would
    // show in the file, the list or the boxes.
    Escribir(Lineas({"Abad"}));
    Pulsar("cmdVerlista");
    Elegir(1);
    auto* control = m_ventana->findChild<QWidget*>(foco);
    control->setFocus();
    const QStringList cajas = Cajas();

    // Return and the keypad's Enter are different key codes in Qt, so both are tried. They are
    // sent in sequence with no reset between them, and the state is compared once at the end.
    for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(control, tecla);
    }
    QCOMPARE(Archivo(), Lineas({"Abad"}));
    QCOMPARE(Cajas(), cajas);
    QCOMPARE(Entradas(), QStringList{"Abad"});
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaVentana::etiquetaDeAyuda() {
    auto* etiqueta = m_ventana->findChild<QLabel*>(QStringLiteral("Label6"));
    QCOMPARE(etiqueta->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(etiqueta->alignment(), Qt::AlignCenter);
    // QFont gives back the family and size that were asked for, whether or not the system has
    // them, so these checks hold on a machine without Tahoma.
    QCOMPARE(etiqueta->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(etiqueta->font().pointSizeF(), 9.75);
    QCOMPARE(etiqueta->font().weight(), QFont::Normal);
    QCOMPARE(etiqueta->font().styleHint(), QFont::SansSerif);
    QVERIFY(QString::fromLatin1(kDireccionAyuda).startsWith(QStringLiteral("https://")));
    // With whatever font stands in for Tahoma, the line is shown whole.
    QVERIFY(etiqueta->fontMetrics().horizontalAdvance(etiqueta->text()) <= etiqueta->width());
}

void PruebaVentana::nombresAccesibles() {
    // Not in numeric order, because the caption of the second box is Label3 and that of the third
    // is Label2. The i-th name here belongs to box i.
    const QStringList etiquetas = {"Label1", "Label3", "Label2", "Label4", "Label5"};
    for (int i = 0; i < 5; ++i) {
        auto* etiqueta = m_ventana->findChild<QLabel*>(etiquetas[i]);
        // The buddy link is what gives an edit box its caption as accessible name, and the lines
        // below check that the name really arrives there.
        QCOMPARE(etiqueta->buddy(), Caja(i));
        QAccessibleInterface* accesible = QAccessible::queryAccessibleInterface(Caja(i));
        QCOMPARE(accesible->text(QAccessible::Name), etiqueta->text());
    }
    for (QPushButton* boton : m_ventana->findChildren<QPushButton*>()) {
        QAccessibleInterface* accesible = QAccessible::queryAccessibleInterface(boton);
        QCOMPARE(accesible->text(QAccessible::Name), boton->text());
    }
    // The list has no caption of its own in the window, so all that can be required is that it has
    // some name.
    QVERIFY(!QAccessible::queryAccessibleInterface(Lista())->text(QAccessible::Name).isEmpty());
}

void PruebaVentana::leyendasEnteras_data() {
    QTest::addColumn<QString>("boton");
    QTest::addColumn<int>("puntosEscritorio");
    for (const char* boton :
         {"cmdAltas", "cmdModificar", "cmdBajas", "cmdVerlista", "cmdLimpiar"}) {
        // Zero means the window from init(). The row with 14 builds a second window under a larger
        // application font, so each button is measured in both.
        QTest::newRow(boton) << boton << 0;
        QTest::addRow("%s, escritorio a 14 pt", boton) << boton << 14;
    }
}

// The caption, wrapped as it needs, fits inside the button's contents, and what is painted
// stays there.
void PruebaVentana::leyendasEnteras() {
    QFETCH(QString, boton);
    QFETCH(int, puntosEscritorio);
    // A desktop with a larger default font gets the same layout.
    std::unique_ptr<frmPersonas> otra;
    const QFont fuenteEscritorio = QApplication::font();
    if (puntosEscritorio > 0) {
        QFont grande = fuenteEscritorio;
        grande.setPointSize(puntosEscritorio);
        // The larger font is in force just while the second window is built and shown, as that is
        // when it would pick it up.
        QApplication::setFont(grande);
        otra = std::make_unique<frmPersonas>();
        otra->show();
        // Put back before the first check that could return early; otherwise a failing row would
        // leave the large font to the tests after it.
        QApplication::setFont(fuenteEscritorio);
    }
    auto* control = (otra ? otra.get() : m_ventana.get())->findChild<QPushButton*>(boton);
    const QString leyenda = control->text();
    // The caption may wrap while being painted, but it must not contain a line break, which would
    // show up in its accessible name too.
    QVERIFY(!leyenda.contains(u'\n'));

    QStyleOptionButton opcion;
    // Copies the button's state, palette and font metrics, so that the style answers for this
    // button as it stands.
    opcion.initFrom(control);
    opcion.rect = control->rect();
    const QRect contenido =
        control->style()->subElementRect(QStyle::SE_PushButtonContents, &opcion, control);
    // The rectangle the caption needs when wrapped to the contents' width. When it does not fit,
    // the result extends beyond the contents and the check below fails.
    const QRect ocupado =
        control->fontMetrics().boundingRect(contenido, Qt::AlignCenter | Qt::TextWordWrap, leyenda);
    QVERIFY2(contenido.contains(ocupado), qPrintable(leyenda));

    // What the caption paints is found by comparison: one picture with it, one without, and the
    // pixels that differ belong to the text. Frame and background are equal in both and cancel
    // out.
    const QImage conLeyenda = control->grab().toImage();
    control->setText(QString());
    const QImage sinLeyenda = control->grab().toImage();
    control->setText(leyenda);
    QCOMPARE(conLeyenda.size(), sinLeyenda.size());
    QRect pintado;
    for (int y = 0; y < conLeyenda.height(); ++y) {
        for (int x = 0; x < conLeyenda.width(); ++x) {
            if (conLeyenda.pixel(x, y) != sinLeyenda.pixel(x, y)) {
                // Grows the bounding box of the differing pixels. It starts empty, so the first
                // difference defines it: pixels at (10, 8) and (40, 20) give a box from one to the
                // other.
                pintado |= QRect(x, y, 1, 1);
            }
        }
    }
    // Without this a button that painted no caption at all would pass, as an empty rectangle gives
    // nothing to compare.
    QVERIFY(!pintado.isEmpty());
    QVERIFY2(contenido.contains(pintado), qPrintable(leyenda));
    // A style may clip a long caption to the contents: one that is wider must be painted wrapped.
    const QFontMetrics medidas = control->fontMetrics();
    if (medidas.horizontalAdvance(leyenda) > contenido.width()) {
        // More height than one line of text means at least two lines were drawn. Captions that fit
        // on one line skip this.
        QVERIFY2(pintado.height() > medidas.height(), qPrintable(leyenda));
    }
}

void PruebaVentana::limiteDeCaracteres_data() {
    QTest::addColumn<int>("caja");
    QTest::addColumn<int>("ancho");
    // The same widths as in the file's record, so text that fits in a box is not cut when it is
    // written.
    QTest::newRow("Apellido") << 0 << 25;
    QTest::newRow("Nombre") << 1 << 20;
    QTest::newRow("Direccion") << 2 << 20;
    QTest::newRow("Telefono") << 3 << 15;
    QTest::newRow("Email") << 4 << 25;
}

void PruebaVentana::limiteDeCaracteres() {
    QFETCH(int, caja);
    QFETCH(int, ancho);
    // One character more than fits. The alphabet has 26 letters, just enough for the widest boxes
    // of 25; a wider box would need a longer source text.
    const QString texto = QStringLiteral("abcdefghijklmnopqrstuvwxyz").left(ancho + 1);
    QTest::keyClicks(Caja(caja), texto);
    QCOMPARE(Caja(caja)->text(), texto.left(ancho));
    // The box is full after the typing. Selecting its text makes room, so the paste replaces it
    // and has to be cut to the same width.
    Caja(caja)->selectAll();
    QApplication::clipboard()->setText(texto);
    QTest::keyClick(Caja(caja), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Caja(caja)->text(), texto.left(ancho));
}

void PruebaVentana::caracteresRechazados_data() {
    QTest::addColumn<QString>("inicial");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("pegar");
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<int>("cursorEsperado");

    // A double quote delimits the fields of a record, so it must not get into a value. The letters
    // around it are kept and the cursor ends after the fourth.
    QTest::newRow("comillas tecleadas") << "" << 0 << false << "Ab\"ad"
                                        << "Abad" << 4;
    // 'Š' and the euro sign are outside Latin-1 but inside Windows-1252, so a filter that stopped
    // at U+00FF would wrongly refuse them. All 11 characters stay.
    QTest::newRow("admitidos de Windows-1252")
        << "" << 0 << false << QStringLiteral("Ñoño Šó 5 €") << QStringLiteral("Ñoño Šó 5 €") << 11;
    // 'Ł' and 'ź' have no place in Windows-1252 while 'ó' does, so two of the four letters remain.
    QTest::newRow("fuera de Windows-1252 tecleados")
        << "" << 0 << false << QStringLiteral("Łódź") << QStringLiteral("ód") << 2;
    // Of "a, quote, b, CR, LF, c" the three letters survive and join up, as a record has to stay
    // on one line.
    QTest::newRow("comillas y saltos de línea pegados") << "" << 0 << true << "a\"b\r\nc"
                                                        << "abc" << 3;
    // Pasted at position 2 of "Abad", the x lands between b and a. The cursor moves by the one
    // character accepted, to 3, not by the three pasted.
    QTest::newRow("pegado en medio") << "Abad" << 2 << true << "\"x\""
                                     << "Abxad" << 3;
    // The emoji is two UTF-16 units, and both must go; half of a pair left in the box would count
    // as a character.
    QTest::newRow("fuera del plano básico pegado")
        << "" << 0 << true << QStringLiteral("😀a€") << QStringLiteral("a€") << 2;
    // Refused characters take no room: the rest of the paste fills what is left.
    QTest::newRow("pegado cerca del límite")
        << QString(18, u'a') << 18 << true << "\"bc" << (QString(18, u'a') + "bc") << 20;
    // The two emoji take four UTF-16 units ahead of 20 letters. Cutting to 20 before filtering
    // would leave just 16 letters; filtering first fills the box.
    QTest::newRow("fuera del plano básico pegado sin sitio")
        << "" << 0 << true << (QStringLiteral("😀😀") + QString(20, u'x')) << QString(20, u'x') << 20;
    // Decomposed letters that Windows-1252 holds composed keep their accents.
    QTest::newRow("descompuesto pegado")
        << "" << 0 << true << QStringLiteral("Jose\u0301") << QStringLiteral("José") << 4;
    // Typed, the accent arrives as a key press of its own after the n is already in the box, and
    // has to join the letter before the cursor. Five letters come out of six key presses.
    QTest::newRow("descompuesto tecleado")
        << "" << 0 << false << QStringLiteral("Mun\u0303oz") << QStringLiteral("Muñoz") << 5;
    // Composed before the length limit cuts, each accented letter takes one place.
    QTest::newRow("descompuesto pegado cerca del límite")
        << QString(18, u'a') << 18 << true << QStringLiteral("e\u0301n\u0303")
        << (QString(18, u'a') + QStringLiteral("éñ")) << 20;
    // A composition Windows-1252 lacks loses only its accent, never the letter.
    QTest::newRow("descompuesto fuera de Windows-1252 pegado")
        << "" << 0 << true << QStringLiteral("Gw\u0302en") << "Gwen" << 4;
    // A tilde after u would make a letter that Windows-1252 lacks, so the accent is refused and
    // the u in the box stays.
    QTest::newRow("acento que no compone tecleado")
        << "Mu" << 2 << false << QStringLiteral("\u0303") << "Mu" << 2;
}

// The context menu's paste filters like Ctrl+V does.
void PruebaVentana::pegarDesdeElMenu() {
    QLineEdit* caja = Caja(3);
    // The box holds 15 characters. With 13 in place, the three in the clipboard fit only if the
    // quote is dropped before the limit is applied, which leaves exactly "23".
    QTest::keyClicks(caja, QString(13, u'1'));
    QApplication::clipboard()->setText(QStringLiteral("\"23"));
    bool pegado = false;
    // Queued before the menu opens, because the result is checked right after sendEvent(): the
    // menu has to run its own event loop within that call, and the timer fires inside it.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* accion : menu->actions()) {
            // The entry is found by the shortcut shown after the tab in its text, since its label
            // depends on the language installed.
            const QString atajo =
                QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
            if (accion->text().endsWith(u'\t' + atajo)) {
                accion->trigger();
                pegado = true;
            }
        }
        // Ends the menu's loop even when no entry matched, so a failure shows up in the check
        // below rather than as a test that hangs.
        menu->close();
    });
    QContextMenuEvent evento(QContextMenuEvent::Mouse, QPoint(5, 5),
                             caja->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(caja, &evento);
    QVERIFY(pegado);
    QCOMPARE(caja->text(), QString(13, u'1') + "23");
}

void PruebaVentana::rechazadosSobreSeleccion_data() {
    QTest::addColumn<bool>("pegar");
    QTest::addColumn<QString>("entrada");
    QTest::newRow("comillas y Ł tecleadas") << false << QStringLiteral("\"Ł");
    // A combining accent with the whole text selected has no letter to join: composing it with the
    // last letter would change a text that is meant to stay.
    QTest::newRow("acento suelto tecleado") << false << QStringLiteral("\u0301");
    QTest::newRow("emoji pegado") << true << QStringLiteral("😀");
    QTest::newRow("comillas y saltos de línea pegados") << true << "\"\r\n\"";
    // An empty paste is the limiting case: no character is refused, and yet the selection must not
    // be deleted.
    QTest::newRow("portapapeles vacío") << true << "";
}

// Input that brings only refused characters leaves the box as it was: it does not even replace
// the selected text.
void PruebaVentana::rechazadosSobreSeleccion() {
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
    // Comparing the text alone would miss an edit that deleted the selection and put it back,
    // which would leave nothing selected.
    QCOMPARE(caja->selectedText(), QStringLiteral("Abad"));
    // An accepted character then replaces the selection as usual, so the box has not become
    // unresponsive after the refused input.
    Teclear(caja, QStringLiteral("B"));
    QCOMPARE(caja->text(), QStringLiteral("B"));
}

void PruebaVentana::caracteresRechazados() {
    QFETCH(QString, inicial);
    QFETCH(int, cursor);
    QFETCH(bool, pegar);
    QFETCH(QString, entrada);
    QFETCH(QString, esperado);
    QFETCH(int, cursorEsperado);

    // The name box, limited to 20 characters; the rows that speak of the limit count on that
    // number.
    QLineEdit* caja = Caja(1);
    // Plain keyClicks() is enough here because the initial texts are ASCII; the input under test
    // goes through Teclear() or the clipboard.
    QTest::keyClicks(caja, inicial);
    caja->setCursorPosition(cursor);
    if (pegar) {
        QApplication::clipboard()->setText(entrada);
        QTest::keyClick(caja, Qt::Key_V, Qt::ControlModifier);
    } else {
        Teclear(caja, entrada);
    }
    QCOMPARE(caja->text(), esperado);
    // The position is checked apart from the text: a filter that rewrites the whole box could get
    // the text right and still send the cursor to its end.
    QCOMPARE(caja->cursorPosition(), cursorEsperado);
}

void PruebaVentana::primerAltaCreaElArchivo() {
    const QStringList campos = {QStringLiteral("Gómez"), QStringLiteral("Ana"),
                                QStringLiteral("Dirección 5"), QStringLiteral("+34 600 1"),
                                QStringLiteral("ana@ejemplo.es €")};
    for (int i = 0; i < 5; ++i) {
        // Teclear() and not keyClicks(), because of the accented letters and the euro sign.
        Teclear(Caja(i), campos[i]);
    }
    Pulsar("cmdAltas");

    const QByteArray linea = Linea(campos[0], campos[1], campos[2], campos[3], campos[4]);
    // 25 + 20 + 20 + 15 + 25 characters, 10 quotes, 4 commas and CR LF: 105 + 10 + 4 + 2 = 121.
    // Other tests skip a record by this length.
    QCOMPARE(linea.size(), 121);
    QCOMPARE(Archivo(), linea);
    QCOMPARE(Entradas(), QStringList{QStringLiteral("Gómez")});
    // The new contact is in the list but not selected, so a delete pressed now would not remove
    // it.
    QCOMPARE(Lista()->currentIndex(), -1);
    // Five empty strings: the boxes are cleared after a successful add, ready for the next
    // contact.
    QCOMPARE(Cajas(), QStringList(5));
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaVentana::altaQueOrdenaPrimero() {
    // The list has not been loaded from this file. Adding must still show the two contacts that
    // were there, so it loads the whole file after appending.
    Escribir(Lineas({"Gomez", "Ruiz"}));
    QTest::keyClicks(Caja(0), QStringLiteral("Abad"));
    Pulsar("cmdAltas");

    QCOMPARE(Entradas(), (QStringList{"Abad", "Gomez", "Ruiz"}));
    // The new record was appended last but ends up first, so the file itself is sorted and not
    // just the list.
    QCOMPARE(Archivo(), Lineas({"Abad", "Gomez", "Ruiz"}));
    QCOMPARE(Lista()->currentIndex(), -1);
    QVERIFY(m_mensajes.isEmpty());
}

// Loading fills the list from code: no entry gets selected, so nothing is shown.
void PruebaVentana::cargarDesdeElCodigoNoElige() {
    Escribir(Lineas({"Ruiz", "Abad"}));
    QTest::keyClicks(Caja(0), QStringLiteral("Texto"));
    Pulsar("cmdVerlista");
    // The first load sorts the file on disk. The second then finds it in order and must leave the
    // bytes as they are.
    const QByteArray ordenado = Archivo();
    QCOMPARE(ordenado, Lineas({"Abad", "Ruiz"}));
    Pulsar("cmdVerlista");

    QCOMPARE(Archivo(), ordenado);
    QCOMPARE(Entradas(), (QStringList{"Abad", "Ruiz"}));
    QCOMPARE(Lista()->currentIndex(), -1);
    QCOMPARE(Lista()->currentText(), QString());
    // The text typed before loading is still there; a load that selected an entry would have
    // overwritten it with that contact's data.
    QCOMPARE(Cajas(), (QStringList{"Texto", "", "", "", ""}));
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaVentana::elegirTerceraEntrada_data() {
    QTest::addColumn<bool>("raton");
    QTest::newRow("con las flechas") << false;
    QTest::newRow("con el ratón") << true;
}

void PruebaVentana::elegirTerceraEntrada() {
    QFETCH(bool, raton);
    // Written out of order, so that the chosen index refers to the sorted file. The padded values
    // also have leading spaces, which must be gone when the boxes show them.
    Escribir(Linea("Ruiz") + Linea("Abad") +
             Linea("Gomez", "  Luis", "  Calle Mayor 1 ", "600 111 222", "luis@ejemplo.es") +
             Linea("Bravo"));
    Pulsar("cmdVerlista");
    QCOMPARE(Entradas(), (QStringList{"Abad", "Bravo", "Gomez", "Ruiz"}));

    if (raton) {
        Lista()->showPopup();
        QAbstractItemView* vista = Lista()->view();
        // The row's position is known only once the pop-up is laid out and on screen.
        QVERIFY(QTest::qWaitForWindowExposed(vista->window()));
        const QPoint punto = vista->visualRect(vista->model()->index(2, 0)).center();
        // The click comes later than the double-click interval after the pop-up opens, so it
        // counts as a click of its own.
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, punto,
                          QApplication::doubleClickInterval() + 50);
    } else {
        // Three presses from no selection reach index 2. The entries passed on the way load their
        // data too, and the last one has to replace it.
        Elegir(3);
    }

    QCOMPARE(Lista()->currentIndex(), 2);
    QCOMPARE(Cajas(),
             (QStringList{"Gomez", "Luis", "Calle Mayor 1", "600 111 222", "luis@ejemplo.es"}));
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaVentana::ruedaSobreLaLista_data() {
    QTest::addColumn<int>("pulsaciones");
    QTest::addColumn<int>("giro");
    // An angle delta of 120 is one notch, and a negative one turns towards the user, down the
    // list. Each row has a neighbouring entry in the direction of the turn, so a list that reacted
    // would change its selection.
    QTest::newRow("nada elegido, hacia abajo") << 0 << -120;
    QTest::newRow("Abad elegida, hacia abajo") << 1 << -120;
    QTest::newRow("Bravo elegida, hacia arriba") << 2 << 120;
}

// A wheel turned while the pointer rests over the list, focus elsewhere, picks nothing: it would
// overwrite the typing and select the contact that delete then removes.
void PruebaVentana::ruedaSobreLaLista() {
    QFETCH(int, pulsaciones);
    QFETCH(int, giro);
    Escribir(Lineas({"Abad", "Bravo"}));
    Pulsar("cmdVerlista");
    Elegir(pulsaciones);
    const int elegido = Lista()->currentIndex();
    // Confirms the starting point: 0 presses leave -1, one press gives Abad at 0, two give Bravo
    // at 1.
    QCOMPARE(elegido, pulsaciones - 1);
    // The focus leaves the list before the wheel turns. Text is then typed, so that both a lost
    // focus and overwritten boxes can be noticed.
    Caja(1)->setFocus();
    QTest::keyClicks(Caja(1), QStringLiteral("Texto"));
    const QStringList cajas = Cajas();

    // Over the text part and over the arrow.
    for (QWidget* destino :
         {static_cast<QWidget*>(Lista()->lineEdit()), static_cast<QWidget*>(Lista())}) {
        const QPointF punto = QRectF(destino->rect()).center();
        QWheelEvent rueda(punto, destino->mapToGlobal(punto), QPoint(), QPoint(0, giro),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Sent straight to each widget, since the text part and the list around it receive wheel
        // events separately and have to ignore them both.
        QApplication::sendEvent(destino, &rueda);
    }

    QCOMPARE(Lista()->currentIndex(), elegido);
    QCOMPARE(Cajas(), cajas);
    QCOMPARE(QApplication::focusWidget(), Caja(1));
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaVentana::modificarAbadAZurita() {
    Escribir(Linea("Abad", "Ana", "C/ Uno 1", "111", "ana@ejemplo.es") + Linea("Bravo") +
             Linea("Cano"));
    Pulsar("cmdVerlista");
    Elegir(1);
    QCOMPARE(Cajas(), (QStringList{"Abad", "Ana", "C/ Uno 1", "111", "ana@ejemplo.es"}));

    // Selects the old surname so that typing replaces it; the other four boxes keep what the
    // selection loaded.
    QTest::keyClick(Caja(0), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Caja(0), QStringLiteral("Zurita"));
    Pulsar("cmdModificar");

    QCOMPARE(Entradas(), (QStringList{"Bravo", "Cano", "Zurita"}));
    // The edited record moves from first to last because the file is sorted again, and the old
    // Abad record is gone. Its other fields come through unchanged.
    QCOMPARE(Archivo(), Linea("Bravo") + Linea("Cano") +
                            Linea("Zurita", "Ana", "C/ Uno 1", "111", "ana@ejemplo.es"));
    QCOMPARE(Lista()->currentIndex(), -1);
    QCOMPARE(Cajas(), QStringList(5));
    QVERIFY(m_mensajes.isEmpty());
}

// Without a selection modify only appends: the list shows the change at the next load.
void PruebaVentana::modificarSinElegir() {
    Escribir(Lineas({"Abad", "Bravo"}));
    Pulsar("cmdVerlista");
    QTest::keyClicks(Caja(0), QStringLiteral("Zurita"));
    QTest::keyClicks(Caja(1), QStringLiteral("Eva"));
    Pulsar("cmdModificar");

    // The record goes to the end and nothing is deleted, as there is no entry that says which
    // record to replace.
    QCOMPARE(Archivo(), Lineas({"Abad", "Bravo"}) + Linea("Zurita", "Eva"));
    QCOMPARE(Entradas(), (QStringList{"Abad", "Bravo"}));
    QCOMPARE(Cajas(), QStringList(5));
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaVentana::eliminarElUnicoContacto() {
    Escribir(Linea("Abad", "Ana"));
    Pulsar("cmdVerlista");
    Elegir(1);
    QCOMPARE(Caja(1)->text(), QStringLiteral("Ana"));
    Pulsar("cmdBajas");

    // Deleting the last contact leaves an empty file rather than none, so a later load does not
    // report a missing file.
    QCOMPARE(QFileInfo(QStringLiteral("personas.dat")).size(), 0);
    // The deletion leaves temp.tmp on disk. Other tests take its absence as proof that no deletion
    // was started.
    QVERIFY(QFileInfo::exists(QStringLiteral("temp.tmp")));
    QCOMPARE(Lista()->count(), 0);
    QCOMPARE(Lista()->currentIndex(), -1);
    QCOMPARE(Cajas(), QStringList(5));
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaVentana::eliminarSinElegirNoHaceNada_data() {
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("textoDeLista");
    QTest::addColumn<QString>("apellidoEnCaja");

    // The columns give the way to lose or avoid a selection, the text the list then shows, and the
    // surname expected in the first box.
    QTest::newRow("nada elegido") << "nada"
                                  << ""
                                  << "Texto";
    // QComboBox itself would select the entry that equals the typed text on Enter or focus loss.
    QTest::newRow("nombre de una entrada tecleado") << "teclear"
                                                    << "Bravo"
                                                    << "Texto";
    // Choosing Abad loads it over "Texto", and the X typed before it then makes a text that
    // matches no entry. The list drops the selection but the boxes keep Abad's data.
    QTest::newRow("entrada elegida y luego editada") << "editar"
                                                     << "XAbad"
                                                     << "Abad";
}

void PruebaVentana::eliminarSinElegirNoHaceNada() {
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
        // Enter is pressed on a text equal to an entry; it must remain just text, with no index
        // behind it.
        QTest::keyClick(textoLista, Qt::Key_Return);
    } else if (modo == QLatin1String("editar")) {
        Elegir(1);
        QCOMPARE(Lista()->currentIndex(), 0);
        QTest::keyClick(textoLista, Qt::Key_Home);
        QTest::keyClick(textoLista, 'X');
        // The cursor stays behind the typed X. Setting the list's text again while dropping the
        // selection would have sent it to the end.
        QCOMPARE(textoLista->cursorPosition(), 1);
    }
    // Delete goes by this index, not by the text shown. The text part may therefore read "Bravo"
    // while there is nothing to delete.
    QCOMPARE(Lista()->currentIndex(), -1);
    QCOMPARE(Lista()->currentText(), textoDeLista);
    const QStringList cajas = Cajas();
    QCOMPARE(cajas.first(), apellidoEnCaja);

    Pulsar("cmdBajas");

    QCOMPARE(Archivo(), inicial);
    // The deletion did not even begin: it would have left its working file.
    QVERIFY(!QFileInfo::exists(QStringLiteral("temp.tmp")));
    QCOMPARE(Entradas(), (QStringList{"Abad", "Bravo"}));
    QCOMPARE(Lista()->currentIndex(), -1);
    QCOMPARE(Lista()->currentText(), textoDeLista);
    QCOMPARE(Cajas(), cajas);
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaVentana::listaDesactualizada_data() {
    QTest::addColumn<QString>("boton");
    QTest::addColumn<int>("pulsaciones");
    QTest::addColumn<QStringList>("cambiado");
    // Changed only once the entry has left the list, after the first check.
    QTest::addColumn<bool>("tarde");
    // Same length as the original file, with Barrios in Bravo's place, so the position exists but
    // holds someone else.
    const QStringList otro = {"Abad", "Barrios", "Cano"};
    QTest::newRow("eliminar: otro contacto en su posición") << "cmdBajas" << 2 << otro << false;
    // One record is left, so the position of Bravo, index 1, lies past the end.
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
void PruebaVentana::listaDesactualizada() {
    QFETCH(QString, boton);
    QFETCH(int, pulsaciones);
    QFETCH(QStringList, cambiado);
    QFETCH(bool, tarde);
    Escribir(Lineas({"Abad", "Bravo", "Cano"}));
    Pulsar("cmdVerlista");
    Elegir(pulsaciones);
    const QString elegido = Lista()->currentText();
    QCOMPARE(Caja(0)->text(), elegido);
    // Typed after the selection, to see that the refused command leaves unsaved input in the box.
    QTest::keyClicks(Caja(3), QStringLiteral("999"));
    QMetaObject::Connection conexion;
    if (tarde) {
        // The entry's removal from the list marks the moment between the window's first check and
        // its work on the file, so a change made here has to be caught by a later check.
        conexion = connect(Lista()->model(), &QAbstractItemModel::rowsRemoved, this, [&] {
            // Disconnected first, because reloading the list removes rows as well and would write
            // the file again.
            disconnect(conexion);
            Reemplazar(Lineas(cambiado));
        });
    } else {
        Escribir(Lineas(cambiado));
    }

    Pulsar(qPrintable(boton));
    // Does nothing when the connection was not made or has already been cut, so it serves all
    // rows.
    disconnect(conexion);

    // The file is exactly as the other program left it: no record removed, and no edited one left
    // behind either.
    QCOMPARE(Archivo(), Lineas(cambiado));
    QCOMPARE(Caja(3)->text(), QStringLiteral("999"));
    QVERIFY(!QFileInfo::exists(QStringLiteral("temp.tmp")));
    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().first, Gravedad::Aviso);
    QVERIFY(m_mensajes.first().second.contains(QStringLiteral("no está al día")));
    QVERIFY(m_mensajes.first().second.contains(QStringLiteral("«%1»").arg(elegido)));
    // The window loads the list again after the warning, so the user sees the contacts as they now
    // are.
    QCOMPARE(Entradas(), cambiado);
    QCOMPARE(Lista()->currentIndex(), -1);
}

void PruebaVentana::apellidosIguales_data() {
    QTest::addColumn<QString>("boton");
    QTest::newRow("eliminar") << "cmdBajas";
    QTest::newRow("modificar") << "cmdModificar";
}

// Another window modified the contact this one shows, and a namesake moved into its position:
// only the whole record tells them apart.
void PruebaVentana::apellidosIguales() {
    QFETCH(QString, boton);
    // Two contacts with one surname; name and telephone differ. The list shows "Ruiz" twice, so
    // neither its text nor the position can identify the record.
    Escribir(Linea("Ruiz", "Ana", {}, "111") + Linea("Ruiz", "Luis", {}, "222"));
    Pulsar("cmdVerlista");
    Elegir(1);
    QCOMPARE(Caja(1)->text(), QStringLiteral("Ana"));
    {
        // The second window lives in its own block and is gone before the checks, so cleanup()
        // does not take it for one left open.
        frmPersonas otra;
        otra.show();
        Pulsar("cmdVerlista", &otra);
        Elegir(1, &otra);
        QCOMPARE(Caja(1, &otra)->text(), QStringLiteral("Ana"));
        Caja(3, &otra)->selectAll();
        QTest::keyClicks(Caja(3, &otra), QStringLiteral("999"));
        // The second window appends Ana's new record and deletes her old one, which moves Luis up
        // to position 0, where the first window still believes Ana to be.
        Pulsar("cmdModificar", &otra);
    }
    // The sort leaves equal surnames where they are.
    const QByteArray cambiado = Linea("Ruiz", "Luis", {}, "222") + Linea("Ruiz", "Ana", {}, "999");
    QCOMPARE(Archivo(), cambiado);
    QVERIFY(m_mensajes.isEmpty());
    // An edit made in the first window, so that the last check can tell kept boxes from reloaded
    // ones.
    QTest::keyClicks(Caja(4), QStringLiteral("ana@ejemplo.es"));

    Pulsar(qPrintable(boton));

    QCOMPARE(Archivo(), cambiado);
    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().first, Gravedad::Aviso);
    QVERIFY(m_mensajes.first().second.contains(QStringLiteral("no está al día")));
    QVERIFY(m_mensajes.first().second.contains(QStringLiteral("«Ruiz»")));
    QCOMPARE(Entradas(), (QStringList{"Ruiz", "Ruiz"}));
    QCOMPARE(Lista()->currentIndex(), -1);
    // The telephone is still 111, as loaded at first, and the new e-mail is there too: the boxes
    // are left alone, even though the list is loaded again.
    QCOMPARE(Cajas(), (QStringList{"Ruiz", "Ana", "", "111", "ana@ejemplo.es"}));
}

// A surname from the file reaches the out-of-date warning: the real message box shows it as
// typed, not as a link.
void PruebaVentana::mensajeEnTextoPlano() {
    // 22 characters, so it fits the 25 of the surname, and without quotes round the address, as a
    // quote cannot be part of a value. It sorts before Bravo and becomes entry 0.
    const QString marcado = QStringLiteral("<a href=//x.y>clic</a>");
    Escribir(Lineas({marcado, "Bravo"}));
    Pulsar("cmdVerlista");
    Elegir(1);
    QCOMPARE(Caja(0)->text(), marcado);
    Escribir(Lineas({"Bravo"}));
    // An empty handler brings back the real message box. The result can be ignored, because the
    // handler to restore was saved by init().
    SustituirMensajero({});

    bool vista = false;
    // Starts with a value other than the expected one, so the test also fails when the label is
    // not found.
    Qt::TextFormat formato = Qt::AutoText;
    QString texto;
    // The real box blocks inside Pulsar() until it is answered. The timer is queued first and runs
    // in the box's own event loop.
    QTimer::singleShot(0, this, [&] {
        for (QWidget* ventana : QApplication::topLevelWidgets()) {
            auto* caja = qobject_cast<QMessageBox*>(ventana);
            if (!caja || !caja->isVisible()) {
                continue;
            }
            vista = true;
            // The name Qt gives to the label with the message text. The format is read from it, as
            // that is what decides whether markup is shown or interpreted.
            if (const auto* etiqueta =
                    caja->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                formato = etiqueta->textFormat();
                texto = etiqueta->text();
            }
            // Answers the box; without it Pulsar() would not return.
            caja->button(QMessageBox::Ok)->click();
        }
    });
    Pulsar("cmdBajas");

    QVERIFY(vista);
    QCOMPARE(formato, Qt::PlainText);
    QVERIFY2(texto.contains(QStringLiteral("«%1»").arg(marcado)), qPrintable(texto));
    QCOMPARE(Entradas(), QStringList{"Bravo"});
}

void PruebaVentana::capacidad_data() {
    QTest::addColumn<int>("registros");
    QTest::addColumn<QString>("boton");
    QTest::addColumn<bool>("elegir");
    QTest::addColumn<bool>("rechazado");

    // The limit is 101 contacts. From 100 there is room for one more, and from 101 there is not.
    QTest::newRow("agregar el 101") << 100 << "cmdAltas" << false << false;
    QTest::newRow("agregar el 102") << 101 << "cmdAltas" << false << true;
    // Without a selection modify appends, so a full file refuses it just as it refuses an add.
    QTest::newRow("modificar sin elegir con 101") << 101 << "cmdModificar" << false << true;
    // With a selection one record goes in and one goes out, and the total stays at 101. The limit
    // must not stand in the way of that.
    QTest::newRow("modificar el elegido con 101") << 101 << "cmdModificar" << true << false;
}

void PruebaVentana::capacidad() {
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
        // Emptied first, as the selection has filled the box and the surname typed below would be
        // added to the old one.
        Caja(0)->clear();
    }
    QTest::keyClicks(Caja(0), QStringLiteral("Zurita"));
    Pulsar(qPrintable(boton));

    if (rechazado) {
        QCOMPARE(Archivo(), Lineas(apellidos));
        // What was typed is kept, so it is not lost when there is no room.
        QCOMPARE(Caja(0)->text(), QStringLiteral("Zurita"));
        QCOMPARE(m_mensajes.size(), 1);
        QCOMPARE(m_mensajes.first().first, Gravedad::Aviso);
        QVERIFY(m_mensajes.first().second.contains(QStringLiteral("101")));
        QVERIFY(m_mensajes.first().second.contains(QStringLiteral("«personas.dat»")));
    } else {
        // A modified contact has left its place at the front, so the first surname is dropped from
        // the expected list; an added one leaves the others in place. Zurita sorts last either
        // way.
        QStringList esperados = apellidos.mid(elegir ? 1 : 0);
        esperados << QStringLiteral("Zurita");
        QCOMPARE(Archivo(), Lineas(esperados));
        QCOMPARE(Entradas(), esperados);
        QCOMPARE(Caja(0)->text(), QString());
        QVERIFY(m_mensajes.isEmpty());
    }
}

void PruebaVentana::errores_data() {
    QTest::addColumn<QString>("cambio");
    QTest::addColumn<QString>("accion");
    QTest::addColumn<QString>("mensaje");

    // Three commands share this text, so the message depends on the cause and not on the button
    // pressed.
    const QString noEncontrado = QStringLiteral("No se encontró el archivo «personas.dat».");
    QTest::newRow("cargar sin archivo") << "borrar"
                                        << "cargar" << noEncontrado;
    QTest::newRow("elegir sin archivo") << "borrar"
                                        << "elegir" << noEncontrado;
    QTest::newRow("eliminar sin archivo") << "borrar"
                                          << "eliminar" << noEncontrado;
    // With no record at all there is nothing to show, hence an error. A file that merely ends too
    // early shows its last record instead, as elegirMasAllaDelFinal() checks.
    QTest::newRow("elegir en un archivo vacío")
        << "vaciar"
        << "elegir"
        << QStringLiteral("Se intentó leer más allá del final del archivo «personas.dat».");
    // One record over the limit. The load is refused as a whole, and the list keeps what it had
    // rather than showing the first 101.
    QTest::newRow("cargar más de 101")
        << "102 registros"
        << "cargar"
        << QStringLiteral(
               "Subíndice fuera del intervalo: el archivo «personas.dat» tiene más de "
               "101 contactos, y Tulmira muestra como máximo 101.");
    QTest::newRow("agregar a un directorio")
        << "directorio"
        << "agregar" << QStringLiteral("«personas.dat» es un directorio, no un archivo.");
    // The message gives the number of the line at fault, counted from 1, and what is wrong with
    // it.
    QTest::newRow("cargar una línea mal formada")
        << "linea mal formada"
        << "cargar"
        << QStringLiteral(
               "La línea 2 del archivo «personas.dat» no tiene el formato esperado: "
               "tiene menos de cinco valores.");
}

// The delete step fails once the entry is gone from the list: what was done stays done.
void PruebaVentana::eliminarQueFalla() {
    Escribir(Lineas({"Abad", "Bravo"}));
    Pulsar("cmdVerlista");
    Elegir(1);
    // A directory with the name of the deletion's working file makes that step fail after the
    // window's checks have passed.
    QVERIFY(QDir().mkdir(QStringLiteral("temp.tmp")));

    Pulsar("cmdBajas");

    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().second,
             QStringLiteral("«temp.tmp» es un directorio, no un archivo."));
    QCOMPARE(Archivo(), Lineas({"Abad", "Bravo"}));
    // The entry is already out of the list while its record is still in the file: the list entry
    // goes first and is not put back.
    QCOMPARE(Entradas(), QStringList{"Bravo"});
    QCOMPARE(Lista()->currentIndex(), -1);
    QCOMPARE(Cajas(), (QStringList{"Abad", "", "", "", ""}));
}

void PruebaVentana::modificarQueFalla_data() {
    QTest::addColumn<int>("registros");
    QTest::addColumn<QString>("cambio");
    QTest::addColumn<QStringList>("mensajes");
    QTest::addColumn<QStringList>("archivo");
    QTest::addColumn<QStringList>("entradas");
    QTest::addColumn<int>("elegido");

    // The expected messages are put together from these parts: what failed, why, and what became
    // of the edited version.
    const QString fallo =
        QStringLiteral("Falló la eliminación de la versión anterior del contacto «Apellido000». ");
    const QString directorio = QStringLiteral("«temp.tmp» es un directorio, no un archivo. ");
    const QString noQuitada = QStringLiteral(
        "La versión modificada ya se había agregado al archivo «personas.dat» y no se pudo "
        "quitar, porque el archivo cambió después. Compruebe la lista, que se vuelve a cargar.");
    const QString noEncontrado = QStringLiteral("No se encontró el archivo «personas.dat».");
    // With 101 contacts a modify left at 102 would block every later load.
    const QStringList ciento = Numerados(101);
    // The working file cannot be made, nobody else has touched the file, and so the appended
    // record is taken back. The contact stays selected at index 0 and 101 records remain.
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
    // The bytes are the same but the file is another one, so the window may not take its record
    // out again. Both versions remain, sorted by the reload.
    QTest::newRow("otro programa reemplaza el archivo tras agregar y falla el paso de eliminar")
        << 2 << "reemplazar y temp.tmp" << QStringList{fallo + directorio + noQuitada}
        << QStringList{"Apellido000", "Apellido000ía", "Apellido001"}
        << QStringList{"Apellido000", "Apellido000ía", "Apellido001"} << -1;
    // Two messages: the failed modify, and then the reload that does not find the file either. The
    // list keeps Apellido001 alone, as the selected entry had already been removed. An empty
    // archivo column stands for a file that cannot be read.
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
void PruebaVentana::modificarQueFalla() {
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
    // Moves the cursor behind the surname without selecting, so the typing below adds to it:
    // "Apellido000" becomes "Apellido000ía".
    Caja(0)->end(false);
    Teclear(Caja(0), QStringLiteral("ía"));
    // Taken before the command, since the window empties the boxes and has to fill them again when
    // the modify fails.
    const QStringList edicion = Cajas();
    if (cambio.contains(QLatin1String("temp.tmp"))) {
        QVERIFY(QDir().mkdir(QStringLiteral("temp.tmp")));
    }
    // The boxes are emptied right after the append: the other program acts then.
    bool actuado = false;
    const QMetaObject::Connection conexion =
        connect(Caja(0), &QLineEdit::textChanged, this, [&](const QString& texto) {
            // The first change to an empty text is the signal. The flag is needed because the
            // other program must act once, however often the box changes afterwards.
            if (!texto.isEmpty() || actuado) {
                return;
            }
            actuado = true;
            if (cambio == QLatin1String("quitar el primero")) {
                // A record is 121 bytes, so this drops Apellido000 and leaves Apellido001 followed
                // by the appended record.
                Reemplazar(Archivo().mid(121));
            } else if (cambio == QLatin1String("reemplazar y temp.tmp")) {
                // Writes back what was read: equal contents, but a new file under the old name.
                Reemplazar(Archivo());
            } else if (cambio == QLatin1String("borrar")) {
                QFile::remove(QStringLiteral("personas.dat"));
            }
        });

    Pulsar("cmdModificar");
    // Cut before the second modify further down, and before the captured locals go out of scope.
    disconnect(conexion);

    QStringList recibidos;
    for (const auto& [gravedad, texto] : m_mensajes) {
        QCOMPARE(gravedad, Gravedad::Error);
        recibidos << texto;
    }
    QCOMPARE(recibidos, mensajes);
    // The file has been sorted by the reload in the rows where it changed, so "Apellido000ía" is
    // expected ahead of "Apellido001" although it was appended last.
    QCOMPARE(Archivo(), archivo.isEmpty() ? QByteArray("(no se puede leer)") : Lineas(archivo));
    QCOMPARE(Entradas(), entradas);
    QCOMPARE(Lista()->currentIndex(), elegido);
    QCOMPARE(Cajas(), edicion);

    if (elegido != -1) {
        // Still selected, the same modify succeeds once the cause is gone.
        QVERIFY(QDir().rmdir(QStringLiteral("temp.tmp")));
        Pulsar("cmdModificar");
        QStringList modificados = apellidos;
        // The edited surname still sorts before Apellido001, so it takes the same index as the old
        // one.
        modificados[elegido] = edicion.first();
        QCOMPARE(Archivo(), Lineas(modificados));
        QCOMPARE(Entradas(), modificados);
        QCOMPARE(Cajas(), QStringList(5));
        QCOMPARE(m_mensajes.size(), mensajes.size());
    }
}

// A file that ends before the selected position shows its last record.
void PruebaVentana::elegirMasAllaDelFinal() {
    Escribir(Linea("Abad", "Luis") + Linea("Bravo") + Linea("Cano"));
    Pulsar("cmdVerlista");
    // The file shrinks from three records to one after loading, while the list still has three
    // entries.
    Escribir(Linea("Abad", "Luis"));
    Elegir(3);
    // The list goes on showing the entry picked, Cano, though the boxes hold Abad's record, the
    // last one the file has.
    QCOMPARE(Lista()->currentText(), QStringLiteral("Cano"));
    QCOMPARE(Cajas(), (QStringList{"Abad", "Luis", "", "", ""}));
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaVentana::elegirTrasElRegistro255_data() {
    QTest::addColumn<int>("entrada");
    QTest::addColumn<bool>("desborda");
    // Entries count from 0, so entry 255 is the 256th record and the last that an 8-bit counter
    // reaches. Entry 256 is the first that overflows.
    QTest::newRow("entrada 255") << 255 << false;
    QTest::newRow("entrada 256") << 256 << true;
    // A counter that wrapped round would reach record 300 - 256 = 44 here and show the wrong
    // contact.
    QTest::newRow("entrada 300") << 300 << true;
}

// The reading loop counts records in 8 bits, like the deletion: past the 256th it stops with an
// overflow rather than wrap round to another record. Loading refuses such a file, so the list is
// filled here from code.
void PruebaVentana::elegirTrasElRegistro255() {
    QFETCH(int, entrada);
    QFETCH(bool, desborda);
    const QStringList apellidos = Numerados(400);
    Escribir(Lineas(apellidos));
    Lista()->addItems(apellidos);
    // Selecting from code does not emit activated(), so the boxes are still untouched when the
    // text is typed.
    Lista()->setCurrentIndex(entrada);
    QTest::keyClicks(Caja(4), QStringLiteral("Texto"));

    // Stands in for the user's choice and runs the window's handler within the call.
    emit Lista()->activated(entrada);

    if (desborda) {
        QCOMPARE(m_mensajes.size(), 1);
        QCOMPARE(m_mensajes.first().first, Gravedad::Error);
        QVERIFY(m_mensajes.first().second.startsWith(QStringLiteral("Desbordamiento")));
        QVERIFY(m_mensajes.first().second.contains(QStringLiteral("«personas.dat»")));
        // The handler stops before it fills the boxes, so the typed text survives. In the other
        // branch the record's empty e-mail replaces it.
        QCOMPARE(Cajas(), (QStringList{"", "", "", "", "Texto"}));
    } else {
        QVERIFY(m_mensajes.isEmpty());
        QCOMPARE(Cajas(), (QStringList{apellidos[entrada], "", "", "", ""}));
    }
    QCOMPARE(Archivo(), Lineas(apellidos));
}

// Each error stops the command with a message; what the list and the boxes showed stays.
void PruebaVentana::errores() {
    QFETCH(QString, cambio);
    QFETCH(QString, accion);
    QFETCH(QString, mensaje);
    Escribir(Lineas({"Abad", "Bravo"}));
    Pulsar("cmdVerlista");
    // Delete needs a selection, which must be made while the file is still intact. For "elegir"
    // the selection is the action itself and comes after the change.
    if (accion == QLatin1String("eliminar")) {
        Elegir(1);
    }
    // Marks the last box, so that a handler which cleared or reloaded the boxes before failing is
    // noticed.
    QTest::keyClicks(Caja(4), QStringLiteral("Texto"));
    const QStringList cajas = Cajas();

    if (cambio == QLatin1String("borrar")) {
        QVERIFY(QFile::remove(QStringLiteral("personas.dat")));
    } else if (cambio == QLatin1String("vaciar")) {
        Escribir({});
    } else if (cambio == QLatin1String("102 registros")) {
        Escribir(Lineas(Numerados(102)));
    } else if (cambio == QLatin1String("directorio")) {
        QVERIFY(QFile::remove(QStringLiteral("personas.dat")));
        QVERIFY(QDir().mkdir(QStringLiteral("personas.dat")));
    } else if (cambio == QLatin1String("linea mal formada")) {
        // The second line is properly quoted but has two values instead of five; the first is
        // valid, so the error is found partway through the file.
        Escribir(Linea("Abad") + "\"Bravo\",\"\"\r\n");
    }
    // For a file that was removed or turned into a directory this is the marker of Archivo(), and
    // the comparison at the end then checks that no file was created.
    const QByteArray antes = Archivo();

    if (accion == QLatin1String("cargar")) {
        Pulsar("cmdVerlista");
    } else if (accion == QLatin1String("elegir")) {
        Elegir(1);
    } else if (accion == QLatin1String("eliminar")) {
        Pulsar("cmdBajas");
    } else {
        Pulsar("cmdAltas");
    }

    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().first, Gravedad::Error);
    QCOMPARE(m_mensajes.first().second, mensaje);
    QCOMPARE(Archivo(), antes);
    // Both entries remain, for the delete as well: with the file missing it fails before it takes
    // the entry out of the list.
    QCOMPARE(Entradas(), (QStringList{"Abad", "Bravo"}));
    QCOMPARE(Cajas(), cajas);
}

void PruebaVentana::textoError_data() {
    QTest::addColumn<int>("numeroError");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("EACCES") << EACCES << "permiso denegado";
    // Two system errors share one wording, as the difference is of no use to the reader of the
    // message.
    QTest::newRow("EPERM") << EPERM << "permiso denegado";
    QTest::newRow("ENOSPC") << ENOSPC << "no queda espacio en el disco";
    QTest::newRow("EISDIR") << EISDIR << "es un directorio";
    QTest::newRow("EFBIG") << EFBIG << "el archivo es demasiado grande";
    QTest::newRow("EROFS") << EROFS << "sistema de archivos de solo lectura";
    QTest::newRow("EIO") << EIO << "error del dispositivo";
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "el nombre es demasiado largo";
    QTest::newRow("ELOOP") << ELOOP << "demasiados enlaces simbólicos encadenados";
    QTest::newRow("ENOENT") << ENOENT << "no existe";
    // An error number without a Spanish text of its own falls back to the number, so the message
    // is not left without a reason.
    QTest::newRow("one of ours for none: its number")
        << EHWPOISON << QStringLiteral("error del sistema número %1").arg(EHWPOISON);
}

void PruebaVentana::textoError() {
    QFETCH(int, numeroError);
    QFETCH(QString, motivo);
    // The reason sits inside a fixed sentence with the file's name, so the texts in the table have
    // no capital letter and no full stop.
    QCOMPARE(TextoError(ErrorAlmacen::Sistema("temp.tmp", numeroError)),
             QStringLiteral("Error de entrada/salida en el archivo «temp.tmp»: %1.").arg(motivo));
}

void PruebaVentana::ventanaAccesible() {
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
        QCOMPARE(caja->parent(), ventana);
        QVERIFY(ventana->indexOfChild(caja) >= 0);
        // Asks for the objects that label the box. There must be exactly one, the caption, in the
        // order explained by the names above.
        const auto relaciones = caja->relations(QAccessible::Label);
        QCOMPARE(relaciones.size(), 1);
        QCOMPARE(relaciones.first().first->object()->objectName(), etiquetas[i]);
    }
}

void PruebaVentana::importar_data() {
    QTest::addColumn<bool>("respuesta");
    QTest::addColumn<QString>("archivo");
    QTest::addColumn<QString>("nombrado");
    // The file names are separated by commas within one column; nombrado is how the question has
    // to show them.
    QTest::newRow("importar") << true << "nuevos.vcf"
                              << "«nuevos.vcf»";
    QTest::newRow("cancelar") << false << "nuevos.vcf"
                              << "«nuevos.vcf»";
    // U+202E would show the name written backwards, and the text after it too.
    QTest::newRow("nombre con un control de dirección")
        << true << QStringLiteral("a\u202Efcv.vcf") << QStringLiteral("«a\uFFFDfcv.vcf»");
    QTest::newRow("varios archivos") << true << "nuevos.vcf,otros.vcf"
                                     << "«nuevos.vcf» y «otros.vcf»";
}

// Only a yes to the question writes the file, and then the list is loaded.
void PruebaVentana::importar() {
    QFETCH(bool, respuesta);
    QFETCH(QString, archivo);
    QFETCH(QString, nombrado);
    Escribir(Linea("Bravo"));
    const QStringList archivos = archivo.split(u',');
    // Neither surname is in the file, and both sort around the existing Bravo, so the result shows
    // whether the file was sorted after the import.
    const std::array<QByteArray, 2> tarjetas = {
        Tarjeta("N:Cano;Eva;;;\r\nTEL:600 111 222\r\n"),
        Tarjeta("N:Abad;Luis;;;\r\nEMAIL:luis@ejemplo.es\r\n")};
    // A single file holds both cards, while two files get one each. The count in the question has
    // to be 2 in either case.
    if (archivos.size() == 1) {
        EscribirArchivo(archivo, tarjetas[0] + tarjetas[1]);
    } else {
        EscribirArchivo(archivos[0], tarjetas[0]);
        EscribirArchivo(archivos[1], tarjetas[1]);
    }
    QTest::keyClicks(Caja(4), QStringLiteral("Texto"));
    m_respuesta = respuesta;

    m_ventana->ProponerImportacion(archivos);

    QCOMPARE(m_preguntas.size(), 1);
    // The action doubles as the caption of the button that accepts.
    QCOMPARE(m_preguntas.first().accion, QStringLiteral("Importar"));
    QCOMPARE(m_preguntas.first().texto,
             QStringLiteral("¿Importar en «personas.dat» los contactos de %1?\n\n"
                            "Se importarán 2 contactos.")
                 .arg(nombrado));
    QCOMPARE(m_preguntas.first().detalles, QString());
    if (respuesta) {
        // Fields that a card lacks are written as blanks of full width, as for a contact typed by
        // hand.
        QCOMPARE(Archivo(), Linea("Abad", "Luis", {}, {}, "luis@ejemplo.es") + Linea("Bravo") +
                                Linea("Cano", "Eva", {}, "600 111 222"));
        QCOMPARE(Entradas(), (QStringList{"Abad", "Bravo", "Cano"}));
        QCOMPARE(m_mensajes.size(), 1);
        QCOMPARE(m_mensajes.first().first, Gravedad::Informacion);
        QCOMPARE(m_mensajes.first().second, QStringLiteral("Se importaron 2 contactos."));
    } else {
        QCOMPARE(Archivo(), Linea("Bravo"));
        // Cancelled, the list stays empty although the file has a contact, as it was not loaded
        // before either.
        QCOMPARE(Entradas(), QStringList());
        QVERIFY(m_mensajes.isEmpty());
    }
    QCOMPARE(Lista()->currentIndex(), -1);
    // An import leaves unsaved typing in the boxes, unlike an add, which clears them.
    QCOMPARE(Cajas(), (QStringList{"", "", "", "", "Texto"}));
}

// What would be cut, refused or skipped is in the question's details, one card a line.
void PruebaVentana::importarConProblemas() {
    Escribir(Linea("Bravo"));
    // One card of each kind: a surname of 31 characters, one with a letter outside Windows-1252,
    // and a copy of the contact already in the file.
    EscribirArchivo(QStringLiteral("nuevos.vcf"),
                    Tarjeta("N:Fernández de la Cruz Villanueva;Ana;;;\r\n") +
                        Tarjeta("N:Łukasiewicz;Jan;;;\r\n") + Tarjeta("N:Bravo;;;;\r\n"));

    m_ventana->ProponerImportacion({QStringLiteral("nuevos.vcf")});

    QCOMPARE(m_preguntas.size(), 1);
    // Just the shortened card goes in; the refused and the repeated ones make up the rest of the
    // three.
    QVERIFY2(m_preguntas.first().texto.endsWith(
                 QStringLiteral("\n\nSe importará 1 contacto. De 3 tarjetas: 1 rechazada y 1 que "
                                "ya está en el archivo.")),
             qPrintable(m_preguntas.first().texto));
    const QStringList detalles = m_preguntas.first().detalles.split(u'\n');
    QCOMPARE(detalles.size(), 3);
    const std::array<QStringList, 3> esperados = {{
        {"Tarjeta 1", "el apellido queda recortado a 25 caracteres"},
        {"Tarjeta 2", "se rechaza", "«Ł» (U+0141)"},
        {"Tarjeta 3", "se omite: ya está en el archivo"},
    }};
    for (std::size_t i = 0; i < esperados.size(); ++i) {
        for (const QString& parte : esperados[i]) {
            // Only parts of a line are compared, so the wording between them may change without
            // breaking the test.
            QVERIFY2(detalles[static_cast<int>(i)].contains(parte),
                     qPrintable(detalles[static_cast<int>(i)]));
        }
    }
    // The first 25 characters of the surname, which end inside its last word: 21 up to the space
    // and 4 more.
    QCOMPARE(Archivo(), Linea("Bravo") + Linea(QStringLiteral("Fernández de la Cruz Vill"), "Ana"));
    QCOMPARE(Entradas(), (QStringList{"Bravo", QStringLiteral("Fernández de la Cruz Vill")}));
}

void PruebaVentana::importarNada_data() {
    QTest::addColumn<int>("registros");
    QTest::addColumn<QByteArray>("tarjetas");
    QTest::addColumn<QString>("resumen");
    QTest::addColumn<bool>("conDetalles");

    // There is room for one contact and the cards bring two. The import is refused whole rather
    // than filled up with the first card.
    QTest::newRow("sin sitio") << 100 << Tarjeta("N:Cano;;;;\r\n") + Tarjeta("N:Abad;;;;\r\n")
                               << QStringLiteral(
                                      "No se puede importar nada: en el archivo solo cabe 1 "
                                      "contacto más (tiene 100 y admite 101) y las tarjetas traen "
                                      "más contactos nuevos.")
                               << false;
    QTest::newRow("nada nuevo") << 1 << Tarjeta("N:Apellido000;;;;\r\n")
                                << QStringLiteral(
                                       "No hay ningún contacto nuevo que importar. De 1 tarjeta: "
                                       "1 que ya está en el archivo.")
                                << true;
    QTest::newRow("todas rechazadas") << 0 << Tarjeta("N:Łukasiewicz;;;;\r\n")
                                      << QStringLiteral(
                                             "No hay ningún contacto nuevo que importar. De 1 "
                                             "tarjeta: 1 rechazada.")
                                      << true;
    // A readable file with no card in it is no error; there are simply no cards to give details
    // about.
    QTest::newRow("ninguna tarjeta")
        << 0 << QByteArray("Hola.\r\n") << QStringLiteral("No se encontró ninguna tarjeta vCard.")
        << false;
}

// When nothing can go in, the dialog only says why, with "Aceptar": even that answer writes
// nothing, and the list is not loaded.
void PruebaVentana::importarNada() {
    QFETCH(int, registros);
    QFETCH(QByteArray, tarjetas);
    QFETCH(QString, resumen);
    QFETCH(bool, conDetalles);
    // Zero records give an empty file that exists, so the missing-file error is kept out of these
    // rows.
    const QByteArray antes = Lineas(Numerados(registros));
    Escribir(antes);
    EscribirArchivo(QStringLiteral("nuevos.vcf"), tarjetas);

    m_ventana->ProponerImportacion({QStringLiteral("nuevos.vcf")});

    QCOMPARE(m_preguntas.size(), 1);
    // An empty action tells the dialog that there is nothing to accept. The fake still answers
    // true, which makes the unchanged file below meaningful.
    QCOMPARE(m_preguntas.first().accion, QString());
    QCOMPARE(m_preguntas.first().texto,
             resumen + QStringLiteral("\n\nNo se cambia nada en «personas.dat»."));
    QCOMPARE(!m_preguntas.first().detalles.isEmpty(), conDetalles);
    QCOMPARE(Archivo(), antes);
    QCOMPARE(Entradas(), QStringList());
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaVentana::importarErrores_data() {
    QTest::addColumn<QString>("cambio");
    QTest::addColumn<QStringList>("archivos");
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<bool>("preguntado");

    const QString noEncontrado = QStringLiteral("No se encontró el archivo «");
    QTest::newRow("no existe") << "" << QStringList{"falta.vcf"} << noEncontrado << false;
    // The first file is fine and holds a new contact. It must not be imported when the second
    // cannot be read.
    QTest::newRow("el segundo no existe")
        << "" << QStringList{"nuevos.vcf", "falta.vcf"} << noEncontrado << false;
    QTest::newRow("un directorio") << "directorio.vcf" << QStringList{"directorio.vcf"}
                                   << QStringLiteral("directorio.vcf") << false;
    QTest::newRow("personas.dat es un directorio")
        << "personas.dat" << QStringList{"nuevos.vcf"}
        << QStringLiteral("«personas.dat» es un directorio, no un archivo.") << false;
    // The failure comes after the question: what was readable when the proposal was made can no
    // longer be written when the answer arrives.
    QTest::newRow("falla la escritura")
        << "al responder" << QStringList{"nuevos.vcf"}
        << QStringLiteral("«personas.dat» es un directorio, no un archivo.") << true;
}

// Every error is reported as the window's handlers report theirs, and nothing is imported.
void PruebaVentana::importarErrores() {
    QFETCH(QString, cambio);
    QFETCH(QStringList, archivos);
    QFETCH(QString, mensaje);
    QFETCH(bool, preguntado);
    Escribir(Linea("Bravo"));
    EscribirArchivo(QStringLiteral("nuevos.vcf"), Tarjeta("N:Cano;Eva;;;\r\n"));
    if (cambio == QLatin1String("al responder")) {
        // The file is swapped for a directory while the question is open. The result of mkdir() is
        // also the answer, so a yes is given once the obstacle is in place.
        SustituirPreguntador([this](QWidget*, const Pregunta& pregunta) {
            m_preguntas.append(pregunta);
            QFile::remove(QStringLiteral("personas.dat"));
            return QDir().mkdir(QStringLiteral("personas.dat"));
        });
    } else if (!cambio.isEmpty()) {
        // The result is ignored because directorio.vcf does not exist beforehand; personas.dat
        // does and has to make way.
        QFile::remove(cambio);
        QVERIFY(QDir().mkdir(cambio));
    }

    m_ventana->ProponerImportacion(archivos);

    // Files that cannot be read are reported without asking anything first.
    QCOMPARE(m_preguntas.size(), preguntado ? 1 : 0);
    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().first, Gravedad::Error);
    QVERIFY2(m_mensajes.first().second.contains(mensaje), qPrintable(m_mensajes.first().second));
    if (cambio.isEmpty()) {
        QVERIFY(m_mensajes.first().second.contains(QStringLiteral("falta.vcf")));
        QCOMPARE(Archivo(), Linea("Bravo"));
    }
    QCOMPARE(Entradas(), QStringList());
}

void PruebaVentana::preguntaReal_data() {
    QTest::addColumn<int>("registros");
    QTest::addColumn<QStringList>("botones");
    QTest::newRow("con algo que importar") << 0 << QStringList{"Importar", "Cancelar"};
    // A full file with a new card offers nothing to import, so there is a single button that just
    // closes the dialog.
    QTest::newRow("sin sitio") << 101 << QStringList{"Aceptar"};
}

// The real dialog: Spanish buttons, the text and the details as plain text; cancelling it, or
// accepting when there is nothing to import, changes nothing.
void PruebaVentana::preguntaReal() {
    QFETCH(int, registros);
    QFETCH(QStringList, botones);
    const QByteArray antes = Lineas(Numerados(registros));
    Escribir(antes);
    // The tags are part of the surname. A label or box that read them as rich text would hide
    // them, and the check on the details would not find them.
    EscribirArchivo(QStringLiteral("nuevos.vcf"),
                    Tarjeta("N:<b>Fernández de la Cruz Villanueva</b>;Ana;;;\r\n"));
    // Brings back the real dialog in place of the fake from init(), which cleanup() replaces in
    // turn.
    SustituirPreguntador({});

    bool visto = false;
    QStringList textos;
    QString texto;
    Qt::TextFormat formato = Qt::AutoText;
    QString detalles;
    // Queued first, since ProponerImportacion() does not return while the real dialog is open. It
    // reads the dialog and then closes it.
    QTimer::singleShot(0, this, [&] {
        for (QWidget* ventana : QApplication::topLevelWidgets()) {
            auto* dialogo = qobject_cast<QDialog*>(ventana);
            if (!dialogo || !dialogo->isVisible()) {
                continue;
            }
            visto = true;
            QCOMPARE(dialogo->windowTitle(), QStringLiteral("Tulmira"));
            const auto* etiqueta = dialogo->findChild<QLabel*>(QStringLiteral("texto"));
            QVERIFY(etiqueta);
            texto = etiqueta->text();
            formato = etiqueta->textFormat();
            // The details box is looked for but not required, as the dialog without anything to
            // import may have none.
            if (const auto* caja = dialogo->findChild<QPlainTextEdit*>()) {
                QVERIFY(caja->isReadOnly());
                detalles = caja->toPlainText();
            }
            QPushButton* ultimo = nullptr;
            for (QPushButton* boton :
                 dialogo->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>()) {
                textos << boton->text();
                ultimo = boton;
            }
            // Cancelar, or the only button.
            for (QPushButton* boton : dialogo->findChildren<QPushButton*>()) {
                // The button is picked by its caption, because its position depends on the style.
                // Should none match, the last one found is clicked and the dialog still closes.
                if (boton->text() == botones.last()) {
                    ultimo = boton;
                }
            }
            ultimo->click();
        }
    });
    m_ventana->ProponerImportacion({QStringLiteral("nuevos.vcf")});

    QVERIFY(visto);
    // QDialogButtonBox orders its buttons by platform, so both lists are sorted and just the set
    // of captions is compared.
    textos.sort();
    QStringList esperados = botones;
    esperados.sort();
    QCOMPARE(textos, esperados);
    QCOMPARE(formato, Qt::PlainText);
    if (registros == 0) {
        QVERIFY2(texto.startsWith(QStringLiteral("¿Importar en «personas.dat»")),
                 qPrintable(texto));
        // The tag counts towards the 25 characters: 3 for it and 22 of the name, which ends in
        // "V".
        QVERIFY2(detalles.contains(QStringLiteral("<b>Fernández de la Cruz V")),
                 qPrintable(detalles));
    } else {
        QVERIFY2(texto.startsWith(QStringLiteral("No se puede importar nada")), qPrintable(texto));
    }
    QCOMPARE(Archivo(), antes);
    QCOMPARE(Entradas(), QStringList());
    QVERIFY(m_mensajes.isEmpty());
}

void PruebaVentana::soltar_data() {
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<bool>("aceptado");
    QTest::newRow("un .vcf") << QStringList{"nuevos.vcf"} << true;
    // The ending is compared without regard to case.
    QTest::newRow("dos, uno en mayúsculas") << QStringList{"nuevos.vcf", "OTROS.VCF"} << true;
    QTest::newRow("un .txt") << QStringList{"notas.txt"} << false;
    // One file of another kind refuses the drop as a whole, rather than importing the rest.
    QTest::newRow("un .vcf y un .txt") << QStringList{"nuevos.vcf", "notas.txt"} << false;
    // The name ends as it should, but the address is not a local file, so there is nothing to
    // open.
    QTest::newRow("un .vcf remoto") << QStringList{"https://ejemplo.es/nuevos.vcf"} << false;
    // No addresses at all: the drag then carries a card as text, which the window does not take
    // either.
    QTest::newRow("texto") << QStringList{} << false;
}

// Dropped vCard files are proposed for import as if opened with Tulmira, once the drop is over;
// the window takes no other drag.
void PruebaVentana::soltar() {
    QFETCH(QStringList, urls);
    QFETCH(bool, aceptado);
    Escribir(Linea("Bravo"));
    EscribirArchivo(QStringLiteral("nuevos.vcf"), Tarjeta("N:Cano;;;;\r\n"));
    EscribirArchivo(QStringLiteral("OTROS.VCF"), Tarjeta("N:Abad;;;;\r\n"));
    // Its content is a valid card, so this file is refused for its name and not for what it holds.
    EscribirArchivo(QStringLiteral("notas.txt"), Tarjeta("N:Diaz;;;;\r\n"));
    QMimeData datos;
    QList<QUrl> lista;
    for (const QString& url : urls) {
        lista << (url.startsWith(QLatin1String("https:"))
                      ? QUrl(url)
                      : QUrl::fromLocalFile(QDir::current().absoluteFilePath(url)));
    }
    datos.setUrls(lista);
    if (urls.isEmpty()) {
        datos.setText(QString::fromLatin1(Tarjeta("N:Cano;;;;\r\n")));
    }

    // Enter, move and drop are sent by hand in the order a real drag has. The drop is sent even
    // after a refused enter, so each handler has to decide for itself.
    QDragEnterEvent entrar(kFondo, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_ventana.get(), &entrar);
    QCOMPARE(entrar.isAccepted(), aceptado);
    QDragMoveEvent mover(kFondo, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_ventana.get(), &mover);
    QCOMPARE(mover.isAccepted(), aceptado);
    QDropEvent soltar(kFondo, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_ventana.get(), &soltar);
    QCOMPARE(soltar.isAccepted(), aceptado);
    // The question must not come up inside the drop event, since the program the drag came from
    // may be waiting for it to end.
    QVERIFY(m_preguntas.isEmpty());
    // Runs what the drop left in the event queue; with the fakes in place the whole import is over
    // when this returns.
    QCoreApplication::processEvents();

    QCOMPARE(m_preguntas.size(), aceptado ? 1 : 0);
    if (aceptado) {
        QStringList esperadas{"Bravo", "Cano"};
        if (urls.size() == 2) {
            // Abad comes from OTROS.VCF, so its presence shows that both files of the drop were
            // read.
            esperadas.prepend(QStringLiteral("Abad"));
        }
        QCOMPARE(Archivo(), Lineas(esperadas));
        QCOMPARE(Entradas(), esperadas);
    } else {
        QCOMPARE(Archivo(), Linea("Bravo"));
        QCOMPARE(Entradas(), QStringList());
    }
}

// A text box still takes dropped text as its own, even over the window that takes vCard files.
void PruebaVentana::soltarTextoEnUnaCaja() {
    QMimeData datos;
    // The quote shows that dropped text passes through the same filter as typed and pasted text.
    datos.setText(QStringLiteral("Ab\"ad"));
    const QPoint centro = Caja(0)->rect().center();
    QDragEnterEvent entrar(centro, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Caja(0), &entrar);
    QVERIFY(entrar.isAccepted());
    QDragMoveEvent mover(centro, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Caja(0), &mover);
    QDropEvent soltar(centro, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Caja(0), &soltar);
    QCoreApplication::processEvents();

    QCOMPARE(Caja(0)->text(), QStringLiteral("Abad"));
    // The drop is used up by the box and does not go on to the window as an import.
    QVERIFY(m_preguntas.isEmpty());
}

QStringList PruebaVentana::MenuContextual(QWidget* destino, QPoint punto, const QString& entrada,
                                          QContextMenuEvent::Reason motivo) {
    QStringList entradas;
    // Queued before the event is sent, because an open menu may block inside it. The lambda writes
    // to locals by reference, so it has to run before the function returns, which the last step
    // makes sure of.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // No menu opened: the list of entries stays empty, which callers take as the answer.
        if (!menu) {
            return;
        }
        QAction* elegida = nullptr;
        for (QAction* accion : menu->actions()) {
            entradas << accion->text();
            if (!entrada.isEmpty() && accion->text().startsWith(entrada)) {
                elegida = accion;
            }
        }
        if (elegida) {
            // The entry is made current and Enter is pressed, as a keyboard user would, which
            // closes the menu and runs the action.
            menu->setActiveAction(elegida);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            // With no entry to pick, the menu is closed so that its loop ends and cleanup() finds
            // no pop-up.
            menu->close();
        }
    });
    QContextMenuEvent evento(motivo, punto, destino->mapToGlobal(punto));
    QApplication::sendEvent(destino, &evento);
    // Runs the timer when no menu opened.
    QCoreApplication::processEvents();
    return entradas;
}

void PruebaVentana::menuContextual_data() {
    QTest::addColumn<QString>("destino");
    QTest::addColumn<bool>("teclado");
    QTest::addColumn<QStringList>("elegidos");
    // "ventana", its own menu ("propio") or none.
    QTest::addColumn<QString>("menu");

    const QStringList nuevos = {"nuevos.vcf"};
    // An empty destino means the window itself. Choosing "Importar" there goes through the fake
    // file dialog, which returns the names in elegidos.
    QTest::newRow("fondo") << "" << false << nuevos << "ventana";
    QTest::newRow("fondo, importación cancelada") << "" << false << QStringList{} << "ventana";
    // With the menu key the focus is on some control, as there is none on the background. The
    // window therefore answers for a button here, though not for a right-click on it.
    QTest::newRow("tecla de menú en un botón") << "cmdAltas" << true << nuevos << "ventana";
    QTest::newRow("un botón") << "cmdAltas" << false << nuevos << "";
    QTest::newRow("una etiqueta") << "Label6" << false << nuevos << "";
    QTest::newRow("una caja") << "Text1_0" << false << nuevos << "propio";
    QTest::newRow("la flecha de la lista") << "list1" << false << nuevos << "propio";
}

// The background's menu, and only the background's: buttons and labels show none, and the text
// boxes and the list keep their own.
void PruebaVentana::menuContextual() {
    QFETCH(QString, destino);
    QFETCH(bool, teclado);
    QFETCH(QStringList, elegidos);
    QFETCH(QString, menu);
    Escribir(Linea("Bravo"));
    EscribirArchivo(QStringLiteral("nuevos.vcf"), Tarjeta("N:Cano;;;;\r\n"));
    // Set in the rows without the window's menu too: if the import did start, a question would be
    // recorded.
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
                                 QStringLiteral("Exportar contactos a vCard…")};
    if (menu != QLatin1String("ventana")) {
        // "propio" expects some entries and the empty value expects none. In both cases the
        // window's two must be missing.
        QCOMPARE(entradas.isEmpty(), menu.isEmpty());
        for (const QString& entrada : propias) {
            QVERIFY(!entradas.contains(entrada));
        }
        QVERIFY(m_preguntas.isEmpty());
        QCOMPARE(Archivo(), Linea("Bravo"));
        return;
    }
    QCOMPARE(entradas, propias);
    // One question for the one chosen file, and none when the file dialog was cancelled.
    QCOMPARE(m_preguntas.size(), elegidos.size());
    QCOMPARE(Archivo(), elegidos.isEmpty() ? Linea("Bravo") : Lineas({"Bravo", "Cano"}));
    QCOMPARE(Entradas(), elegidos.isEmpty() ? QStringList() : QStringList({"Bravo", "Cano"}));
    // Importing must not bring up the dialog for the export's target.
    QVERIFY(m_propuestos.isEmpty());
}

void PruebaVentana::exportar_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QString>("mensaje");

    // The %1 is left in place and filled by exportar() with the name as it should be shown, since
    // that depends on the row.
    const QString dos = QStringLiteral("Se exportaron 2 contactos de «personas.dat» a «%1».");
    QTest::newRow("archivo nuevo") << ""
                                   << "contactos.vcf" << dos;
    QTest::newRow("un contacto") << "un contacto"
                                 << "otro.vcf"
                                 << QStringLiteral(
                                        "Se exportó 1 contacto de «personas.dat» a «%1».");
    // The target exists and only its owner may read it; the export must not open it to others.
    QTest::newRow("sobre un archivo de modo 600") << "600"
                                                  << "contactos.vcf" << dos;
    QTest::newRow("a través de un enlace") << "enlace"
                                           << "enlace.vcf" << dos;
    QTest::newRow("cancelado") << ""
                               << ""
                               << "";
    // Choosing the contact file itself would overwrite the source, so it gets a warning and not an
    // error.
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
void PruebaVentana::exportar() {
    QFETCH(QString, caso);
    QFETCH(QString, destino);
    QFETCH(QString, mensaje);
    // Ruiz before Ibáñez is not sorted order, so an export that sorted first would show. The comma
    // and the semicolon inside values have a meaning of their own in vCard and need escaping.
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
    // The name expected in the message: the full path for a target in another directory, and just
    // the file name for one in the working directory.
    const QString mostrado = caso == QLatin1String("fuera") ? otro.filePath(destino) : destino;
    // Where the bytes end up. For the link that is the file it points to, while the message names
    // the link.
    const QString real = caso == QLatin1String("enlace") ? QStringLiteral("real.vcf") : mostrado;
    if (caso == QLatin1String("600") || caso == QLatin1String("enlace")) {
        // Old contents show that an existing target is replaced and not added to.
        EscribirArchivo(real, "viejo");
        QVERIFY(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    if (caso == QLatin1String("enlace")) {
        QVERIFY(QFile::link(real, destino));
    } else if (caso == QLatin1String("directorio")) {
        QVERIFY(QDir().mkdir(destino));
    }
    // A listing that includes hidden files, to be compared afterwards; a temporary file left by
    // the export would stand out.
    const QStringList antes =
        QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Absolute, as a file dialog returns it; for a target outside, the path is absolute already
    // and stays the same.
    m_destinoElegido = destino.isEmpty() ? QString() : QDir::current().absoluteFilePath(mostrado);

    const QStringList entradas =
        MenuContextual(m_ventana.get(), kFondo, QStringLiteral("Exportar"));

    QCOMPARE(entradas.size(), 2);
    // The suggestion is the same in all rows, and is made before the window finds out whether
    // there is anything to export.
    QCOMPARE(m_propuestos, QStringList{QDir::current().absoluteFilePath("contactos.vcf")});
    QCOMPARE(Archivo(),
             caso == QLatin1String("sin datos") ? QByteArray("(no se puede leer)") : datos);
    // The cancelled row alone has no message: the user knows what happened, and nothing was
    // written.
    if (mensaje.isEmpty()) {
        QVERIFY(m_mensajes.isEmpty());
        return;
    }
    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().second,
             mensaje.contains(QLatin1String("%1")) ? mensaje.arg(mostrado) : mensaje);
    // Both success texts begin with these letters, "Se exportó" and "Se exportaron", and the
    // failures do not.
    if (!mensaje.startsWith(QLatin1String("Se export"))) {
        QCOMPARE(m_mensajes.first().first,
                 destino == QLatin1String("personas.dat") ? Gravedad::Aviso : Gravedad::Error);
        // After a failure the directory has the same names as before: no target half written and
        // no temporary file.
        QCOMPARE(
            QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            antes);
        return;
    }
    QCOMPARE(m_mensajes.first().first, Gravedad::Informacion);
    std::istringstream registros(datos.toStdString());
    std::ostringstream esperado;
    // The expected text is made by the library's own writer from the same bytes, so this test
    // checks that the window passes on its output unchanged and leaves the format to the library.
    ExportarVcard(registros, "personas.dat", esperado, "esperado.vcf");
    QCOMPARE(Archivo(real), QByteArray::fromStdString(esperado.str()));
    QVERIFY(Archivo(real).startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));
    if (caso == QLatin1String("enlace")) {
        // The link is still a link to the same file: the export wrote through it and did not put a
        // plain file in its place.
        QCOMPARE(QFileInfo(destino).symLinkTarget(), QDir::current().absoluteFilePath(real));
    }
    if (caso == QLatin1String("600") || caso == QLatin1String("enlace")) {
        // Qt reports the rights of the current user next to those of the owner. Here they are the
        // same person, so both pairs appear, and no group or others.
        QCOMPARE(QFile::permissions(real), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadUser | QFileDevice::WriteUser);
    }
    QStringList despues = antes;
    // A target that was already there adds no name, and one outside the working directory does not
    // show in this listing. Otherwise exactly one name is new.
    if (!antes.contains(real) && caso != QLatin1String("fuera")) {
        despues << real;
        despues.sort();
    }
    QCOMPARE(
        QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        despues);
}

// The standard file dialog, where the desktop offers none of its own, speaks Spanish as the window
// does, down to its question before replacing a file.
void PruebaVentana::dialogosDeQtEnEspanol() {
    QFileDialog dialogo(m_ventana.get());
    // The desktop's own dialog would bring its own texts, so Qt's is asked for; its labels come
    // from the translation installed in initTestCase().
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    QCOMPARE(dialogo.labelText(QFileDialog::Reject), QStringLiteral("Cancelar"));
    QCOMPARE(dialogo.labelText(QFileDialog::Accept), QStringLiteral("&Guardar"));
    // The English source text is the key for the lookup and has to match Qt's letter by letter.
    // translate() returns the key itself when it finds no translation, hence the comparison for
    // inequality.
    const char* reemplazar = "%1 already exists.\nDo you want to replace it?";
    QVERIFY2(QCoreApplication::translate("QFileDialog", reemplazar) != QLatin1String(reemplazar),
             "sin la traducción de Qt (qt6-translations-l10n)");
}

int main(int argc, char* argv[]) {
    // Offscreen unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Has to be set before QApplication is constructed, as the platform is chosen there.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication aplicacion(argc, argv);
    PruebaVentana prueba;
    // Runs the test slots and returns the number of failures, so the process ends with 0 when they
    // all pass.
    return QTest::qExec(&prueba, argc, argv);
}

#include "test_ui.moc"
