// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <stdexcept>

#include <QString>

namespace tulmira {

// A command the window refuses to carry out, with the message that tells the user why. Not named
// Rechazo: the vCard library has a tulmira::Rechazo, and one program links both.
class OrdenRechazada : public std::runtime_error {
public:
    explicit OrdenRechazada(const QString& mensaje) : std::runtime_error(mensaje.toStdString()) {}

    QString Mensaje() const { return QString::fromStdString(what()); }
};

}  // namespace tulmira
