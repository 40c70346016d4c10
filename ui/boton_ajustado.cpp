// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/boton_ajustado.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace tulmira {

BotonAjustado::BotonAjustado(const QString& texto, QWidget* padre) : QPushButton(texto, padre) {}

QRect BotonAjustado::RectanguloTexto() const {
    QStyleOptionButton opcion;
    initStyleOption(&opcion);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &opcion, this);
}

void BotonAjustado::paintEvent(QPaintEvent*) {
    QStylePainter pintor(this);
    QStyleOptionButton opcion;
    initStyleOption(&opcion);
    // The style draws the bevel, focus and state; the caption is drawn here, wrapped.
    opcion.text.clear();
    pintor.drawControl(QStyle::CE_PushButton, opcion);
    pintor.drawItemText(RectanguloTexto(), kBanderasTexto, palette(), isEnabled(), text(),
                        QPalette::ButtonText);
}

}  // namespace tulmira
