// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/ejecucion_vdirsyncer.h"

#include <utility>

#include <QList>
#include <QProgressDialog>

#include "ui/configuracion_vdirsyncer.h"
#include "ui/mensajes.h"

namespace tulmira {

namespace {

// How long vdirsyncer has to end after SIGTERM before it is killed.
constexpr int kGracia = 2000;
// Less than this and the dialog never shows, so a quick local sync shows no flash.
constexpr int kEsperaDialogo = 500;
// What is kept of its standard error, and how many of its last lines a failure shows.
constexpr qsizetype kErroresGuardados = qsizetype{16} * 1024;
constexpr qsizetype kLineasMostradas = 5;

}  // namespace

EjecucionVdirsyncer::EjecucionVdirsyncer(QWidget* ventana, QString programa,
                                         const ParVdirsyncer& par, const QString& texto)
    : m_programa(std::move(programa)),
      // The pair's name as one argument, never an option, whatever it starts with.
      m_argumentos({QStringLiteral("--config"), par.configuracion, QStringLiteral("sync"),
                    QStringLiteral("--"), par.nombre}),
      m_progreso(new QProgressDialog(ventana)) {
    m_progreso->setWindowTitle(QStringLiteral("Tulmira"));
    PonerEtiquetaTextoPlano(*m_progreso);
    m_progreso->setLabelText(texto);
    m_progreso->setCancelButtonText(QStringLiteral("Cancelar"));
    // The window takes no input while the dialog shows, but goes on painting.
    m_progreso->setWindowModality(Qt::WindowModal);
    m_progreso->setAutoClose(false);
    m_progreso->setAutoReset(false);
    // No steps to count: a busy bar.
    m_progreso->setRange(0, 0);
    m_progreso->setMinimumDuration(kEsperaDialogo);
    m_progreso->setValue(0);
    connect(m_progreso, &QProgressDialog::canceled, this, &EjecucionVdirsyncer::Cancelar);

    m_gracia.setSingleShot(true);
    connect(&m_gracia, &QTimer::timeout, &m_proceso, &QProcess::kill);

    connect(&m_proceso, &QProcess::finished, this, &EjecucionVdirsyncer::AlTerminar);
    connect(&m_proceso, &QProcess::errorOccurred, this, &EjecucionVdirsyncer::AlFallar);
    connect(&m_proceso, &QProcess::readyReadStandardError, this, &EjecucionVdirsyncer::LeerErrores);
    m_proceso.setStandardInputFile(QProcess::nullDevice());
    m_proceso.setStandardOutputFile(QProcess::nullDevice());
}

void EjecucionVdirsyncer::Iniciar() {
    m_proceso.start(m_programa, m_argumentos);
}

EjecucionVdirsyncer::~EjecucionVdirsyncer() {
    // Nothing is reported from here on.
    disconnect(&m_proceso, nullptr, this, nullptr);
    if (m_proceso.state() != QProcess::NotRunning) {
        m_proceso.terminate();
        if (!m_proceso.waitForFinished(kGracia)) {
            m_proceso.kill();
            m_proceso.waitForFinished(-1);
        }
    }
    delete m_progreso.data();
}

void EjecucionVdirsyncer::Cancelar() {
    if (m_final != Final::EnCurso || m_cancelada) {
        return;
    }
    m_cancelada = true;
    m_proceso.terminate();
    m_gracia.start(kGracia);
}

void EjecucionVdirsyncer::AlTerminar(int codigo, QProcess::ExitStatus estado) {
    if (m_cancelada) {
        Terminar(Final::Cancelada);
    } else if (estado == QProcess::CrashExit) {
        m_fallo.tipo = FalloVdirsyncer::Tipo::Interrumpido;
        Terminar(Final::Fallo);
    } else if (codigo != 0) {
        m_fallo.tipo = FalloVdirsyncer::Tipo::Codigo;
        m_fallo.codigo = codigo;
        Terminar(Final::Fallo);
    } else {
        Terminar(Final::Bien);
    }
}

// Only a failure to start ends the run here; every other one comes with finished.
void EjecucionVdirsyncer::AlFallar(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) {
        return;
    }
    m_fallo.tipo = FalloVdirsyncer::Tipo::NoArranca;
    Terminar(m_cancelada ? Final::Cancelada : Final::Fallo);
}

void EjecucionVdirsyncer::LeerErrores() {
    m_errores += m_proceso.readAllStandardError();
    if (m_errores.size() > kErroresGuardados) {
        m_errores.remove(0, m_errores.size() - kErroresGuardados);
        m_erroresCortados = true;
    }
}

void EjecucionVdirsyncer::Terminar(Final final) {
    if (m_final != Final::EnCurso) {
        return;
    }
    m_gracia.stop();
    LeerErrores();
    QList<QByteArray> lineas = m_errores.split('\n');
    // The first piece kept may be the end of a longer line.
    if (m_erroresCortados && !lineas.isEmpty()) {
        lineas.removeFirst();
    }
    m_fallo.lineas.clear();
    for (qsizetype i = lineas.size() - 1; i >= 0; --i) {
        const QByteArray linea = lineas[i].trimmed();
        if (linea.isEmpty()) {
            continue;
        }
        m_fallo.lineas.insert(m_fallo.lineas.begin(), linea.toStdString());
        if (static_cast<qsizetype>(m_fallo.lineas.size()) == kLineasMostradas) {
            break;
        }
    }
    m_final = final;
    delete m_progreso.data();
    emit Terminada();
}

}  // namespace tulmira
