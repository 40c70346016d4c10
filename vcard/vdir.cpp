// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/vdir.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "store/error_almacen.h"
#include "store/posix.h"
#include "vcard/sincronizacion.h"

namespace fs = std::filesystem;

namespace tulmira {

void ComprobarVdir(const fs::path& directorio) {
    const std::string nombre = directorio.string();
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

bool EsArchivoVcf(std::string_view nombre) {
    return nombre.size() > 4 && nombre.ends_with(".vcf") && nombre.front() != '.';
}

ResultadoVdir ExportarVdir(const fs::path& datos, const fs::path& directorio,
                           const OpcionesVcard& opciones) {
    const ResultadoSincronizacion sincronizacion =
        SincronizarVdir(datos, directorio, ModoSincronizacion::Exportar, opciones);
    ResultadoVdir resultado;
    resultado.contactos = sincronizacion.contactos;
    resultado.escritos = sincronizacion.tarjetasAgregadas + sincronizacion.tarjetasCambiadas;
    resultado.borrados = sincronizacion.tarjetasBorradas;
    return resultado;
}

std::vector<fs::path> ArchivosVdir(const fs::path& directorio) {
    const std::string nombre = directorio.string();
    ComprobarVdir(directorio);
    std::vector<fs::path> archivos = EntradasDe(directorio, nombre);
    // A card whose kind cannot be told (a directory that may be listed but not searched) is an
    // error, not a card that is not there; only a name that leads to nothing is passed over.
    std::erase_if(archivos, [](const fs::path& ruta) {
        if (!EsArchivoVcf(ruta.filename().string())) {
            return true;
        }
        const std::optional<struct stat> estado = EstadoDe(ruta, ruta.string());
        return !estado || !S_ISREG(estado->st_mode);
    });
    std::sort(archivos.begin(), archivos.end());
    return archivos;
}

}  // namespace tulmira
