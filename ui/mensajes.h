// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>

#include <QString>

class QProgressDialog;
class QWidget;

namespace tulmira {

enum class Gravedad { Error, Aviso, Informacion };

// Every message box of the program goes through here, titled "Tulmira", its text shown as plain
// text.
void MostrarMensaje(QWidget* padre, Gravedad gravedad, const QString& texto);

// Replaces what MostrarMensaje does, so tests can capture the messages; an empty function brings
// back the message box. Returns the one it replaces.
using Mensajero = std::function<void(QWidget* padre, Gravedad gravedad, const QString& texto)>;
Mensajero SustituirMensajero(Mensajero nuevo);

// Gives a progress dialog a label that shows its text as plain text, as the message boxes do: the
// text names files and vdirsyncer's pairs.
void PonerEtiquetaTextoPlano(QProgressDialog& dialogo);

// A question put to the user in a dialog titled "Tulmira", all of it plain text.
struct Pregunta {
    QString texto;
    // Shown below the text in a scrollable box, one item a line; no box when empty.
    QString detalles;
    // The button that answers yes, beside "Cancelar"; when empty the dialog only informs, with
    // "Aceptar" alone.
    QString accion;
};

// True when the user chose the action.
bool Preguntar(QWidget* padre, const Pregunta& pregunta);

// Replaces what Preguntar does, so tests can answer; an empty function brings back the dialog.
// Returns the one it replaces.
using Preguntador = std::function<bool(QWidget* padre, const Pregunta& pregunta)>;
Preguntador SustituirPreguntador(Preguntador nuevo);

}  // namespace tulmira
