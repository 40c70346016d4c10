// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <utility>

#include <QApplication>
#include <QByteArray>
#include <QContextMenuEvent>
#include <QList>
#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "ui/dialogos_archivo.h"
#include "ui/frm_personas.h"
#include "ui/mensajes.h"

class QComboBox;
class QLineEdit;
class QWidget;

// One record line as the file holds it: five quoted fields padded to their widths, CR LF.
QByteArray Linea(const QString& apellido, const QString& nombre = {}, const QString& direccion = {},
                 const QString& telefono = {}, const QString& email = {});

QByteArray Lineas(const QStringList& apellidos);

// n surnames that are already in sorted order.
QStringList Numerados(int n);

QByteArray Archivo(const QString& nombre = QStringLiteral("personas.dat"));

void Escribir(const QByteArray& bytes);

// Types text as key presses, including characters QTest::keyClicks cannot send.
void Teclear(QWidget* destino, const QString& texto);

// Each test gets a shown window in its own working directory, and the message boxes, questions
// and file dialogs are replaced by ones that record what they are given.
class BaseVentana : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

protected:
    // These act on the test's window unless given another.
    QLineEdit* Caja(int i, tulmira::frmPersonas* ventana = nullptr) const;
    QComboBox* Lista(tulmira::frmPersonas* ventana = nullptr) const;
    void Pulsar(const char* boton, tulmira::frmPersonas* ventana = nullptr);
    void Elegir(int pulsaciones, tulmira::frmPersonas* ventana = nullptr);
    QStringList Entradas() const;
    QStringList Cajas() const;
    // Proposes importing the files, named as the command line gives them, and waits until the
    // proposal has ended.
    void Proponer(const QStringList& archivos);
    // Waits until the window has ended `n` proposals since the test began.
    void EsperarPropuestas(qsizetype n);
    // Opens the context menu as a right-click at `punto` of `destino` does and picks the entry
    // that starts with `entrada`, if there is one and it is enabled; returns the menu's entries,
    // none when no menu opened.
    QStringList MenuContextual(QWidget* destino, QPoint punto, const QString& entrada,
                               QContextMenuEvent::Reason motivo = QContextMenuEvent::Mouse);

    QList<std::pair<tulmira::Gravedad, QString>> m_mensajes;
    QList<tulmira::Pregunta> m_preguntas;
    bool m_respuesta = true;
    QStringList m_archivosElegidos;
    QString m_destinoElegido;
    QStringList m_propuestos;
    // What the directory chooser answers, and where it was asked to open, once a question.
    QString m_directorioElegido;
    QStringList m_directoriosPropuestos;
    std::unique_ptr<tulmira::frmPersonas> m_ventana;
    std::unique_ptr<QSignalSpy> m_propuestas;

private:
    std::unique_ptr<QTemporaryDir> m_directorio;
    QString m_directorioAnterior;
    tulmira::Mensajero m_mensajeroAnterior;
    tulmira::Preguntador m_preguntadorAnterior;
    tulmira::ElectorArchivos m_electorArchivosAnterior;
    tulmira::ElectorDestino m_electorDestinoAnterior;
    tulmira::ElectorDirectorio m_electorDirectorioAnterior;
};

template <typename Prueba>
int EjecutarPrueba(int argc, char* argv[]) {
    // Offscreen unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication aplicacion(argc, argv);
    Prueba prueba;
    return QTest::qExec(&prueba, argc, argv);
}
