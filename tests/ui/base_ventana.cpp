// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/ui/base_ventana.h"

#include <array>
#include <filesystem>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "ui/traduccion_qt.h"
#include "ui/ventana_accesible.h"

using namespace tulmira;

namespace {

// Only Latin-1 and the euro sign occur in these tests; both are single bytes in Windows-1252.
QByteArray Cp1252(const QString& texto) {
    QByteArray bytes;
    for (const QChar c : texto) {
        // The euro sign is U+20AC, outside Latin-1, so its byte 0x80 is set by hand. Other
        // characters keep just their low byte: 'ó' (U+00F3) becomes 0xF3, but one above U+00FF
        // would turn into an unrelated byte without notice.
        bytes += c == QChar(0x20AC) ? '\x80' : static_cast<char>(c.unicode());
    }
    return bytes;
}

}  // namespace

QByteArray Linea(const QString& apellido, const QString& nombre, const QString& direccion,
                 const QString& telefono, const QString& email) {
    const std::array<QString, 5> campos = {apellido, nombre, direccion, telefono, email};
    const std::array<int, 5> anchos = {25, 20, 20, 15, 25};
    QByteArray linea;
    for (std::size_t i = 0; i < campos.size(); ++i) {
        if (i > 0) {
            linea += ',';
        }
        // The true argument cuts a long value as well as padding a short one, so a line has a
        // fixed length: 105 characters of fields, 10 quotes, 4 commas and CR LF make 121 bytes.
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

QStringList Numerados(int n) {
    QStringList apellidos;
    for (int i = 0; i < n; ++i) {
        // Zero-filling to three digits makes text order equal number order, up to Apellido999.
        // From 1000 on the order breaks, as "Apellido1000" sorts before "Apellido101".
        apellidos << QStringLiteral("Apellido%1").arg(i, 3, 10, QLatin1Char('0'));
    }
    return apellidos;
}

QByteArray Archivo(const QString& nombre) {
    QFile archivo(nombre);
    if (!archivo.open(QIODevice::ReadOnly)) {
        // A marker instead of empty bytes, so that a missing or unreadable file cannot be mistaken
        // for an empty one.
        return "(no se puede leer)";
    }
    return archivo.readAll();
}

void Escribir(const QByteArray& bytes) {
    QFile archivo(QStringLiteral("personas.dat"));
    // A failed check returns from this helper alone; the calling test is marked as failed but goes
    // on.
    QVERIFY(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(archivo.write(bytes), bytes.size());
}

void Teclear(QWidget* destino, const QString& texto) {
    for (const QChar c : texto) {
        QTest::sendKeyEvent(QTest::Click, destino, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// As the program's start-up does: the window's accessible role and Qt's Spanish texts need them.
void BaseVentana::initTestCase() {
    InstalarVentanaAccesible();
    InstalarTraduccionQt();
}

void BaseVentana::init() {
    m_directorioAnterior = QDir::currentPath();
    m_directorio = std::make_unique<QTemporaryDir>();
    QVERIFY(m_directorio->isValid());
    QVERIFY(QDir::setCurrent(m_directorio->path()));
    m_mensajes.clear();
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
    m_directorioElegido.clear();
    m_directoriosPropuestos.clear();
    m_electorDirectorioAnterior =
        SustituirElectorDirectorio([this](QWidget*, const QString& propuesto) {
            m_directoriosPropuestos << propuesto;
            return m_directorioElegido;
        });
    m_ventana = std::make_unique<frmPersonas>();
    m_propuestas = std::make_unique<QSignalSpy>(m_ventana.get(), &frmPersonas::PropuestaTerminada);
    m_ventana->Form_Load();
    m_ventana->show();
    // Without a window manager nothing else makes the window active.
    m_ventana->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_ventana.get()));
}

void BaseVentana::cleanup() {
    // Checked before the window closes, as closing it would also hide its pop-ups.
    QStringList abiertas;
    for (const QWidget* ventana : QApplication::topLevelWidgets()) {
        if (ventana->isVisible() && ventana != m_ventana.get()) {
            abiertas << QString::fromLatin1(ventana->metaObject()->className());
        }
    }
    m_propuestas.reset();
    m_ventana.reset();
    SustituirMensajero(std::move(m_mensajeroAnterior));
    SustituirPreguntador(std::move(m_preguntadorAnterior));
    SustituirElectorArchivos(std::move(m_electorArchivosAnterior));
    SustituirElectorDestino(std::move(m_electorDestinoAnterior));
    SustituirElectorDirectorio(std::move(m_electorDirectorioAnterior));
    QDir::setCurrent(m_directorioAnterior);
    m_directorio.reset();
    QVERIFY2(abiertas.isEmpty(), qPrintable(abiertas.join(u' ')));
}

QLineEdit* BaseVentana::Caja(int i, frmPersonas* ventana) const {
    return (ventana ? ventana : m_ventana.get())
        ->findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(i));
}

QComboBox* BaseVentana::Lista(frmPersonas* ventana) const {
    return (ventana ? ventana : m_ventana.get())->findChild<QComboBox*>(QStringLiteral("list1"));
}

void BaseVentana::Pulsar(const char* boton, frmPersonas* ventana) {
    auto* control =
        (ventana ? ventana : m_ventana.get())->findChild<QPushButton*>(QString::fromLatin1(boton));
    QVERIFY(control);
    QTest::mouseClick(control, Qt::LeftButton);
}

// Moves down the list with the arrow key from its text part, as the user does.
void BaseVentana::Elegir(int pulsaciones, frmPersonas* ventana) {
    Lista(ventana)->setFocus();
    for (int i = 0; i < pulsaciones; ++i) {
        QTest::keyClick(Lista(ventana)->lineEdit(), Qt::Key_Down);
    }
}

QStringList BaseVentana::Entradas() const {
    QStringList entradas;
    for (int i = 0; i < Lista()->count(); ++i) {
        entradas << Lista()->itemText(i);
    }
    return entradas;
}

QStringList BaseVentana::Cajas() const {
    QStringList textos;
    for (int i = 0; i < 5; ++i) {
        textos << Caja(i)->text();
    }
    return textos;
}

void BaseVentana::Proponer(const QStringList& archivos) {
    std::vector<std::filesystem::path> rutas;
    for (const QString& archivo : archivos) {
        rutas.emplace_back(QFile::encodeName(archivo).toStdString());
    }
    // The count is read before the proposal starts, as it may end within the call itself. With two
    // proposals already ended, the wait below is for a third.
    const qsizetype antes = m_propuestas->size();
    m_ventana->ProponerImportacion(rutas);
    EsperarPropuestas(antes + 1);
}

void BaseVentana::EsperarPropuestas(qsizetype n) {
    // Events are processed while waiting, until the count equals n or the time runs out. The
    // comparison is exact, so one proposal too many fails as well.
    QTRY_COMPARE(m_propuestas->size(), n);
}

QStringList BaseVentana::MenuContextual(QWidget* destino, QPoint punto, const QString& entrada,
                                        QContextMenuEvent::Reason motivo) {
    QStringList entradas;
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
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
        if (elegida && elegida->isEnabled()) {
            menu->setActiveAction(elegida);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    QContextMenuEvent evento(motivo, punto, destino->mapToGlobal(punto));
    QApplication::sendEvent(destino, &evento);
    // Runs the timer when no menu opened.
    QCoreApplication::processEvents();
    return entradas;
}
