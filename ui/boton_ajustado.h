// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPushButton>

namespace tulmira {

// A push button whose caption wraps at word boundaries onto as many lines as it needs, centred,
// so that a long caption in a narrow button is never clipped or elided. text() stays the caption.
class BotonAjustado : public QPushButton {
    Q_OBJECT

public:
    explicit BotonAjustado(const QString& texto, QWidget* padre = nullptr);

    // Where the caption is drawn.
    QRect RectanguloTexto() const;

    static constexpr int kBanderasTexto = Qt::AlignCenter | Qt::TextWordWrap;

protected:
    void paintEvent(QPaintEvent* evento) override;
};

}  // namespace tulmira
