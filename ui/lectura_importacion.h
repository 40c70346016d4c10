// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>

class QProgressDialog;
class QThread;
class QWidget;

namespace tulmira {

class Importacion;

// Reads vCard files into an import on a thread of its own, so that the window keeps painting.
// A progress dialog over the window, shown once the reading takes a while, tells how much of the
// files has been read and can cancel it. Nothing is written.
class LecturaImportacion : public QObject {
    Q_OBJECT

public:
    // Starts reading at once.
    LecturaImportacion(QWidget* ventana, std::vector<std::filesystem::path> archivos);
    // Cancels the reading and waits for its thread.
    ~LecturaImportacion() override;

    const std::vector<std::filesystem::path>& Archivos() const { return m_archivos; }

    // After Terminada: the import read, or none when the reading was cancelled; what stopped the
    // reading is thrown again here, on the window's thread.
    std::unique_ptr<Importacion> Resultado();

signals:
    // The reading has ended, or stopped at a cancel or an error; the dialog is gone.
    void Terminada();

private:
    void Leer();
    void MostrarAvance();
    void AlTerminar();

    // A file as it is opened and as its errors and reports name it.
    struct Fuente {
        std::filesystem::path ruta;
        std::string nombre;
    };

    const std::vector<std::filesystem::path> m_archivos;
    // Set before the thread starts: the working directory they depend on may change later.
    std::vector<Fuente> m_fuentes;
    std::atomic<bool> m_cancelada{false};
    std::atomic<std::uintmax_t> m_leidos{0};
    std::atomic<std::uintmax_t> m_total{0};
    // Set by the thread; read only once it has ended.
    std::unique_ptr<Importacion> m_importacion;
    std::exception_ptr m_error;
    QThread* m_hilo = nullptr;
    QPointer<QProgressDialog> m_progreso;
    QTimer m_avance;
};

}  // namespace tulmira
