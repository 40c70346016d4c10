// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLineEdit>

namespace tulmira {

// The text box of one contact field: at most its field's width in characters, and none that the
// field cannot hold. A paste is folded and filtered before the length limit cuts it, so refused
// characters take no room, and a paste or a key that brings only refused characters changes
// nothing, not even the selection it would have replaced.
class CajaTexto : public QLineEdit {
    Q_OBJECT

public:
    CajaTexto(int ancho, QWidget* padre = nullptr);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void contextMenuEvent(QContextMenuEvent* evento) override;

private:
    void PegarFiltrado();
    // Whether typing `texto` adds a character the field holds; a combining accent does when it
    // composes with the letter before it.
    bool AgregaAdmitidos(const QString& texto) const;
};

}  // namespace tulmira
