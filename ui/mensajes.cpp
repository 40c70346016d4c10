// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mensajes.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace tulmira {

namespace {

// Holds the replacement for the message box in a function-local static, built at the first call.
// It starts as an empty function, which MostrarMensaje tests as false, and is returned by
// reference so that SustituirMensajero can swap it in place.
Mensajero& Actual() {
    static Mensajero mensajero;
    return mensajero;
}

// The same kind of holder for Preguntar; the two are separate, so replacing the messages leaves
// the questions alone.
Preguntador& PreguntadorActual() {
    static Preguntador preguntador;
    return preguntador;
}

// Informacion leaves the switch for the final return, which also answers for a value outside the
// enumerators. With no default case, a compiler can warn when a new one is not handled.
QMessageBox::Icon Icono(Gravedad gravedad) {
    switch (gravedad) {
        case Gravedad::Error:
            return QMessageBox::Critical;
        case Gravedad::Aviso:
            return QMessageBox::Warning;
        case Gravedad::Informacion:
            break;
    }
    return QMessageBox::Information;
}

}  // namespace

void MostrarMensaje(QWidget* padre, Gravedad gravedad, const QString& texto) {
    if (Actual()) {
        Actual()(padre, gravedad, texto);
        return;
    }
    QMessageBox caja(Icono(gravedad), QStringLiteral("Tulmira"), texto, QMessageBox::Ok, padre);
    // The window speaks Spanish whatever the locale, and Qt's own button text would not.
    caja.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
    // Texts carry names from the file, which must show as typed, never as markup.
    caja.setTextFormat(Qt::PlainText);
    caja.exec();
}

// std::exchange hands the old function out and moves the new one in, so a caller restores the
// earlier state by passing the returned function back.
Mensajero SustituirMensajero(Mensajero nuevo) {
    return std::exchange(Actual(), std::move(nuevo));
}

void PonerEtiquetaTextoPlano(QProgressDialog& dialogo) {
    auto* etiqueta = new QLabel(&dialogo);
    etiqueta->setTextFormat(Qt::PlainText);
    // Where the dialog's own label would stand.
    etiqueta->setAlignment(Qt::Alignment(dialogo.style()->styleHint(
        QStyle::SH_ProgressDialog_TextLabelAlignment, nullptr, &dialogo)));
    dialogo.setLabel(etiqueta);
}

bool Preguntar(QWidget* padre, const Pregunta& pregunta) {
    if (PreguntadorActual()) {
        return PreguntadorActual()(padre, pregunta);
    }
    // Not a QMessageBox: its details button would speak English whatever is done to it.
    QDialog dialogo(padre);
    dialogo.setWindowTitle(QStringLiteral("Tulmira"));
    dialogo.setMinimumWidth(460);
    auto* disposicion = new QVBoxLayout(&dialogo);

    auto* cabecera = new QHBoxLayout;
    auto* icono = new QLabel(&dialogo);
    // An empty action means there is nothing to decide, so the dialog warns instead of asking.
    const QStyle::StandardPixmap simbolo =
        pregunta.accion.isEmpty() ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxQuestion;
    const int lado = dialogo.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialogo);
    icono->setPixmap(dialogo.style()->standardIcon(simbolo, nullptr, &dialogo).pixmap(lado));
    icono->setAlignment(Qt::AlignTop);
    cabecera->addWidget(icono);
    auto* texto = new QLabel(pregunta.texto, &dialogo);
    texto->setObjectName(QStringLiteral("texto"));
    texto->setTextFormat(Qt::PlainText);
    texto->setWordWrap(true);
    cabecera->addWidget(texto, 1);
    disposicion->addLayout(cabecera);

    if (!pregunta.detalles.isEmpty()) {
        auto* titulo = new QLabel(QStringLiteral("Detalle de las tarjetas:"), &dialogo);
        titulo->setTextFormat(Qt::PlainText);
        auto* detalles = new QPlainTextEdit(pregunta.detalles, &dialogo);
        detalles->setObjectName(QStringLiteral("detalles"));
        detalles->setReadOnly(true);
        // Room for eight lines of text; the stretch factor given below lets the box take the extra
        // height when the dialog grows.
        detalles->setMinimumHeight(detalles->fontMetrics().lineSpacing() * 8);
        // The buddy ties the label to the box, and the accessible name lets a screen reader
        // announce it.
        titulo->setBuddy(detalles);
        detalles->setAccessibleName(titulo->text());
        disposicion->addWidget(titulo);
        disposicion->addWidget(detalles, 1);
    }

    auto* botones = new QDialogButtonBox(&dialogo);
    QPushButton* si = nullptr;
    if (pregunta.accion.isEmpty()) {
        si = botones->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    } else {
        si = botones->addButton(pregunta.accion, QDialogButtonBox::AcceptRole);
        botones->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    }
    si->setDefault(true);
    si->setFocus();
    QObject::connect(botones, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    disposicion->addWidget(botones);

    // Escape and closing the window end as rejected, so they answer no. Aceptar on a dialog that
    // only informs ends as accepted, and the second test keeps that from counting as a yes.
    return dialogo.exec() == QDialog::Accepted && !pregunta.accion.isEmpty();
}

Preguntador SustituirPreguntador(Preguntador nuevo) {
    return std::exchange(PreguntadorActual(), std::move(nuevo));
}

}  // namespace tulmira
