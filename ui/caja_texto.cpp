// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/caja_texto.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>
#include <memory>

#include "ui/filtro_caracteres.h"

namespace tulmira {

CajaTexto::CajaTexto(int ancho, QWidget* padre) : QLineEdit(padre) {
    setMaxLength(ancho);
    // The validator catches what comes in by other ways: drag and drop, input methods, the
    // X11 selection.
    setValidator(new FiltroCaracteres(this));
}

void CajaTexto::PegarFiltrado() {
    const QString admitido = QuitarRechazados(QGuiApplication::clipboard()->text());
    // insert() of nothing would still delete the selection.
    if (!admitido.isEmpty()) {
        insert(admitido);
    }
}

bool CajaTexto::AgregaAdmitidos(const QString& texto) const {
    if (!QuitarRechazados(texto).isEmpty()) {
        return true;
    }
    const QString antes = text().left(hasSelectedText() ? selectionStart() : cursorPosition());
    return QuitarRechazados(antes + texto) != antes;
}

void CajaTexto::keyPressEvent(QKeyEvent* evento) {
    if (evento->matches(QKeySequence::Paste)) {
        PegarFiltrado();
        evento->accept();
        return;
    }
    const QString texto = evento->text();
    const bool imprimible =
        !texto.isEmpty() && std::all_of(texto.begin(), texto.end(),
                                        [](QChar c) { return c.isPrint() || c.isSurrogate(); });
    if (imprimible && !AgregaAdmitidos(texto)) {
        evento->accept();
        return;
    }
    QLineEdit::keyPressEvent(evento);
}

void CajaTexto::contextMenuEvent(QContextMenuEvent* evento) {
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // The menu's paste action is the one wired to paste(), by the string-based connect that
    // QLineEdit uses there; it is rewired to the filtered paste.
    for (QAction* accion : menu->actions()) {
        if (disconnect(accion, SIGNAL(triggered()), this, SLOT(paste()))) {
            connect(accion, &QAction::triggered, this, &CajaTexto::PegarFiltrado);
        }
    }
    menu->exec(evento->globalPos());
}

}  // namespace tulmira
