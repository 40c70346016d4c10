// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "mensajes.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace tulmira {

namespace {

Mensajero& Actual() {
    static Mensajero mensajero;
    return mensajero;
}

}  // namespace

void MostrarMensaje(QWidget* padre, Gravedad gravedad, const QString& texto) {
    if (Actual()) {
        Actual()(padre, gravedad, texto);
        return;
    }
    QMessageBox caja(gravedad == Gravedad::Error ? QMessageBox::Critical : QMessageBox::Warning,
                     QStringLiteral("Tulmira"), texto, QMessageBox::Ok, padre);
    // The window speaks Spanish whatever the locale, and Qt's own button text would not.
    caja.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
    // Texts carry names from the file, which must show as typed, never as markup.
    caja.setTextFormat(Qt::PlainText);
    caja.exec();
}

Mensajero SustituirMensajero(Mensajero nuevo) {
    return std::exchange(Actual(), std::move(nuevo));
}

}  // namespace tulmira
