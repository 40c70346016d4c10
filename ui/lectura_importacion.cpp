// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/lectura_importacion.h"

#include <algorithm>
#include <istream>
#include <string>
#include <system_error>

#include <QProgressDialog>
#include <QThread>

#include "store/flujo_fd.h"
#include "store/posix.h"
#include "textos/ventana.h"
#include "ui/intercambio_vcard.h"
#include "ui/mensajes.h"
#include "vcard/importacion.h"

namespace tulmira {

namespace {

// The bar's steps: bytes would not fit its int.
constexpr int kPasos = 1000;
// Less than this and the dialog never shows, so a small file shows no flash.
constexpr int kEsperaDialogo = 500;
constexpr int kIntervaloAvance = 100;

// Counts the bytes it reads, and reads no more once the reading is cancelled: the reader then
// sees the end of its input within one block.
class LecturaVigilada : public LecturaFd {
public:
    LecturaVigilada(int fd, std::string archivo, const std::atomic<bool>& cancelada,
                    std::atomic<std::uintmax_t>& leidos)
        : LecturaFd(fd, std::move(archivo)), m_cancelada(cancelada), m_leidos(leidos) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (m_cancelada.load()) {
            return traits_type::eof();
        }
        const int_type siguiente = LecturaFd::underflow();
        m_leidos += static_cast<std::uintmax_t>(egptr() - gptr());
        return siguiente;
    }

private:
    const std::atomic<bool>& m_cancelada;
    std::atomic<std::uintmax_t>& m_leidos;
};

}  // namespace

LecturaImportacion::LecturaImportacion(QWidget* ventana,
                                       std::vector<std::filesystem::path> archivos)
    : m_archivos(std::move(archivos)), m_progreso(new QProgressDialog(ventana)) {
    for (const std::filesystem::path& archivo : m_archivos) {
        m_fuentes.push_back({RutaMostrada(archivo), NombreMostrado(archivo)});
    }
    m_progreso->setWindowTitle(QStringLiteral("Tulmira"));
    PonerEtiquetaTextoPlano(*m_progreso);
    m_progreso->setLabelText(
        QString::fromStdString(TextoLeyendoTarjetas(OrigenImportacion(m_archivos))));
    m_progreso->setCancelButtonText(QStringLiteral("Cancelar"));
    // Not modal: a modal dialog runs the event loop inside setValue, where the end of the reading
    // would be handled while the dialog is being updated. The window queues other proposals, and
    // a change it makes meanwhile is planned again when the import writes.
    m_progreso->setWindowModality(Qt::NonModal);
    m_progreso->setAutoClose(false);
    m_progreso->setAutoReset(false);
    m_progreso->setRange(0, kPasos);
    m_progreso->setMinimumDuration(kEsperaDialogo);
    m_progreso->setValue(0);
    connect(m_progreso, &QProgressDialog::canceled, this, [this] {
        m_cancelada = true;
        // Another value would show the hidden dialog again.
        m_avance.stop();
    });

    connect(&m_avance, &QTimer::timeout, this, &LecturaImportacion::MostrarAvance);
    m_avance.start(kIntervaloAvance);

    m_hilo = QThread::create([this] { Leer(); });
    m_hilo->setParent(this);
    connect(m_hilo, &QThread::finished, this, &LecturaImportacion::AlTerminar);
    m_hilo->start();
}

LecturaImportacion::~LecturaImportacion() {
    m_cancelada = true;
    m_hilo->wait();
    delete m_progreso.data();
}

std::unique_ptr<Importacion> LecturaImportacion::Resultado() {
    if (m_cancelada) {
        return nullptr;
    }
    if (m_error) {
        std::rethrow_exception(m_error);
    }
    return std::move(m_importacion);
}

// On the thread: nothing may leave it but through m_importacion and m_error.
void LecturaImportacion::Leer() {
    try {
        std::uintmax_t total = 0;
        for (const Fuente& fuente : m_fuentes) {
            // Only for the bar: opening the file says what is wrong with it.
            std::error_code error;
            const std::uintmax_t tamano = std::filesystem::file_size(fuente.ruta, error);
            total += error ? 0 : tamano;
        }
        m_total = total;
        auto importacion = std::make_unique<Importacion>();
        for (const Fuente& fuente : m_fuentes) {
            if (m_cancelada) {
                return;
            }
            struct stat estado {};
            const Descriptor fd = AbrirRegular(fuente.ruta, fuente.nombre, estado);
            LecturaVigilada buffer(fd.Fd(), fuente.nombre, m_cancelada, m_leidos);
            std::istream entrada(&buffer);
            importacion->LeerFlujo(entrada, fuente.nombre);
        }
        m_importacion = std::move(importacion);
    } catch (...) {
        m_error = std::current_exception();
    }
}

void LecturaImportacion::MostrarAvance() {
    const std::uintmax_t total = m_total;
    if (m_progreso.isNull() || total == 0) {
        return;
    }
    // Short of the end until the reading is over: a file may grow while it is read.
    const std::uintmax_t leidos = std::min(m_leidos.load(), total);
    m_progreso->setValue(std::min(kPasos - 1, static_cast<int>(leidos * kPasos / total)));
}

void LecturaImportacion::AlTerminar() {
    m_hilo->wait();
    m_avance.stop();
    delete m_progreso.data();
    emit Terminada();
}

}  // namespace tulmira
