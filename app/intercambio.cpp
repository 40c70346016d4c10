// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/intercambio.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <new>
#include <optional>
#include <ostream>
#include <string>

#include "app/codigos_salida.h"
#include "store/archivos.h"
#include "store/error_almacen.h"
#include "store/flujo_fd.h"
#include "store/posix.h"
#include "textos/codificacion_local.h"
#include "textos/exportacion.h"
#include "textos/importacion.h"
#include "textos/sincronizacion.h"
#include "textos/texto_error.h"
#include "vcard/exportar.h"
#include "vcard/importacion.h"
#include "vcard/sincronizacion.h"
#include "vcard/vdir.h"

namespace fs = std::filesystem;

namespace tulmira {

namespace {

// Carries out an export or an import on kArchivoDatos and turns its outcome into an exit status.
// Intercambiar picks the path from orden.accion. Imports, and exports to a named file or
// directory, end in Resumir, which prints a summary on standard output; an export to a descriptor
// sends the cards there and prints no summary. The helpers let ErrorAlmacen pass through them, and
// Intercambiar catches it, reports it on standard error and returns kSalidaError.
const std::string kSalidaEstandar(kNombreSalidaEstandar);
const std::string kEntradaEstandar(kNombreEntradaEstandar);

// Names as the user typed them, in the bytes the system gives and takes.
fs::path Ruta(const std::string& nombre) {
    return {BytesDelNombre(nombre)};
}

// A message, in the locale's encoding.
bool Escribir(std::FILE* destino, const std::string& texto) {
    const std::string local = TextoLocal(texto);
    // The flush belongs to the test, because a full disk or a broken pipe may show only when the
    // buffer is really written. Resumir reads the errno left here.
    return std::fwrite(local.data(), 1, local.size(), destino) == local.size() &&
           std::fflush(destino) == 0;
}

void Avisar(const std::string& texto) {
    Escribir(stderr, texto + "\n");
}

void AvisarError(const ErrorAlmacen& error) {
    Avisar("tulmira: " + TextoError(error));
}

// The summary. Once a file was changed, the status still tells what was done and a summary
// standard output refuses is one more error; with nothing changed the summary was all there was.
int Resumir(const std::string& texto, int codigo, bool cambio) {
    if (Escribir(stdout, texto + "\n")) {
        return codigo;
    }
    // Copied at once: building and printing the messages below can overwrite errno.
    const int numeroError = errno;
    if (cambio) {
        Avisar("tulmira: " +
               TextoResumenPerdido(ErrorAlmacen::Sistema(kSalidaEstandar, numeroError)));
        return codigo;
    }
    Avisar("tulmira: " + TextoSalidaNoEscrita());
    return kSalidaError;
}

OpcionesVcard Opciones(const Orden& orden) {
    OpcionesVcard opciones;
    opciones.version = orden.version;
    return opciones;
}

// `-`, or a name of one of this process's descriptors (/dev/stdout, /dev/fd/3), with no summary.
int ExportarPorDescriptor(int fd, const std::string& nombre, const Orden& orden) {
    // The shell's `>> personas.dat`, or its `>`: an export written there would turn the contacts
    // into a file no list can load.
    if (MismoArchivo(kArchivoDatos, fd)) {
        // Another descriptor is named as the user wrote it; standard output has two messages of
        // its own, picked by VaciadoAlAbrir.
        if (fd != STDOUT_FILENO) {
            Avisar("tulmira: " + TextoDestinoEsDatos(nombre));
        } else if (VaciadoAlAbrir(fd)) {
            Avisar("tulmira: " + TextoSalidaVaciaDatos(kArchivoDatos));
        } else {
            Avisar("tulmira: " + TextoSalidaEsDatos(kArchivoDatos));
        }
        return kSalidaError;
    }
    EscrituraFd buffer(fd, nombre);
    std::ostream salida(&buffer);
    // Without badbit in the mask the stream would swallow an exception thrown by the buffer and
    // just set the bit; with it, that exception goes on up to the caller.
    salida.exceptions(std::ios::badbit);
    ExportarFlujo(kArchivoDatos, salida, nombre, Opciones(orden));
    return kSalidaBien;
}

int ExportarVcard(const Orden& orden) {
    const std::string& archivo = orden.archivos.front();
    if (archivo == "-") {
        return ExportarPorDescriptor(STDOUT_FILENO, kSalidaEstandar, orden);
    }
    const fs::path destino = Ruta(archivo);
    if (const std::optional<int> fd = DescriptorNombrado(destino, destino.string())) {
        return ExportarPorDescriptor(*fd, destino.string(), orden);
    }
    const std::optional<std::size_t> tarjetas =
        ExportarArchivo(kArchivoDatos, destino, Opciones(orden));
    if (!tarjetas) {
        Avisar("tulmira: " + TextoDestinoEsDatos(destino.string()));
        return kSalidaError;
    }
    return Resumir(TextoExportacion(*tarjetas, destino.string()), kSalidaBien, true);
}

int ExportarVdir(const Orden& orden) {
    const fs::path directorio = Ruta(orden.archivos.front());
    const ResultadoVdir resultado = ExportarVdir(kArchivoDatos, directorio, Opciones(orden));
    // With 0 files written and 0 deleted nothing changed, so a summary that cannot be printed
    // makes the status 1; with 5 written it stays 0.
    return Resumir(TextoExportacionVdir(resultado, directorio.string()), kSalidaBien,
                   resultado.escritos + resultado.borrados > 0);
}

int SincronizarVdir(const Orden& orden) {
    const fs::path directorio = Ruta(orden.archivos.front());
    const ResultadoSincronizacion resultado =
        SincronizarVdir(kArchivoDatos, directorio, ModoSincronizacion::AmbosLados, Opciones(orden));
    for (const std::string& problema : TextosProblemasSincronizacion(resultado)) {
        Avisar(problema);
    }
    return Resumir(TextoSincronizacion(resultado, kArchivoDatos, directorio.string()),
                   CodigoSalida(resultado), resultado.Cambios());
}

int Importar(const Orden& orden) {
    Importacion importacion(kArchivoDatos);
    if (orden.accion == Accion::ImportarVdir) {
        for (const fs::path& archivo : ArchivosVdir(Ruta(orden.archivos.front()))) {
            importacion.LeerArchivo(archivo);
        }
    } else {
        for (const std::string& archivo : orden.archivos) {
            if (archivo == "-") {
                LecturaFd buffer(STDIN_FILENO, kEntradaEstandar);
                std::istream entrada(&buffer);
                importacion.LeerFlujo(entrada, kEntradaEstandar);
            } else {
                importacion.LeerArchivo(Ruta(archivo));
            }
        }
    }
    for (const std::string& problema : TextosProblemas(importacion)) {
        Avisar(problema);
    }
    const bool cambio = importacion.Escribir() > 0;
    return Resumir(TextoResumen(importacion, Momento::Despues),
                   CodigoSalida(importacion.Resultado()), cambio);
}

}  // namespace

int Intercambiar(const Orden& orden) {
    try {
        switch (orden.accion) {
            case Accion::ExportarVcard:
                return ExportarVcard(orden);
            case Accion::ExportarVdir:
                return ExportarVdir(orden);
            case Accion::ImportarVcard:
            case Accion::ImportarVdir:
                return Importar(orden);
            case Accion::SincronizarVdir:
                return SincronizarVdir(orden);
            case Accion::AbrirVentana:
            case Accion::Terminar:
                break;
        }
    } catch (const ErrorAlmacen& error) {
        AvisarError(error);
    } catch (const std::bad_alloc&) {
        Avisar("tulmira: " + TextoSinMemoria());
    }
    return kSalidaError;
}

}  // namespace tulmira
