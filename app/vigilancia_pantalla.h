// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

#include <QtGlobal>

namespace tulmira {

// Watches Qt's messages while the application object is made, from construction until
// Terminar(): when Qt, finding no display, gives up with its fatal message, the program says so
// in Spanish instead (see sin_pantalla.h), with no word of Qt's, and exits with kSalidaError.
// Qt's other messages wait and are given to the handler that was in place, in their order, once
// Qt has its display; a fatal one for another reason is given with them, and Qt then aborts as
// it would. The display is looked for only then, so a run that has one pays nothing for it;
// unless Qt is told to end at a warning (QT_FATAL_WARNINGS, QT_FATAL_CRITICALS), which would
// lose the waiting ones: then it is looked for at once, and nothing waits. One at a time.
class VigilanciaPantalla {
public:
    // The arguments as given: Qt takes its own out of argv while it starts.
    VigilanciaPantalla(int argc, char** argv);
    ~VigilanciaPantalla();
    VigilanciaPantalla(const VigilanciaPantalla&) = delete;
    VigilanciaPantalla& operator=(const VigilanciaPantalla&) = delete;

    // The application object is there: the waiting messages go to the previous handler, which
    // takes the rest. Also done by the destructor.
    void Terminar();

private:
    static void Manejador(QtMsgType tipo, const QMessageLogContext& contexto,
                          const QString& mensaje);

    std::vector<std::string> m_argumentos;
    QtMessageHandler m_anterior = nullptr;
    bool m_terminada = false;
};

}  // namespace tulmira
