// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLineEdit>

namespace tulmira {

// The text box of one contact field: at most its field's width in characters, and none that the
// field cannot hold. What comes in (a paste, a drop, an input method's text, a key) is folded and
// filtered before the length limit cuts it, so refused characters and the marks an accented letter
// is written with take no room, and a paste or a key that brings only refused characters changes
// nothing, not even the selection it would have replaced.
class CajaTexto : public QLineEdit {
    Q_OBJECT

public:
    CajaTexto(int ancho, QWidget* padre = nullptr);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void contextMenuEvent(QContextMenuEvent* evento) override;
    void dropEvent(QDropEvent* evento) override;
    void inputMethodEvent(QInputMethodEvent* evento) override;

private:
    // `texto` put in place of the selection, or at the cursor, and folded with the text before it:
    // where `texto` goes in, where the box's text first changes (before it when a mark composes
    // with the letter there), and what goes in from there.
    struct Plegado {
        int inicio;
        int desde;
        QString texto;

        bool Cambia() const { return desde != inicio || !texto.isEmpty(); }
    };
    Plegado PlegarAlCursor(const QString& texto) const;
    void PegarFiltrado();
    // Puts `texto` in place of the selection, or at the cursor, folded with the text before it, so
    // that a mark it starts with composes with the letter before; nothing when it brings nothing.
    void InsertarPlegado(const QString& texto);
    // Whether typing `texto` adds a character the field holds; a combining accent does when it
    // composes with the letter before it.
    bool AgregaAdmitidos(const QString& texto) const;
};

}  // namespace tulmira
