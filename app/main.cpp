// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>

#include "app/intercambio.h"
#include "app/linea_ordenes.h"
#include "app/ventana.h"
#include "store/posix.h"

namespace {

// A standard descriptor left closed (`>&-`) would be taken by the next file opened, which would
// then get the texts meant for it. /dev/null, opened the other way, holds its place: using the
// stream fails with EBADF, which is reported.
void OcuparFlujosCerrados() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free descriptor, which is this one.
            ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        }
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    OcuparFlujosCerrados();
    // The encoding of file names and of the terminal; numbers and sorting stay the C locale's.
    std::setlocale(LC_CTYPE, "");
    // Past a file-size limit a write then fails with EFBIG, which is reported, instead of the
    // signal killing the program half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    // A Ctrl+C, a kill or a closed terminal leaves no half-written hidden file behind.
    tulmira::InstalarBorradoDeOcultos();

    const tulmira::Orden orden = tulmira::AnalizarLineaOrdenes(argc, argv);
    if (orden.accion == tulmira::Accion::AbrirVentana) {
        return tulmira::AbrirVentana(argc, argv, orden.archivos);
    }
    // A reader that went away (`| head`) then fails the write with EPIPE, which is reported with
    // status 1, instead of the signal ending the program: the help and the version's too.
    std::signal(SIGPIPE, SIG_IGN);
    return orden.accion == tulmira::Accion::Terminar ? tulmira::Responder(orden)
                                                     : tulmira::Intercambiar(orden);
}
