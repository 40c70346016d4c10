// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace tulmira {

enum class Gravedad { Error, Aviso };

// Every message box of the program goes through here, titled "Tulmira", its text shown as plain
// text.
void MostrarMensaje(QWidget* padre, Gravedad gravedad, const QString& texto);

// Replaces what MostrarMensaje does, so tests can capture the messages; an empty function brings
// back the message box. Returns the one it replaces.
using Mensajero = std::function<void(QWidget* padre, Gravedad gravedad, const QString& texto)>;
Mensajero SustituirMensajero(Mensajero nuevo);

}  // namespace tulmira
