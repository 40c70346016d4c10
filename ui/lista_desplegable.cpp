// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/lista_desplegable.h"

#include <QLineEdit>
#include <QWheelEvent>

namespace tulmira {

ListaDesplegable::ListaDesplegable(QWidget* padre) : QComboBox(padre) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The default completer would pick an entry while the user types.
    setCompleter(nullptr);
    // On Enter or focus loss QComboBox selects an entry whose text equals the typed text and
    // reports it as activated, as if the user had picked it.
    disconnect(lineEdit(), SIGNAL(editingFinished()), this, nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, &ListaDesplegable::TextoTecleado);
}

// The pointer merely resting over the list must not pick a contact; the open drop-down's own view
// still scrolls, as it gets its wheel events itself.
void ListaDesplegable::wheelEvent(QWheelEvent* evento) {
    evento->ignore();
}

void ListaDesplegable::TextoTecleado(const QString& texto) {
    if (currentIndex() == -1) {
        return;
    }
    // Clearing the selection also clears the text part, so what was typed is put back.
    const int cursor = lineEdit()->cursorPosition();
    setCurrentIndex(-1);
    lineEdit()->setText(texto);
    lineEdit()->setCursorPosition(cursor);
}

}  // namespace tulmira
