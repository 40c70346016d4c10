// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QComboBox>

namespace tulmira {

// An editable drop-down list whose selected position changes only when the user picks an entry
// (mouse or arrow keys) or the program sets it: typing in the text part leaves nothing selected
// and never picks or inserts an entry, and a wheel turned over it picks nothing.
class ListaDesplegable : public QComboBox {
    Q_OBJECT

public:
    explicit ListaDesplegable(QWidget* padre = nullptr);

protected:
    void wheelEvent(QWheelEvent* evento) override;

private:
    void TextoTecleado(const QString& texto);
};

}  // namespace tulmira
