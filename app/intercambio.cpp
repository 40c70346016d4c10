// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/intercambio.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <istream>
#include <new>
#include <ostream>
#include <string>

#include "store/archivos.h"
#include "store/error_almacen.h"
#include "store/flujo_fd.h"
#include "ui/texto_error.h"
#include "vcard/exportar.h"
#include "vcard/importacion.h"
#include "vcard/vdir.h"

namespace fs = std::filesystem;

namespace tulmira {

namespace {

const std::string kSalidaEstandar = "salida estándar";
const std::string kEntradaEstandar = "entrada estándar";

// Names as the user typed them, in the bytes the system gives and takes.
fs::path Ruta(const QString& nombre) {
    const QByteArray bytes = nombre.toLocal8Bit();
    return {std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))};
}

std::string Citar(const std::string& texto) {
    return "«" + texto + "»";
}

bool Escribir(std::FILE* destino, const std::string& texto) {
    return std::fwrite(texto.data(), 1, texto.size(), destino) == texto.size() &&
           std::fflush(destino) == 0;
}

void Avisar(const std::string& texto) {
    Escribir(stderr, texto + "\n");
}

void AvisarError(const ErrorAlmacen& error) {
    const QByteArray texto = TextoError(error).toUtf8();
    Avisar("tulmira: " + std::string(texto.constData(), static_cast<std::size_t>(texto.size())));
}

// The summary; a standard output that cannot take it turns success into an error.
int Resumir(const std::string& texto, int codigo) {
    if (!Escribir(stdout, texto + "\n")) {
        Avisar("tulmira: no se pudo escribir en la salida estándar.");
        return kSalidaError;
    }
    return codigo;
}

std::string Contactos(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " contacto" : " contactos");
}

std::string Exportados(std::size_t n) {
    return (n == 1 ? "Se exportó " : "Se exportaron ") + Contactos(n);
}

OpcionesVcard Opciones(const Orden& orden) {
    OpcionesVcard opciones;
    opciones.version = orden.version;
    return opciones;
}

// Whether `fd` is the contact file itself (a shell's `>> personas.dat`): an export written there
// would turn the contacts into a file no list can load.
bool EsElArchivoDeDatos(int fd) {
    struct stat salida {};
    struct stat datos {};
    return ::fstat(fd, &salida) == 0 && ::stat(kArchivoDatos, &datos) == 0 &&
           salida.st_dev == datos.st_dev && salida.st_ino == datos.st_ino;
}

int ExportarVcard(const Orden& orden) {
    const QString& archivo = orden.archivos.front();
    if (archivo == QStringLiteral("-")) {
        if (EsElArchivoDeDatos(STDOUT_FILENO)) {
            Avisar("tulmira: la salida estándar es el archivo de los contactos «" +
                   std::string(kArchivoDatos) +
                   "»; la exportación necesita otro destino. No se cambió nada.");
            return kSalidaError;
        }
        EscrituraFd buffer(STDOUT_FILENO, kSalidaEstandar);
        std::ostream salida(&buffer);
        salida.exceptions(std::ios::badbit);
        ExportarFlujo(kArchivoDatos, salida, kSalidaEstandar, Opciones(orden));
        return kSalidaBien;
    }
    const fs::path destino = Ruta(archivo);
    const std::optional<std::size_t> tarjetas =
        ExportarArchivo(kArchivoDatos, destino, Opciones(orden));
    if (!tarjetas) {
        Avisar("tulmira: " + Citar(destino.string()) +
               " es el archivo de los contactos; la exportación necesita otro nombre. No se "
               "cambió nada.");
        return kSalidaError;
    }
    return Resumir(Exportados(*tarjetas) + " a " + Citar(destino.string()) + ".", kSalidaBien);
}

int ExportarVdir(const Orden& orden) {
    const fs::path directorio = Ruta(orden.archivos.front());
    const ResultadoVdir resultado = ExportarVdir(kArchivoDatos, directorio, Opciones(orden));
    std::string texto =
        Exportados(resultado.contactos) + " a " + Citar(directorio.string()) + ": " +
        std::to_string(resultado.escritos) +
        (resultado.escritos == 1 ? " archivo escrito y " : " archivos escritos y ") +
        std::to_string(resultado.contactos - resultado.escritos) + " sin cambios.";
    if (resultado.borrados > 0) {
        texto += resultado.borrados == 1
                     ? " Se borró 1 archivo"
                     : " Se borraron " + std::to_string(resultado.borrados) + " archivos";
        texto += " de contactos que ya no están.";
    }
    return Resumir(texto, kSalidaBien);
}

int Importar(const Orden& orden) {
    Importacion importacion(kArchivoDatos);
    if (orden.accion == Accion::ImportarVdir) {
        for (const fs::path& archivo : ArchivosVdir(Ruta(orden.archivos.front()))) {
            importacion.LeerArchivo(archivo);
        }
    } else {
        for (const QString& archivo : orden.archivos) {
            if (archivo == QStringLiteral("-")) {
                LecturaFd buffer(STDIN_FILENO, kEntradaEstandar);
                std::istream entrada(&buffer);
                importacion.LeerFlujo(entrada, kEntradaEstandar);
            } else {
                importacion.LeerArchivo(Ruta(archivo));
            }
        }
    }
    for (const std::string& problema : importacion.Problemas()) {
        Avisar(problema);
    }
    importacion.Escribir();
    return Resumir(importacion.Resumen(Momento::Despues), importacion.CodigoSalida());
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
            case Accion::AbrirVentana:
            case Accion::Terminar:
                break;
        }
    } catch (const ErrorAlmacen& error) {
        AvisarError(error);
    } catch (const std::bad_alloc&) {
        Avisar("tulmira: no queda memoria.");
    }
    return kSalidaError;
}

}  // namespace tulmira
