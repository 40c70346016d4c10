// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/intercambio_vcard.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>

#include <QMimeData>
#include <QUrl>

#include "store/archivos.h"
#include "textos/importacion.h"
#include "ui/mensajes.h"
#include "vcard/exportar.h"
#include "vcard/importacion.h"
#include "vcard/utf8.h"

namespace tulmira {

namespace {

// Carries vCard files between the user and personas.dat. Dropped URLs become paths by their raw
// bytes, and paths become text that can be shown whatever bytes they hold. An import arrives here
// already read: its summary and problems are put to the user, and the data file is written only
// after a yes. Export goes straight from the data file to the chosen path.
bool EsExtensionVcard(std::string extension) {
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == ".vcf" || extension == ".vcard";
}

}  // namespace

std::string OrigenImportacion(const std::vector<std::filesystem::path>& archivos) {
    std::vector<std::string> nombres;
    for (const std::filesystem::path& archivo : archivos) {
        const std::filesystem::path ruta = RutaMostrada(archivo);
        // NombreMostrado shortens again, which changes nothing here: neither a relative path nor a
        // bare file name starts with the absolute working directory.
        nombres.push_back(NombreMostrado(ruta.is_relative() ? ruta : ruta.filename()));
    }
    return TextoOrigenImportacion(nombres);
}

std::filesystem::path RutaMostrada(const std::filesystem::path& archivo) {
    std::error_code error;
    std::string directorio = std::filesystem::current_path(error).native();
    if (error || directorio.empty()) {
        return archivo;
    }
    // The closing slash makes the prefix end at a whole component: from /datos/a, the file
    // /datos/ab/x.vcf must not match. The root directory already ends in one.
    if (directorio.back() != '/') {
        directorio += '/';
    }
    const std::string& ruta = archivo.native();
    // Something must remain after the prefix, and not another slash: cutting /datos/ from
    // /datos//x.vcf would leave /x.vcf, an absolute path to a different file.
    if (ruta.size() > directorio.size() && ruta.starts_with(directorio) &&
        ruta[directorio.size()] != '/') {
        return ruta.substr(directorio.size());
    }
    return archivo;
}

std::string NombreMostrado(const std::filesystem::path& archivo) {
    const std::string ruta = RutaMostrada(archivo).native();
    std::string_view resto = ruta;
    std::string nombre;
    while (!resto.empty()) {
        const auto inicio = static_cast<unsigned char>(resto[0]);
        // The first byte tells how many bytes the character should take; the decoder then judges
        // the whole sequence. The size test comes first, so a character cut off at the end of the
        // name is escaped too.
        const std::size_t largo = inicio >= 0xF0 ? 4 : inicio >= 0xE0 ? 3 : inicio >= 0xC0 ? 2 : 1;
        if (largo <= resto.size() && DecodificarUtf8(resto.substr(0, largo))) {
            nombre += resto.substr(0, largo);
            resto.remove_prefix(largo);
            continue;
        }
        std::array<char, 5> escape{};
        std::snprintf(escape.data(), escape.size(), "\\x%02X", inicio);
        nombre += escape.data();
        // Drops one byte, not the length expected: in E9 followed by ".vcf", E9 announces three
        // bytes, yet only it is escaped and the dot is read afresh.
        resto.remove_prefix(1);
    }
    return nombre;
}

std::vector<std::filesystem::path> ArchivosVcardArrastrados(const QMimeData& datos) {
    std::vector<std::filesystem::path> archivos;
    for (const QUrl& url : datos.urls()) {
        // The path's bytes as the URL encodes them: through QString, those that are not UTF-8
        // would become U+FFFD and name another file.
        const QByteArray ruta =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        const bool local =
            url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost"));
        // A NUL would end the name the system is given before the name shown.
        if (!local || ruta.isEmpty() || ruta.contains('\0')) {
            return {};
        }
        std::filesystem::path archivo(ruta.toStdString());
        // A file called just ".vcf" has no extension for std::filesystem, so it is refused, and
        // the whole drag with it.
        if (!EsExtensionVcard(archivo.extension().native())) {
            return {};
        }
        archivos.push_back(std::move(archivo));
    }
    return archivos;
}

bool ImportarConPregunta(QWidget* padre, Importacion& importacion,
                         const std::vector<std::filesystem::path>& archivos) {
    Pregunta pregunta;
    const std::string resumen = TextoResumen(importacion, Momento::Antes);
    for (const std::string& problema : TextosProblemas(importacion)) {
        pregunta.detalles += QString::fromStdString(problema) + u'\n';
    }
    // Removes the last line break; with no problems the text is empty and stays so.
    pregunta.detalles.chop(1);
    // The answer is ignored here, since no action was set, and the data file is left alone.
    if (!importacion.Cabe() || importacion.Entran() == 0) {
        pregunta.texto = QString::fromStdString(TextoNadaQueImportar(kArchivoDatos, resumen));
        Preguntar(padre, pregunta);
        return false;
    }
    pregunta.texto = QString::fromStdString(
        TextoPreguntaImportacion(kArchivoDatos, OrigenImportacion(archivos), resumen));
    pregunta.accion = QStringLiteral("Importar");
    if (!Preguntar(padre, pregunta)) {
        return false;
    }
    // Must come before the closing message: if the write throws, the user is never told that the
    // import was done.
    importacion.Escribir();
    MostrarMensaje(padre, Gravedad::Informacion,
                   QString::fromStdString(TextoResumen(importacion, Momento::Despues)));
    return true;
}

std::optional<std::size_t> ExportarContactos(const std::filesystem::path& destino) {
    return ExportarArchivo(kArchivoDatos, destino);
}

}  // namespace tulmira
