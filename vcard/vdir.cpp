// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/vdir.h"

#include <sys/stat.h>

#include <algorithm>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "store/archivo_entrada.h"
#include "store/archivo_nuevo.h"
#include "store/bloqueo.h"
#include "store/error_almacen.h"
#include "store/flujo_fd.h"
#include "store/posix.h"
#include "vcard/prodid.h"

namespace fs = std::filesystem;

namespace tulmira {

namespace {

// As the shell's `*.vcf` matches: never a hidden file, so never a file ArchivoNuevo is writing.
bool EsVcf(const fs::path& ruta) {
    const std::string nombre = ruta.filename().string();
    // The match is case-sensitive: "a.VCF" is left out.
    return nombre.size() > 4 && nombre.ends_with(".vcf") && nombre.front() != '.';
}

// Whether the name holds a regular file of exactly these bytes.
bool Contiene(const fs::path& ruta, const std::string& texto) {
    struct stat estado {};
    const Descriptor fd = AbrirSinEnlace(ruta, estado);
    // A different size settles the answer without reading the file.
    if (!fd.Valido() || static_cast<std::size_t>(estado.st_size) != texto.size()) {
        return false;
    }
    // One byte more than expected tells a file that grew since the fstat.
    std::string leido(texto.size() + 1, '\0');
    std::size_t total = 0;
    while (total < leido.size()) {
        // A read may give fewer bytes than asked for, so it is repeated until the buffer is full
        // or 0 marks the end.
        const std::size_t n =
            LeerHasta(fd.Fd(), leido.data() + total, leido.size() - total, ruta.string());
        if (n == 0) {
            break;
        }
        total += n;
    }
    // `total` must match as well: a file that shrank or grew while being read counts as different,
    // and its card is written again.
    return total == texto.size() && leido.compare(0, total, texto) == 0;
}

// A file that cannot be opened counts as not Tulmira's, so ExportarVdir leaves it alone. The
// descriptor, the buffer and the stream are declared in the order they depend on each other, so
// they are destroyed in reverse.
bool DeTulmira(const fs::path& ruta) {
    struct stat estado {};
    const Descriptor fd = AbrirSinEnlace(ruta, estado);
    if (!fd.Valido()) {
        return false;
    }
    LecturaFd buffer(fd.Fd(), ruta.string());
    std::istream entrada(&buffer);
    return EsArchivoDeTulmira(entrada, ruta.string());
}

// When there is no state to be had, a symbolic link at that path means its target is missing,
// which is reported apart from a directory that does not exist.
void ComprobarDirectorio(const fs::path& directorio, const std::string& nombre) {
    const std::optional<struct stat> estado = EstadoDe(directorio, nombre);
    if (!estado) {
        throw ErrorAlmacen(EsEnlaceSimbolico(directorio) ? TipoError::EnlaceRoto
                                                         : TipoError::DirectorioNoEncontrado,
                           nombre);
    }
    if (!S_ISDIR(estado->st_mode)) {
        throw ErrorAlmacen(TipoError::NoEsDirectorio, nombre);
    }
}

// A name an export gives a card: `<UID>.vcf`, the UID in lower-case 8-4-4-4-12 form.
bool EsNombreDeTarjeta(std::string_view nombre) {
    constexpr std::string_view kForma = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx.vcf";
    if (nombre.size() != kForma.size() || !nombre.ends_with(".vcf")) {
        return false;
    }
    // The loop stops before the ".vcf" checked above, covering the first 36 of 40 characters.
    // Sizes are equal, so one index serves both strings.
    for (std::size_t i = 0; i + 4 < kForma.size(); ++i) {
        const char c = nombre[i];
        const bool hexadecimal = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        // Where the form has '-' the name must too; anywhere else it needs a lower-case hex digit,
        // so a UID in capitals is refused.
        if (kForma[i] == '-' ? c != '-' : !hexadecimal) {
            return false;
        }
    }
    return true;
}

// The directory's `*.vcf` entries, in name order.
std::vector<fs::path> Vcf(const fs::path& directorio, const std::string& nombre) {
    std::vector<fs::path> archivos = EntradasDe(directorio, nombre);
    std::erase_if(archivos, [](const fs::path& ruta) { return !EsVcf(ruta); });
    // Sorting makes the result independent of the order in which the directory is listed.
    std::sort(archivos.begin(), archivos.end());
    return archivos;
}

}  // namespace

// Works in three passes: every card is built in memory, then the files that differ are written,
// then Tulmira's leftover files are deleted. An error halfway through the writing leaves the files
// already replaced, but no old card has been deleted yet.
ResultadoVdir ExportarVdir(const fs::path& datos, const fs::path& directorio,
                           const OpcionesVcard& opciones) {
    // All of it first: a malformed line further down leaves the directory as it was.
    std::vector<TarjetaExportada> tarjetas;
    {
        ArchivoEntrada entrada(datos);
        ExportadorVcard exportador(opciones);
        while (!entrada.Fin()) {
            tarjetas.push_back(exportador.Exportar(entrada.Leer()));
        }
    }

    const std::string nombre = directorio.string();
    CrearDirectorioSiFalta(directorio, nombre);
    ComprobarDirectorio(directorio, nombre);
    // Held until the function returns, so it covers the cleaning, the writing, the deletions and
    // the final sync. The path with "." names the directory itself.
    const Bloqueo bloqueo(directorio / ".", nombre);
    BorrarAbandonados(directorio, EsNombreDeTarjeta);

    ResultadoVdir resultado;
    resultado.contactos = tarjetas.size();
    std::unordered_set<std::string> actuales;
    for (const TarjetaExportada& tarjeta : tarjetas) {
        const fs::path ruta = directorio / (tarjeta.uid + ".vcf");
        // Recorded before the comparison below, so that an unchanged file is also known as
        // current; otherwise the last loop would delete it.
        actuales.insert(ruta.filename().string());
        if (Contiene(ruta, tarjeta.texto)) {
            continue;
        }
        // The card takes its name only at Confirmar; an exception before that leaves the earlier
        // file as it was.
        ArchivoNuevo nuevo(ruta, ruta.string(), nullptr);
        nuevo.Flujo().write(tarjeta.texto.data(),
                            static_cast<std::streamsize>(tarjeta.texto.size()));
        nuevo.Confirmar();
        ++resultado.escritos;
    }

    for (const fs::path& ruta : Vcf(directorio, nombre)) {
        // The set is checked first, so only files outside this export are opened to look for the
        // PRODID.
        if (actuales.contains(ruta.filename().string()) || !DeTulmira(ruta)) {
            continue;
        }
        BorrarArchivo(ruta);
        ++resultado.borrados;
    }
    if (resultado.borrados > 0) {
        // One sync after the loop serves all the deletions. The parent path of `directorio / "."`
        // is `directorio`, whereas passing `directorio` alone would point to the directory above.
        // If it fails the files are already gone, but the caller still gets the error.
        if (const int error = SincronizarDirectorioDe(directorio / "."); error != 0) {
            throw ErrorAlmacen::Sistema(nombre, error);
        }
    }
    return resultado;
}

std::vector<fs::path> ArchivosVdir(const fs::path& directorio) {
    const std::string nombre = directorio.string();
    ComprobarDirectorio(directorio, nombre);
    std::vector<fs::path> archivos;
    for (fs::path& ruta : Vcf(directorio, nombre)) {
        // A directory named "x.vcf" passes the name filter and is dropped here; the rest keep
        // their sorted order.
        if (EsArchivoRegular(ruta)) {
            archivos.push_back(std::move(ruta));
        }
    }
    return archivos;
}

}  // namespace tulmira
