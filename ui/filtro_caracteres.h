// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QValidator>

namespace tulmira {

// `texto` without the characters a contact field cannot hold (see CaracterAdmitido). Each
// character is first folded with the combining marks after it (PlegarGrupo), so a decomposed
// letter that Windows-1252 holds keeps its accent and a Latin letter it lacks becomes the nearest
// one it has, however it was written, or as ICU's Latin-ASCII writes it when it has none (Ĳ gives
// IJ), as an import stores it; other scripts are dropped. A cursor position given in `posicion`
// moves with the text before it.
QString QuitarRechazados(QStringView texto, int* posicion = nullptr);

// Keeps those characters out of a text box whatever way they come in: they are dropped and the
// rest of the input is kept.
class FiltroCaracteres : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString& entrada, int& posicion) const override;
};

}  // namespace tulmira
