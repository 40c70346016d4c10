// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <csignal>

#include "app/intercambio.h"
#include "app/linea_ordenes.h"
#include "app/ventana.h"
#include "store/posix.h"

int main(int argc, char* argv[]) {
    // Past a file-size limit a write then fails with EFBIG, which is reported, instead of the
    // signal killing the program half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    // A Ctrl+C, a kill or a closed terminal leaves no half-written hidden file behind.
    tulmira::InstalarBorradoDeOcultos();

    const tulmira::Orden orden = tulmira::AnalizarLineaOrdenes(argc, argv);
    switch (orden.accion) {
        case tulmira::Accion::Terminar:
            return tulmira::Responder(orden);
        case tulmira::Accion::AbrirVentana:
            return tulmira::AbrirVentana(argc, argv, orden.archivos);
        case tulmira::Accion::ExportarVcard:
        case tulmira::Accion::ExportarVdir:
        case tulmira::Accion::ImportarVcard:
        case tulmira::Accion::ImportarVdir:
            break;
    }
    return tulmira::Intercambiar(orden);
}
