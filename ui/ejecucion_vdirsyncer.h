// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "textos/sincronizacion.h"

class QProgressDialog;
class QWidget;

namespace tulmira {

struct ParVdirsyncer;

// One `vdirsyncer sync` of a pair, run while the event loop goes on, behind a progress dialog
// over the window, shown once the run takes a while, that can cancel it. A cancel terminates
// vdirsyncer, and kills it if it has not ended after a short grace.
class EjecucionVdirsyncer : public QObject {
    Q_OBJECT

public:
    enum class Final { EnCurso, Bien, Fallo, Cancelada };

    // `texto` is shown above the dialog's bar.
    EjecucionVdirsyncer(QWidget* ventana, QString programa, const ParVdirsyncer& par,
                        const QString& texto);
    // Starts `programa` on the pair, with the configuration file the pair was found in, in the
    // working directory and with nothing on its standard input, so that it asks nothing. A
    // failure to start ends the run at once.
    void Iniciar();
    // Cancels a run still under way and waits for vdirsyncer to end.
    ~EjecucionVdirsyncer() override;

    Final Resultado() const { return m_final; }
    // After a Fallo: how vdirsyncer ended, with the last lines it wrote to standard error.
    const FalloVdirsyncer& Fallo() const { return m_fallo; }

signals:
    // The run has ended, failed or been cancelled; the dialog is gone.
    void Terminada();

private:
    void Cancelar();
    void AlTerminar(int codigo, QProcess::ExitStatus estado);
    void AlFallar(QProcess::ProcessError error);
    void LeerErrores();
    void Terminar(Final final);

    const QString m_programa;
    QStringList m_argumentos;
    QProcess m_proceso;
    QPointer<QProgressDialog> m_progreso;
    QTimer m_gracia;
    // The end of what it wrote to standard error; the start is dropped past a limit.
    QByteArray m_errores;
    bool m_erroresCortados = false;
    bool m_cancelada = false;
    Final m_final = Final::EnCurso;
    FalloVdirsyncer m_fallo;
};

}  // namespace tulmira
