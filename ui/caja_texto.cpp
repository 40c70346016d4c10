// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/caja_texto.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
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

namespace {

qsizetype PrefijoComun(const QString& a, const QString& b) {
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a.at(n) == b.at(n)) {
        ++n;
    }
    return n;
}

}  // namespace

CajaTexto::Plegado CajaTexto::PlegarAlCursor(const QString& texto) const {
    const int inicio = hasSelectedText() ? selectionStart() : cursorPosition();
    const QString antes = text().left(inicio);
    const QString plegado = QuitarRechazados(antes + texto);
    const auto desde = static_cast<int>(PrefijoComun(antes, plegado));
    return {inicio, desde, plegado.mid(desde)};
}

void CajaTexto::InsertarPlegado(const QString& texto) {
    const Plegado plegado = PlegarAlCursor(texto);
    // insert() of nothing would still delete the selection.
    if (!plegado.Cambia()) {
        return;
    }
    const int fin = hasSelectedText() ? selectionEnd() : plegado.inicio;
    if (plegado.desde == fin) {
        deselect();
        setCursorPosition(plegado.desde);
    } else {
        setSelection(plegado.desde, fin - plegado.desde);
    }
    insert(plegado.texto);
}

void CajaTexto::PegarFiltrado() {
    InsertarPlegado(QGuiApplication::clipboard()->text());
}

void CajaTexto::dropEvent(QDropEvent* evento) {
    // Text dragged from this box is already folded; any other is folded before QLineEdit cuts it.
    if (evento->source() == this || !evento->mimeData()->hasText()) {
        QLineEdit::dropEvent(evento);
        return;
    }
    QMimeData plegado;
    plegado.setText(QuitarRechazados(evento->mimeData()->text()));
    QDropEvent copia(evento->position(), evento->possibleActions(), &plegado, evento->buttons(),
                     evento->modifiers(), evento->type());
    copia.setDropAction(evento->dropAction());
    QLineEdit::dropEvent(&copia);
    evento->setDropAction(copia.dropAction());
    evento->setAccepted(copia.isAccepted());
}

void CajaTexto::inputMethodEvent(QInputMethodEvent* evento) {
    if (evento->commitString().isEmpty() || evento->replacementLength() != 0) {
        QLineEdit::inputMethodEvent(evento);
        return;
    }
    // The text it commits, folded with the text before it: a mark it starts with replaces the
    // letter before the cursor with the letter it composes into.
    const Plegado plegado = PlegarAlCursor(evento->commitString());
    QInputMethodEvent copia(evento->preeditString(), evento->attributes());
    copia.setCommitString(plegado.texto, plegado.desde - plegado.inicio,
                          plegado.inicio - plegado.desde);
    QLineEdit::inputMethodEvent(&copia);
}

bool CajaTexto::AgregaAdmitidos(const QString& texto) const {
    if (!QuitarRechazados(texto).isEmpty()) {
        return true;
    }
    return PlegarAlCursor(texto).Cambia();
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
    // A key whose text folds, or a mark that composes with the letter before, is put in folded, so
    // that a full box still takes the mark into its last letter.
    const bool conModificador =
        (evento->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    if (imprimible && !conModificador && QuitarRechazados(texto) != texto) {
        InsertarPlegado(texto);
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
